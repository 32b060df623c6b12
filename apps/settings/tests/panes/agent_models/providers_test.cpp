/*
 * Tests the Agent Models page's provider handlers by calling them directly: saving provider
 * details, saving and removing a provider's API key, and following the served local model into its
 * own provider profile. Each handler reports through a NoticeCell and writes the provider
 * configuration file. No writer lock is held, so every test reads the outcome right after the
 * call, with no wait. The fixture stores one provider, "work", with model "m1", and publishes new
 * label and endpoint text. Several tests then overwrite the file with content that cannot be read,
 * to show the handlers leave such a file byte for byte as it was.
 */
#include <algorithm>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "accounts/secret_vault.h"
#include "agent_provider_config/provider_config.h"
#include "harness/pane_home.h"
#include "orvo_model_gateway/api_keys.h"
#include "orvo_runtime/atomic_file.h"
#include "panes/agent_models/providers.h"

namespace settings::panes::agent_models {
namespace {

using agent_provider_config::ModelDescriptor;
using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderKind;
using agent_provider_config::ProviderProfile;

// Each test starts from a configuration holding only "work", with m1 as both its one model and its
// chosen model.
class ProviderHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    ProviderProfile work;
    work.id = "work";
    work.label = "Work";
    work.endpoint = "https://llm.example/v1";
    work.models = {ModelDescriptor::named("m1")};
    work.model = "m1";
    ProviderConfig config;
    config.profiles = {work};
    ASSERT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
    inputs_.label.publish("Work 2");
    // The trailing space is published on purpose: SaveDetails expects the endpoint stored exactly
    // as typed, not trimmed.
    inputs_.endpoint.publish("https://llm2.example/v1 ");
  }

  std::filesystem::path file() const { return *ProviderConfig::path(); }
  // A missing file reads as the empty string, so a test can compare before and after even when
  // nothing exists.
  std::string bytes() const { return atomic_file::read_existing(file())->value_or(""); }
  // Dereferences without a check, so call it only while "work" is stored and the file is readable.
  ProviderProfile work() const { return *ProviderConfig::try_load()->find("work"); }
  // Gives the empty string while no notice has been posted.
  std::string notice() const {
    const auto notice = notice_.snapshot();
    return notice ? notice->sentence : std::string();
  }
  // Gives nullopt while the configuration holds no profile under the local server's id.
  std::optional<ProviderProfile> local() const {
    const auto config = ProviderConfig::try_load();
    const ProviderProfile* profile = config->find(agent_provider_config::kLocalVllmProviderId);
    return profile ? std::optional(*profile) : std::nullopt;
  }

  testing::PaneHome home_;
  ::accounts::vault::LocalKeyOnly local_key_only_;
  ProviderFormInputs inputs_;
  NoticeCell notice_;
};

TEST_F(ProviderHandlers, SaveDetails) {
  struct Case {
    std::string model;
    std::vector<std::string> models;
    std::string chosen;
  };
  // The cases run in order against the same stored profile, so each one starts from the last.
  // Blank text keeps [m1]. "m2" is appended and chosen. A second "m2" is not appended again. "
  // m1", with its leading space, counts as a new id, so it is appended third.
  const std::vector<Case> cases = {
      {"   ", {"m1"}, "m1"},          // blank: models and model stay
      {"m2", {"m1", "m2"}, "m2"},    // new: added once and chosen
      {"m2", {"m1", "m2"}, "m2"},    // again: no second descriptor
      {" m1", {"m1", "m2", " m1"}, " m1"},  // as typed
  };
  for (const auto& c : cases) {
    inputs_.model.publish(c.model);
    save_provider_details("work", inputs_, notice_);
    EXPECT_EQ(notice(), "Provider details saved.");
    const ProviderProfile profile = work();
    std::vector<std::string> ids;
    for (const auto& m : profile.models) ids.push_back(m.id);
    EXPECT_EQ(ids, c.models) << "'" << c.model << "'";
    EXPECT_EQ(profile.model, c.chosen);
    EXPECT_EQ(profile.label, "Work 2");
    EXPECT_EQ(profile.endpoint, "https://llm2.example/v1 ");
  }
}

TEST_F(ProviderHandlers, SaveDetailsNeverOverwritesWhatItCannotRead) {
  const std::string before = bytes();
  // An id missing from the configuration ends with a notice and no write at all.
  save_provider_details("gone", inputs_, notice_);
  EXPECT_EQ(notice(), "Provider is no longer available.");
  EXPECT_EQ(bytes(), before);

  // The profile lacks "id", so the file cannot be read, and the save must fail rather than replace
  // it.
  std::ofstream(file(), std::ios::binary | std::ios::trunc) << R"({"profiles":[{"label":"no id"}]})";
  save_provider_details("work", inputs_, notice_);
  EXPECT_TRUE(notice().starts_with("Provider details were not saved: could not read provider settings: missing field"))
      << notice();
  EXPECT_EQ(bytes(), R"({"profiles":[{"label":"no id"}]})");
}

