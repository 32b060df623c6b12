/*
 * Keeps a network machine in memory for the network pane's tests, and serves the pane's calls from
 * it. One shared FakeMachine holds the state; FakeDispatcher, FakeContinuity and the lambdas from
 * fake_services all read and write it through the same shared pointer. Most calls pass through
 * act. It waits while the machine is held, then notes the thread and the call name, and fails with
 * `refusal` if the name is refused. Switches change state only when act succeeds. Calls that
 * record their arguments store them before act runs, so a refused call still leaves its arguments
 * behind.
 */
#pragma once
// A machine for the network pane in memory: its switches, lists and readings, the calls the pane
// made, and the calls it refuses.
#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "panes/network/network_services.h"

namespace settings::panes::network::testing {

namespace net = os_actions::network;

// The fields are guarded by `lock`. Tests may change them between passes, and the pane's calls
// read them from whatever threads they run on.
struct FakeMachine {
  std::mutex lock;
  bool wifi = true;
  net::WiredState wired{"eth0", "Wired connection 1", "192.168.1.20", true};
  net::RadioState radio{false, true, true, false, true, true};
  std::vector<net::WifiNetwork> networks{{"Home", true, 1, 3, 1}, {"Cafe", false, 0, 2, 0}};
  std::vector<net::SavedNetworkProfile> profiles{{"Home", "1234567890ab", "802-11-wireless", true},
                                                 {"Wired connection 1", "abcdef01-2345", "802-3-ethernet", true}};
  std::vector<net::VpnConnection> vpns{{"Office", "vpn-uuid", "vpn", false}};
  std::vector<os_actions::modem::MobileSim> sims;
  net::Connectivity connectivity = net::Connectivity::Full;
  std::vector<net::HotspotClient> clients;
  // Per uuid, settings other than the default automatic ones; none: reading them fails.
  std::map<std::string, std::optional<net::ConnectionProfileSettings>> settings;
  // What the last calls were given.
  std::optional<net::Ipv4Settings> ipv4;
  std::optional<net::ConnectionPolicyPatch> patch;
  std::string hotspot_ssid;
  std::vector<std::optional<std::string>> studio_profiles;
  std::string unlocked_sim;
  std::vector<std::pair<std::string, bool>> joins;  // SSID, with a passphrase
  std::optional<net::EnterpriseWifiConfiguration> enterprise;
  // Call names ("set_wifi", "list_wifi_networks", …) that fail with `refusal`.
  std::set<std::string> refused;
  // Every refused call gets a copy of this failure. without_network_service swaps it for a
  // missing-bus failure.
  orvo_runtime::Failure refusal{"refused"};
  // Whether the Wi-Fi continuity service answers.
  bool sharing = true;
  // While held, the jobs a pass does not wait for (a share with the continuity service, a SIM
  // unlock, an enterprise join, a new mobile profile) wait before they answer, so that a test sees
  // them in flight.
  bool jobs_held = false;
  // Every call, in order.
  std::vector<std::string> calls;

  // While held, every call waits.
  bool held = false;
  // One condition variable serves both `held` and `jobs_held`. Each waiter re-checks its own flag
  // when woken, so a notify meant for the other flag is harmless.
  std::condition_variable released;
  // The threads the calls ran on.
  std::set<std::thread::id> threads;

  // The flag is changed under the lock before notify_all. A waiter therefore cannot miss a release
  // that happens between its check and its wait.
  void hold(bool on) {
    std::lock_guard guard(lock);
    held = on;
    released.notify_all();
  }
  void hold_jobs(bool on) {
    std::lock_guard guard(lock);
    jobs_held = on;
    released.notify_all();
  }
  // Used by the slow jobs before they call act. While both holds are set, such a job waits here
  // first and then again inside act.
  void wait_while_jobs_held() {
    std::unique_lock guard(lock);
    released.wait(guard, [&] { return !jobs_held; });
  }

