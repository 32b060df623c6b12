// A provider's removal in the application window while the desktop keyring does not answer: a key
// saved for the provider meanwhile never outlives it, and the removal's wait for the keyring keeps
// no other provider change waiting.
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "accounts/secret_vault.h"
#include "agent_models_window.h"
#include "agent_provider_config/provider_config.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "harness/silent_session_bus.h"
#include "harness/stub_programs.h"
#include "orvo_model_gateway/api_keys.h"
#include "orvo_testing/wait.h"

namespace settings::panes::agent_models::removal_race_tests {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderProfile;
using sections::SettingsSection;
using window::click_line;
using window::settle;

constexpr std::string_view kProviderKind = "settings.agent-provider-operation";
constexpr auto kEffect = orvo_ui::OperationClass::Effect;

ProviderProfile hosted_provider(const std::string& id) {
  ProviderProfile profile;
  profile.id = id;
  profile.label = "Provider " + id;
  profile.endpoint = "https://" + id + ".example/v1";
  return profile;
}

// The page open on the providers "claude" (its key stored) and "work".
class RemovalHeldByTheKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    ProviderConfig config;
    config.profiles = {hosted_provider("claude"), hosted_provider("work")};
    ASSERT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
    {
      const ::accounts::vault::LocalKeyOnly local_key_only;
      ASSERT_TRUE(orvo_model_gateway::set_api_key("claude", orvo_secret::SecretString("sk-old")).has_value());
    }
    ui_.frame();
    ui_.run(ui_.click_row(SettingsSection::AgentModels));
    settle(ui_);
  }

  orvo_ui::Widget* find(std::string_view id) { return testing::find_widget(ui_.root(), id); }
  void press(std::string_view id) {
    ASSERT_NE(find(id), nullptr) << id;
    ui_.run(click_line(*find(id)));
  }
  orvo_ui::StartAnswer from_outside(std::uint8_t request, std::string_view payload) {
    return ui_.root().start_resource_operation_with_document(orvo_ui::RequestId{request, 0, 7}, kEffect, kProviderKind,
                                                             payload, nullptr);
  }
  // The removal of "claude", from the window's own button or from outside, is waiting for the
  // keyring while it deletes the provider's key.
  void remove_claude(bool from_window) {
    if (from_window) {
      press("agent-models-remove-provider-claude");
    } else {
      ASSERT_EQ(from_outside(1, R"({"Remove":{"id":"claude"}})"), orvo_ui::StartAnswer{orvo_ui::start::InFlight{}});
    }
    ASSERT_TRUE(orvo_testing::wait_until([&] { return bus_->callers() > 0; }));
    ASSERT_TRUE(ui_.root().provider_removal_running());
    ASSERT_FALSE(window::find_pane(ui_.root())->vault_jobs_running()) << "the caller held is the removal";
  }
  // Lets the keyring go and waits until the removal has ended and the page waits for nothing.
  void removal_ends(bool from_window) {
    bus_->release();
    if (from_window) {
      ASSERT_TRUE(ui_.frames_until([&] { return !ui_.root().provider_removal_running(); }));
    } else {
      std::optional<orvo_ui::OperationCompletion> ended;
      ASSERT_TRUE(orvo_testing::wait_until(
          [&] { return (ended = ui_.root().poll_operation_results(orvo_ui::RequestId{1, 0, 7}, false)).has_value(); }));
      EXPECT_EQ(*ended, orvo_ui::OperationCompletion{orvo_ui::completion::Succeeded{}});
    }
    settle(ui_);
  }
  bool stored(std::string_view id) { return ProviderConfig::try_load().value().find(id) != nullptr; }

  testing::PaneHome home_;
  testing::StubPrograms stubs_{home_.root() / "stubs"};  // no model manager
  settings_app::testing::RootInALoop ui_{1280, 4000};
  std::optional<testing::SilentSessionBus> bus_;
};

class KeySavedDuringRemoval : public RemovalHeldByTheKeyring, public ::testing::WithParamInterface<bool> {};

// "Save key" pressed while the removal waits: the save waits for the removal's end and finds the
// provider gone, whether the removal came from the window or from another program.
TEST_P(KeySavedDuringRemoval, IsNotKeptAndTheProviderIsSaidToBeGone) {
  press("agent-models-api-key-claude");
  ui_.run("text sk-typed-late");
  bus_.emplace();
  ASSERT_TRUE(bus_->listening());
  ASSERT_NO_FATAL_FAILURE(remove_claude(GetParam()));
  press("agent-models-set-api-key-claude");
  ASSERT_NO_FATAL_FAILURE(removal_ends(GetParam()));

  EXPECT_FALSE(stored("claude"));
  EXPECT_FALSE(orvo_model_gateway::secret_configured("claude")) << "a key outlived its provider";
  EXPECT_TRUE(testing::shows_text(ui_.root(), "Provider is no longer available."));
  EXPECT_FALSE(testing::shows_text(ui_.root(), "API key saved in the Orvo vault."));
}

INSTANTIATE_TEST_SUITE_P(FromTheWindowAndFromOutside, KeySavedDuringRemoval, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Window" : "Outside"; });

// While the removal waits for the keyring, other providers' changes from outside and the window's
// "Save details" end at once with their own outcomes; the removal then ends removed, its key gone.
TEST_F(RemovalHeldByTheKeyring, OtherChangesDoNotWaitForIt) {
  bus_.emplace();
  ASSERT_TRUE(bus_->listening());
  ASSERT_NO_FATAL_FAILURE(remove_claude(true));

  press("agent-models-save-provider-work");
  EXPECT_TRUE(ui_.frames_until(
      [&] { return testing::answered_beside(ui_.root(), "agent-models-save-provider-work", "Provider details saved."); }));
  const orvo_ui::StartAnswer completed = orvo_ui::start::Completed{};
  EXPECT_EQ(from_outside(2, R"({"SetEnabled":{"id":"work","enabled":false}})"), completed);
  EXPECT_EQ(from_outside(3, R"({"SetDetails":{"id":"work","label":"Work","endpoint":"https://w.example/v1","model":null}})"),
            completed);
  EXPECT_EQ(from_outside(4, R"({"Add":{"protocol":"anthropic"}})"), completed);
  EXPECT_EQ(from_outside(5, R"({"SetEnabled":{"id":"gone","enabled":true}})"),
            orvo_ui::StartAnswer{orvo_ui::start::Rejected{"provider is no longer available"}});
  EXPECT_TRUE(ui_.root().provider_removal_running()) << "all of it was done while the removal waited";

  ASSERT_NO_FATAL_FAILURE(removal_ends(true));
  const ProviderConfig config = ProviderConfig::try_load().value();
  EXPECT_EQ(config.find("claude"), nullptr);
  EXPECT_FALSE(orvo_model_gateway::secret_configured("claude"));
  ASSERT_NE(config.find("work"), nullptr);
  EXPECT_FALSE(config.find("work")->enabled);
  EXPECT_EQ(config.profiles.size(), 2U) << "the provider added meanwhile is kept";
}

}  // namespace
}  // namespace settings::panes::agent_models::removal_race_tests