// A real key, then a blank one. Both inputs end empty and zero-filled. The blank one is refused,
// so the first key is still in the vault afterwards.
TEST_F(ProviderHandlers, KeysGoToTheVaultAndTheInputIsWiped) {
  for (const std::string_view key : {"sk-secret-1", "   "}) {
    orvo_secret::SecretBuffer input(key);
    save_provider_key("work", input, notice_);
    EXPECT_TRUE(input.empty());
    const auto storage = input.storage_for_testing();
    EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](char c) { return c == 0; }));
    if (key == "   ") {
      EXPECT_EQ(notice(), "API key was not saved: no API key was entered");
    } else {
      EXPECT_EQ(notice(), "API key saved in the Orvo vault.");
    }
  }
  EXPECT_TRUE(orvo_model_gateway::secret_configured("work"));
  remove_provider_key("work", notice_);
  EXPECT_EQ(notice(), "API key removed from the Orvo vault.");
  EXPECT_FALSE(orvo_model_gateway::secret_configured("work"));
  // Nothing left to remove is said as it is.
  remove_provider_key("work", notice_);
  EXPECT_EQ(notice(), "No API key was stored in the Orvo vault.");
}

// The key for an unknown provider is refused, but its input is still wiped. The truncated "{" then
// makes "work" unreadable, so its key is refused too.
TEST_F(ProviderHandlers, AKeyIsStoredOnlyForAProviderOfTheConfiguration) {
  orvo_secret::SecretBuffer input("sk-for-nobody");
  save_provider_key("gone", input, notice_);
  EXPECT_EQ(notice(), "Provider is no longer available.");
  EXPECT_TRUE(input.empty());
  EXPECT_FALSE(orvo_model_gateway::secret_configured("gone"));

  std::ofstream(file(), std::ios::binary | std::ios::trunc) << "{";
  orvo_secret::SecretBuffer unread("sk-work");
  save_provider_key("work", unread, notice_);
  EXPECT_TRUE(notice().starts_with("API key was not saved: could not read provider settings: ")) << notice();
  EXPECT_FALSE(orvo_model_gateway::secret_configured("work"));
}

// Builds an installed model whose name is "<id> name", with revision r1 and vision set. These are
// the values the local profile's descriptors are checked against.
services::InstalledLocalModel model(std::string id, services::LocalModelPhase phase) {
  services::InstalledLocalModel out;
  out.package.id = id;
  out.package.name = id + " name";
  out.package.revision = "r1";
  out.package.vision = true;
  out.phase = std::move(phase);
  return out;
}

// A ready, running model that answers at the given address under the given model id.
services::LocalModelPhase serving(std::string url, std::string model_id) {
  return services::phase::Ready{true, services::LocalModelEndpoint{std::move(url), std::move(model_id)}};
}

// "tiny" is ready but not running and has no endpoint. "big" serves on loopback. The profile lists
// both models in that order, chooses big, takes its endpoint, and is enabled. "work" stays.
TEST_F(ProviderHandlers, LocalModelProviderFollowsTheServedModel) {
  const std::vector<services::InstalledLocalModel> served = {model("tiny", services::phase::Ready{false, std::nullopt}),
                                                   model("big", serving("http://127.0.0.1:8000/v1", "big"))};
  sync_local_model_provider(served);
  auto local = this->local();
  ASSERT_TRUE(local.has_value());
  EXPECT_TRUE(local->enabled);
  EXPECT_EQ(local->kind, ProviderKind::ThisDevice);
  EXPECT_EQ(local->endpoint, "http://127.0.0.1:8000/v1");
  EXPECT_EQ(local->model, "big");
  ASSERT_EQ(local->models.size(), 2u);
  EXPECT_EQ(local->models[0].display_name, "tiny name");
  EXPECT_EQ(local->models[0].revision, "r1");
  EXPECT_TRUE(local->models[0].vision);
  EXPECT_TRUE(ProviderConfig::try_load()->find("work") != nullptr);

  // The same snapshot again writes nothing.
  const auto written = std::filesystem::last_write_time(file());
  // The pause lets a second write show a different modification time, so an equal time shows that
  // nothing was written.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  sync_local_model_provider(served);
  EXPECT_EQ(std::filesystem::last_write_time(file()), written);

  // Not served: another address, another model id. The profile stays, disabled.
  for (const auto& phase : {serving("http://192.168.1.5:8000/v1", "big"), serving("http://[::1]:8000/v1", "other")}) {
    // The profile's model stays "big", taken from the package id, even when the endpoint reports
    // the id "other".
    sync_local_model_provider(std::vector{model("big", phase)});
    local = this->local();
    ASSERT_TRUE(local.has_value());
    EXPECT_FALSE(local->enabled);
    EXPECT_EQ(local->model, "big");
  }

  // No ready model: no models, no model, disabled.
  sync_local_model_provider(std::vector{model("big", services::phase::Downloading{1, 2})});
  // A model that is still downloading is not ready, so the list, the chosen model and enabling are
  // all cleared.
  local = this->local();
  ASSERT_TRUE(local.has_value());
  EXPECT_TRUE(local->models.empty());
  EXPECT_EQ(local->model, std::nullopt);
  EXPECT_FALSE(local->enabled);
}

TEST_F(ProviderHandlers, LocalModelProviderLeavesAFileItCannotRead) {
  const std::string before = bytes();
  sync_local_model_provider(std::vector{model("tiny", services::phase::Ready{false, std::nullopt})});
  EXPECT_EQ(bytes(), before);  // nothing to follow and no local profile: no write

  // The second profile's id is a number, so the file cannot be read, and following the model must
  // leave it untouched.
  const std::string damaged = R"({"profiles":[{"id":"work","label":"Work"},{"id":1}]})";
  std::ofstream(file(), std::ios::binary | std::ios::trunc) << damaged;
  sync_local_model_provider(std::vector{model("big", serving("http://127.0.0.1:8000/v1", "big"))});
  EXPECT_EQ(bytes(), damaged);
}

}  // namespace
}  // namespace settings::panes::agent_models