  // The thread and the name are recorded only after the hold lifts. So `calls` lists calls in the
  // order their waits ended, not the order they were made.
  Done act(const std::string& name) {
    std::unique_lock guard(lock);
    released.wait(guard, [&] { return !held; });
    threads.insert(std::this_thread::get_id());
    calls.push_back(name);
    if (refused.contains(name)) return std::unexpected(refusal);
    return {};
  }
  // `value` is usually a reference to a machine field. It is copied under the lock only after act
  // returns, so the reading reflects any change made while the call was held.
  template <typename T>
  Reading<T> read(const std::string& name, const T& value) {
    if (auto done = act(name); !done) return std::unexpected(done.error());
    std::lock_guard guard(lock);
    return value;
  }
  // Counts the exact name, including calls that were refused.
  std::size_t count(const std::string& name) {
    std::lock_guard guard(lock);
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
  }
};

// Sends the pane's switch commands to the shared machine. Only a successful act changes a field,
// so the next get_* call reads back what the pane asked for.
class FakeDispatcher final : public os_actions::Dispatcher {
 public:
  explicit FakeDispatcher(std::shared_ptr<FakeMachine> machine) : machine_(std::move(machine)) {}
  os_actions::DispatchResult set_wifi(bool on) const override { return set("set_wifi", machine_->wifi, on); }
  os_actions::DispatchResult set_wired(bool on) const override { return set("set_wired", machine_->wired.enabled, on); }
  os_actions::DispatchResult set_airplane_mode(bool on) const override {
    return set_optional("set_airplane_mode", machine_->radio.airplane_mode, on);
  }
  os_actions::DispatchResult set_hotspot(bool on) const override {
    return set_optional("set_hotspot", machine_->radio.hotspot, on);
  }
  os_actions::DispatchResult set_mobile_broadband(bool on) const override {
    return set_optional("set_mobile_broadband", machine_->radio.mobile_broadband, on);
  }
  // The connection name and the requested state are ignored. Only the call and any refusal are
  // recorded.
  os_actions::DispatchResult set_vpn_connection(std::string_view, bool) const override {
    return machine_->act("set_vpn_connection");
  }
  // The join is recorded before act, so it is listed even if connect_wifi is refused. The
  // passphrase itself is never kept, only whether one was given.
  os_actions::DispatchResult connect_wifi(std::string_view ssid,
                                          const std::optional<orvo_secret::SecretString>& passphrase) const override {
    {
      std::lock_guard guard(machine_->lock);
      machine_->joins.emplace_back(std::string(ssid), passphrase.has_value());
    }
    return machine_->act("connect_wifi");
  }

 private:
  // The field is left untouched on failure. A refused switch therefore still reads back its old
  // value.
  os_actions::DispatchResult set(const std::string& name, bool& field, bool on) const {
    auto done = machine_->act(name);
    if (done) field = on;
    return done;
  }
  // Same as set, for radio fields that are optional. On success the field always ends up holding a
  // value.
  os_actions::DispatchResult set_optional(const std::string& name, std::optional<bool>& field, bool on) const {
    auto done = machine_->act(name);
    if (done) field = on;
    return done;
  }
  std::shared_ptr<FakeMachine> machine_;
};

// The system's continuity backend, answering as the machine says it is there.
class FakeContinuity final : public os_actions::continuity::WifiContinuityBackend {
 public:
  explicit FakeContinuity(std::shared_ptr<FakeMachine> machine) : machine_(std::move(machine)) {}
  // Skips act entirely. It is neither counted nor affected by `refused` or `held`; only `sharing`
  // decides the answer.
  std::expected<void, std::string> reachable() const override {
    std::lock_guard guard(machine_->lock);
    if (machine_->sharing) return {};
    return std::unexpected(std::string(os_actions::continuity::kUnavailable));
  }
  os_actions::continuity::WifiContinuityReply command(
      const os_actions::continuity::WifiContinuityRequest& request) const override {
    // Waits while jobs are held, then hands the request to the base backend's own command.
    machine_->wait_while_jobs_held();
    return WifiContinuityBackend::command(request);
  }

