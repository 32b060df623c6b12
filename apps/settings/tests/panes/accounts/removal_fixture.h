#pragma once
// Removals from outside held on their way: a session bus that never answers, so that whatever asks
// the desktop keyring waits until the test lets it go, and the root with three accounts and three
// model providers whose removals wait there.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent_provider_config/provider_config.h"
#include "harness/silent_session_bus.h"
#include "orvo_model_gateway/api_keys.h"
#include "root_on_door.h"

namespace accounts_pane_test {

using settings::panes::testing::SilentSessionBus;

inline agent_provider_config::ProviderProfile provider(std::string id) {
  agent_provider_config::ProviderProfile profile;
  profile.id = std::move(id);
  profile.label = "Label of " + profile.id;
  profile.endpoint = "https://" + profile.id + ".example";
  return profile;
}

inline bool provider_stored(std::string_view id) {
  auto config = agent_provider_config::ProviderConfig::try_load();
  return !config || config->find(id) != nullptr;
}

// One kind of removal: the resources of three items, the sentence that refuses a second removal
// while one runs, and whether the root has a removal of that kind running.
struct RemovalCase {
  const char* name;
  bool accounts;
  std::vector<std::string> resources;
  std::string busy;
  bool (settings::settings_app::SettingsApp::*running)() const;
};

inline void PrintTo(const RemovalCase& c, std::ostream* out) { *out << c.name; }

class RemovalGivenUp : public AccountsRootOnDoor, public ::testing::WithParamInterface<RemovalCase> {
 protected:
  void SetUp() override {
    store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Photos"),
                    webdav_account("dav-3", "Music")});
    save_vault({{"dav-1", "one"}, {"dav-2", "two"}, {"dav-3", "three"}});
    agent_provider_config::ProviderConfig providers;
    providers.profiles = {provider("p-1"), provider("p-2"), provider("p-3")};
    ASSERT_TRUE(providers.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
    for (const char* id : {"p-1", "p-2", "p-3"}) {
      ASSERT_TRUE(orvo_model_gateway::set_api_key(id, orvo_secret::SecretString("sk-key")).has_value());
    }
    start_root();
    // From now on every vault asks the keyring, which does not answer while the bus is silent.
    local_key_only_.reset();
    bus_.emplace();
    ASSERT_TRUE(bus_->listening());
  }
  void TearDown() override {
    bus_.reset();
    AccountsRootOnDoor::TearDown();
  }

  const std::string& resource(std::size_t n) const { return GetParam().resources.at(n); }
  // Whether the item is still kept: its record or its secret. Asked once the bus has gone.
  bool still_stored(std::size_t n) {
    const std::string id = resource(n).substr(resource(n).find(':') + 1);
    if (GetParam().accounts) return stored(id) || saved_secret(id).has_value();
    return provider_stored(id) || orvo_model_gateway::secret_configured(id);
  }

  std::optional<SilentSessionBus> bus_;
};

inline std::vector<RemovalCase> removal_cases() {
  return {RemovalCase{"Account",
                      true,
                      {"settings.account:dav-1", "settings.account:dav-2", "settings.account:dav-3"},
                      "an account removal is already running",
                      &settings::settings_app::SettingsApp::account_removal_running},
          RemovalCase{"Provider",
                      false,
                      {"settings.agent-provider:p-1", "settings.agent-provider:p-2", "settings.agent-provider:p-3"},
                      "a provider removal is already running",
                      &settings::settings_app::SettingsApp::provider_removal_running}};
}

}  // namespace accounts_pane_test
