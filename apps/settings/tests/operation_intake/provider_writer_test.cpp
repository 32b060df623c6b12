// The provider configuration's one writer, as the shell's provider operations meet it: a change that
// finds the writer taken answers in flight and is made in its turn, none is lost to another change
// saving beside it, and a removed provider stays removed with its key gone.
#include <gtest/gtest.h>

#include "agent_provider_config/provider_config.h"
#include "intake_support.h"
#include "orvo_model_gateway/api_keys.h"
#include "panes/agent_models/providers.h"

namespace settings::settings_app::provider_writer_tests {
namespace {

using namespace testing;
using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderConfigWriteLock;
using agent_provider_config::ProviderProfile;

constexpr std::string_view kProviderKind = "settings.agent-provider-operation";
const orvo_ui::StartAnswer kInFlight = orvo_ui::start::InFlight{};
const orvo_ui::OperationCompletion kSucceeded = orvo_ui::completion::Succeeded{};

ProviderProfile profile(std::string id) {
  ProviderProfile p;
  p.id = std::move(id);
  p.label = "Label of " + p.id;
  p.endpoint = "https://" + p.id + ".example";
  return p;
}

std::string enabled_payload(const std::string& id, bool enabled) {
  return R"({"SetEnabled":{"id":")" + id + R"(","enabled":)" + (enabled ? "true" : "false") + "}}";
}

std::string details_payload(const std::string& id, const std::string& label) {
  return R"({"SetDetails":{"id":")" + id + R"(","label":")" + label + R"(","endpoint":"https://)" + id +
         R"(.example","model":null}})";
}

std::string remove_payload(const std::string& id) { return R"({"Remove":{"id":")" + id + R"("}})"; }

// Request ids beyond the 255 the fixture's short ids give.
orvo_ui::RequestId long_request(int n) {
  return orvo_ui::RequestId{static_cast<std::uint8_t>(n & 0xff), static_cast<std::uint8_t>(n >> 8), 1};
}

class ProviderWriter : public RootIntake {
 protected:
  void SetUp() override {
    RootIntake::SetUp();
    ProviderConfig config;
    config.profiles = {profile("ready"), profile("bare"), profile("off")};
    for (int i = 0; i < kRemovable; ++i) config.profiles.push_back(profile(removable(i)));
    ASSERT_TRUE(config.save(ProviderConfigWriteLock{}).has_value());
    auto vault = ::accounts::vault::SecretVault::open_in(*orvo_model_gateway::vault_root());
    vault.put("ready", accounts_test::credential("sk-ready"));
    vault.put("off", accounts_test::credential("sk-off"));
    for (int i = 0; i < kRemovable; ++i) vault.put(removable(i), accounts_test::credential("sk-" + removable(i)));
    ASSERT_TRUE(vault.try_save().has_value());
    seeded_bytes_ = file_bytes();
  }
  void TearDown() override {
    // No change of this test is left to run into the next one's files.
    EXPECT_TRUE(orvo_testing::wait_until(
        [] { return panes::agent_models::provider_writer_idle() && panes::agent_models::provider_removals_idle(); }));
    RootIntake::TearDown();
  }

  static constexpr int kRemovable = 12;
  static std::string removable(int i) { return "r" + std::to_string(i); }

  orvo_ui::StartAnswer provider(std::string_view payload, std::uint8_t id) {
    return start(kEffect, kProviderKind, payload, id);
  }
  // The operation's outcome: at once when it was made at once, else when it ends.
  std::optional<orvo_ui::OperationCompletion> outcome(std::string_view payload, const orvo_ui::RequestId& id) {
    const auto answer = app().start_resource_operation_with_document(id, kEffect, kProviderKind, payload, nullptr);
    if (std::holds_alternative<orvo_ui::start::Completed>(answer)) return kSucceeded;
    if (const auto* refused = std::get_if<orvo_ui::start::Rejected>(&answer)) {
      return orvo_ui::completion::Failed{"rejected", refused->message};
    }
    std::optional<orvo_ui::OperationCompletion> done;
    orvo_testing::wait_until([&] { return (done = app().poll_operation_results(id, false)).has_value(); });
    return done;
  }
  ProviderConfig stored() const { return ProviderConfig::try_load().value(); }
  std::string file_bytes() const { return accounts_test::file_bytes(*ProviderConfig::path()).value_or(""); }
  bool key_kept(const std::string& id) const {
    return ::accounts::vault::SecretVault::open_in(*orvo_model_gateway::vault_root()).get(id).has_value();
  }

  std::string seeded_bytes_;
};