 private:
  std::shared_ptr<FakeMachine> machine_;
};

// A machine whose network service does not answer: no system bus.
inline void without_network_service(FakeMachine& m) {
  // Refuses every read and every switch of the network service. Joins, configuration calls and
  // opening a URI keep answering.
  m.refusal = orvo_runtime::Failure(orvo_runtime::FailureKind::NoBus,
                                    "the system bus is not available (No such file or directory)",
                                    "the system message bus");
  for (const char* name : {"list_wifi_networks", "request_wifi_scan", "get_wifi", "get_wired", "get_radio_state",
                           "get_connectivity", "list_saved_network_profiles", "list_vpn_connections",
                           "list_mobile_sims", "list_hotspot_clients", "connection_diagnostics", "set_wifi",
                           "set_wired", "set_airplane_mode", "set_hotspot", "set_mobile_broadband"}) {
    m.refused.insert(name);
  }
}

// Each lambda captures the shared pointer, so the machine lives as long as any copy of these
// services.
inline NetworkServices fake_services(const std::shared_ptr<FakeMachine>& m) {
  NetworkServices s;
  s.dispatcher = std::make_shared<FakeDispatcher>(m);
  s.continuity = std::make_shared<FakeContinuity>(m);
  s.list_wifi_networks = [m] { return m->read("list_wifi_networks", m->networks); };
  s.request_wifi_scan = [m] { return m->act("request_wifi_scan"); };
  s.get_wifi = [m] { return m->read("get_wifi", m->wifi); };
  s.get_wired = [m] { return m->read("get_wired", m->wired); };
  s.get_radio_state = [m] { return m->read("get_radio_state", m->radio); };
  s.get_connectivity = [m] { return m->read("get_connectivity", m->connectivity); };
  s.list_saved_network_profiles = [m] { return m->read("list_saved_network_profiles", m->profiles); };
  // Starts from automatic settings. A uuid in `settings` overrides them.
  s.connection_profile_settings = [m](std::string_view uuid) -> Reading<net::ConnectionProfileSettings> {
    net::ConnectionProfileSettings settings;
    settings.method_readable = "auto";
    settings.automatic = true;
    settings.dns = {"1.1.1.1", "9.9.9.9"};
    settings.proxy = std::optional<std::string>();
    settings.metered = net::Metered::Automatic;
    settings.mac_policy = net::MacPolicy::Stable;
    {
      std::lock_guard guard(m->lock);
      if (auto found = m->settings.find(std::string(uuid)); found != m->settings.end()) {
        // A uuid mapped to no settings fails before act. That failure is not held and does not
        // appear in `calls`.
        if (!found->second) return std::unexpected(std::string("unreadable"));
        settings = *found->second;
      }
    }
    // Passes the finished local copy through read, so a refusal or a hold still applies.
    return m->read("connection_profile_settings", settings);
  };
  s.list_vpn_connections = [m] { return m->read("list_vpn_connections", m->vpns); };
  s.list_mobile_sims = [m] { return m->read("list_mobile_sims", m->sims); };
  s.list_hotspot_clients = [m] { return m->read("list_hotspot_clients", m->clients); };
  s.connection_diagnostics = [m] {
    net::ConnectionDiagnostics diagnostics;
    diagnostics.state = "connected";
    return m->read("connection_diagnostics", diagnostics);
  };
  s.set_network_autoconnect = [m](std::string_view, bool) { return m->act("set_network_autoconnect"); };
  s.forget_network_profile = [m](std::string_view) { return m->act("forget_network_profile"); };
  // Waits on jobs_held first, so a test can see the profile creation still in flight.
  s.create_mobile_profile = [m](std::string_view, std::string_view) {
    m->wait_while_jobs_held();
    return m->act("create_mobile_profile");
  };
  // The SIM is recorded only after the job hold lifts. While held, unlocked_sim still shows the
  // previous SIM.
  s.unlock_mobile_sim_on = [m](std::string_view sim, const orvo_secret::SecretString&) {
    m->wait_while_jobs_held();
    {
      std::lock_guard guard(m->lock);
      m->unlocked_sim = std::string(sim);
    }
    return m->act("unlock_mobile_sim_on");
  };
  s.connect_enterprise_wifi = [m](const net::EnterpriseWifiConfiguration& configuration, const orvo_secret::SecretString&) {
    m->wait_while_jobs_held();
    {
      std::lock_guard guard(m->lock);
      m->enterprise = configuration;
    }
    return m->act("connect_enterprise_wifi");
  };
  s.configure_hotspot = [m](const net::HotspotConfiguration& configuration) {
    {
      std::lock_guard guard(m->lock);
      m->hotspot_ssid = configuration.ssid;
    }
    return m->act("configure_hotspot");
  };
  s.configure_ipv4 = [m](std::string_view, const net::Ipv4Settings& settings) {
    {
      std::lock_guard guard(m->lock);
      m->ipv4 = settings;
    }
    return m->act("configure_ipv4");
  };
  s.configure_connection_policy_patch = [m](std::string_view, const net::ConnectionPolicyPatch& patch) {
    {
      std::lock_guard guard(m->lock);
      m->patch = patch;
    }
    return m->act("configure_connection_policy_patch");
  };
  // Always answers the same portal address unless the call is refused.
  s.captive_portal_uri = [m] { return m->read("captive_portal_uri", std::string("http://portal.example/")); };
  s.open_uri = [m](std::string_view) { return m->act("open_uri"); };
  // Never goes through act. Every choice comes back empty, and the call is not recorded.
  s.choose_ca_certificate = [] { return CaChoice(std::optional<std::string>()); };
  // An empty profile is recorded too, so each opening of the studio adds one entry.
  s.open_vpn_studio = [m](std::optional<std::string> profile) {
    {
      std::lock_guard guard(m->lock);
      m->studio_profiles.push_back(std::move(profile));
    }
    return m->act("open_vpn_studio");
  };
  return s;
}

}  // namespace settings::panes::network::testing
