// Keys stored or removed in the gateway's vault by another program show on the open page.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "agent_provider_config/provider_config.h"
#include "harness/pane_harness.h"
#include "orvo_model_gateway/api_keys.h"
#include "orvo_ui/widgets/button.h"
#include "panes/agent_models/agent_models_pane.h"

namespace settings::panes::agent_models {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderProfile;
using agent_provider_config::ProviderProtocol;
using testing::PaneHarness;

// A manager that has nothing installed; every call succeeds.
class EmptyManager final : public services::ModelManagerBackend {
 public:
  std::expected<services::LocalModelSnapshot, std::string> snapshot() const override { return services::LocalModelSnapshot{}; }
  std::expected<void, std::string> install(const services::LocalModelPackage&) const override { return {}; }
  std::expected<void, std::string> start(std::string_view) const override { return {}; }
  std::expected<void, std::string> stop(std::string_view) const override { return {}; }
  std::expected<void, std::string> remove(std::string_view) const override { return {}; }
  std::expected<void, std::string> stage_accelerator() const override { return {}; }
};

ProviderProfile hosted_profile(std::string id) {
  ProviderProfile profile;
  profile.id = id;
  profile.label = "Provider " + id;
  profile.endpoint = "https://" + id + ".example/v1";
  profile.protocol = ProviderProtocol::Anthropic;
  profile.enabled = true;
  return profile;
}

TEST(AgentModelsProviderKeys, AKeyChangedByAnotherProgramShowsWithinTheWatchInterval) {
  PaneHarness harness;
  ProviderConfig config;
  config.profiles = {hosted_profile("claude"), hosted_profile("work")};
  ASSERT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
  ASSERT_TRUE(orvo_model_gateway::set_api_key("work", orvo_secret::SecretString("sk-work")).has_value());

  auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  AgentModelsPane pane =
      AgentModelsPane::with_backend(std::make_shared<EmptyManager>(), [now] { return *now; })
          .with_pane_operation(harness.operation_cell())
          .with_operation_status(harness.status_cell());
  testing::PaneInALoop loop(pane, 1280, 4000);
  const auto key_button = [&](std::string_view id) {
    auto* button = dynamic_cast<orvo_ui::Button*>(testing::find_widget(pane, "agent-models-set-api-key-" + std::string(id)));
    return button ? button->label() : std::string("(no button)");
  };
  // Frames until the vault's answers are in and drawn.
  const auto settle = [&] {
    for (int i = 0; i < 400; ++i) {
      loop.frame();
      if (!pane.busy()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    loop.frame();
  };
  settle();
  ASSERT_EQ(key_button("claude"), "Save key");
  ASSERT_EQ(key_button("work"), "Replace key");

  // Another program stores one key and removes the other; the provider list stays as it was.
  ASSERT_TRUE(orvo_model_gateway::set_api_key("claude", orvo_secret::SecretString("sk-claude")).has_value());
  ASSERT_TRUE(orvo_model_gateway::remove_api_key("work").has_value());

  // The idle page asks to be woken for its next look, and then shows the vault as it is.
  const auto deadline = pane.next_wake_deadline();
  ASSERT_TRUE(deadline.has_value());
  EXPECT_LE(*deadline, orvo_ui::Deadline::after_millis(2000));
  *now += kKeyWatchInterval;
  settle();
  EXPECT_EQ(key_button("claude"), "Replace key");
  EXPECT_EQ(key_button("work"), "Save key");
}

}  // namespace
}  // namespace settings::panes::agent_models
