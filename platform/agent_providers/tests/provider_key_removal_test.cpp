// A provider's key saved while the provider is being removed: the save waits for the removal's end,
// and the key is stored only when the provider stayed in the configuration.
#include <chrono>
#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "agent_provider_config/provider_config.h"
#include "orvo_model_gateway/api_keys.h"
#include "provider_files.h"

namespace agent_provider_config {
namespace {

using orvo_model_gateway::KeyNotSaved;
using orvo_model_gateway::KeyRefusal;
using orvo_model_gateway::ProviderKeyRemoval;

ProviderProfile profile(std::string id) {
  ProviderProfile p;
  p.id = std::move(id);
  p.label = "Label of " + p.id;
  p.endpoint = "https://" + p.id + ".example";
  return p;
}

using ProviderKeyRemovalFiles = ProviderFiles;

TEST_F(ProviderKeyRemovalFiles, AKeySavedDuringARemovalFollowsItsOutcome) {
  ProviderConfig config;
  config.profiles = {profile("leaving"), profile("staying")};
  ASSERT_TRUE(config.save(ProviderConfigWriteLock{}).has_value());
  ASSERT_TRUE(orvo_model_gateway::set_api_key("leaving", orvo_secret::SecretString("sk-old")).has_value());

  // The second removal ends without taking its profile away (as when the file could not be saved).
  for (const bool profile_leaves : {true, false}) {
    const std::string id = profile_leaves ? "leaving" : "staying";
    auto begun = ProviderKeyRemoval::begin(id);
    ASSERT_TRUE(begun.has_value()) << begun.error();
    std::optional<ProviderKeyRemoval> removal(std::move(*begun));
    EXPECT_FALSE(orvo_model_gateway::secret_configured(id));
    auto saved = std::async(std::launch::async,
                            [id] { return orvo_model_gateway::set_provider_api_key(id, orvo_secret::SecretString("sk-late")); });
    EXPECT_EQ(saved.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << id << ": the save waits for the removal's end";
    if (profile_leaves) {
      config.remove(id);
      ASSERT_TRUE(config.save(ProviderConfigWriteLock{}).has_value());
    }
    removal.reset();
    const auto outcome = saved.get();
    if (profile_leaves) {
      EXPECT_EQ(outcome, std::unexpected(KeyNotSaved{KeyRefusal::ProviderGone, ""}));
    } else {
      EXPECT_TRUE(outcome.has_value());
    }
    EXPECT_EQ(orvo_model_gateway::secret_configured(id), !profile_leaves) << id;
  }
}

}  // namespace
}  // namespace agent_provider_config