// The interface thread never waits for the writer: while it is taken every change answers in flight
// at once, and they are made in the order asked once it is free.
TEST_F(ProviderWriter, ChangesThatFindTheWriterTakenAreMadeInTheirTurn) {
  std::optional<ProviderConfigWriteLock> held(std::in_place);
  EXPECT_EQ(provider(enabled_payload("ready", false), 1), kInFlight);
  EXPECT_EQ(provider(remove_payload("off"), 2), kInFlight);
  EXPECT_EQ(provider(enabled_payload("ready", true), 3), kInFlight);
  EXPECT_EQ(provider(details_payload("bare", "Renamed"), 4), kInFlight);
  EXPECT_EQ(provider(enabled_payload("bare", false), 5), kInFlight);
  EXPECT_FALSE(app().poll_operation_results(request(1), false).has_value());
  EXPECT_EQ(file_bytes(), seeded_bytes_) << "nothing is written beside the holder";

  held.reset();
  for (std::uint8_t id = 1; id <= 5; ++id) EXPECT_EQ(wait_for(id), kSucceeded) << int{id};
  const ProviderConfig config = stored();
  ASSERT_NE(config.find("ready"), nullptr);
  EXPECT_TRUE(config.find("ready")->enabled) << "the later of two changes of one field holds";
  ASSERT_NE(config.find("bare"), nullptr);
  EXPECT_EQ(config.find("bare")->label, "Renamed");
  EXPECT_FALSE(config.find("bare")->enabled);
  EXPECT_EQ(config.find("off"), nullptr);
  EXPECT_FALSE(key_kept("off"));
  EXPECT_TRUE(key_kept("ready"));
  EXPECT_EQ(app().section(), sections::SettingsSection::AgentModels);

  // With the writer free and nothing waiting, a change is made at once again.
  ASSERT_TRUE(orvo_testing::wait_until([] { return panes::agent_models::provider_writer_idle(); }));
  EXPECT_EQ(provider(enabled_payload("ready", false), 6), completed());
  EXPECT_FALSE(stored().find("ready")->enabled);
}

// A caller that gives up before its change's turn withdraws it; one that failed in its turn is told why.
TEST_F(ProviderWriter, AChangeGivenUpBeforeItsTurnIsNotMade) {
  std::optional<ProviderConfigWriteLock> held(std::in_place);
  ASSERT_EQ(provider(enabled_payload("ready", false), 1), kInFlight);
  EXPECT_EQ(app().poll_operation_results(request(1), true),
            orvo_ui::OperationCompletion{
                orvo_ui::completion::Cancelled{"the provider change was withdrawn before it was made"}});
  ASSERT_EQ(provider(enabled_payload("gone", false), 2), kInFlight);
  ASSERT_EQ(provider(details_payload("bare", "Renamed"), 3), kInFlight);
  held.reset();

  EXPECT_EQ(wait_for(2), orvo_ui::OperationCompletion(orvo_ui::completion::Failed{
                             "provider_change_failed", "provider is no longer available"}));
  EXPECT_EQ(wait_for(3), kSucceeded);
  EXPECT_TRUE(stored().find("ready")->enabled) << "the withdrawn change was not made";
  EXPECT_EQ(stored().find("bare")->label, "Renamed");
}

// One caller removes providers one after another while another toggles and renames others: every
// change that answered success is in the file, and no removed provider comes back.
TEST_F(ProviderWriter, ChangesBesideRemovalsAreAllKept) {
  bool enabled = true;
  int renamed = 0;
  int next_id = 100;
  for (int i = 0; i < kRemovable; ++i) {
    const orvo_ui::RequestId removal = long_request(next_id++);
    ASSERT_EQ(app().start_resource_operation_with_document(removal, kEffect, kProviderKind,
                                                           remove_payload(removable(i)), nullptr),
              kInFlight);
    std::optional<orvo_ui::OperationCompletion> removed;
    // Changes asked while the removal is under way, a bounded number of them.
    for (int change = 0; change < 6 && !removed; ++change) {
      ASSERT_EQ(outcome(enabled_payload("ready", !enabled), long_request(next_id++)), kSucceeded) << change;
      enabled = !enabled;
      ASSERT_EQ(outcome(details_payload("bare", "Name " + std::to_string(renamed + 1)), long_request(next_id++)),
                kSucceeded);
      ++renamed;
      removed = app().poll_operation_results(removal, false);
    }
    if (!removed) {
      orvo_testing::wait_until([&] { return (removed = app().poll_operation_results(removal, false)).has_value(); });
    }
    ASSERT_EQ(removed, kSucceeded) << removable(i);
  }
  const ProviderConfig config = stored();
  EXPECT_EQ(config.find("ready")->enabled, enabled);
  EXPECT_EQ(config.find("bare")->label, "Name " + std::to_string(renamed));
  for (int i = 0; i < kRemovable; ++i) {
    EXPECT_EQ(config.find(removable(i)), nullptr) << removable(i) << " came back";
    EXPECT_FALSE(key_kept(removable(i))) << removable(i);
  }
  EXPECT_TRUE(key_kept("ready"));
  EXPECT_TRUE(key_kept("off"));
}

}  // namespace
}  // namespace settings::settings_app::provider_writer_tests
