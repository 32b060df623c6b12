// The network pane with 60 networks, 40 saved profiles and 10 VPNs: a quiet pass (nothing
// changed) must make no platform call and stay well under a frame (target: under 0.2 ms); a
// rebuild of the page with its layout and drawing in a 1280x800 offscreen window must stay under
// 5 ms.
#include <atomic>
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "frame_loop.h"
#include "offscreen_backend.h"
#include "panes/network/network_pane.h"

namespace {

namespace net = os_actions::network;
using settings::panes::network::NetworkPane;
using settings::panes::network::NetworkServices;

// Counts every call that reaches the dispatcher or a service function; the quiet benchmark zeroes
// it before timing and expects it to stay zero.
std::atomic<long> g_calls{0};

// Each of the six overridden setters only counts the call and returns a default DispatchResult, so
// no request reaches the platform.
class CountingDispatcher final : public os_actions::Dispatcher {
 public:
  os_actions::DispatchResult set_wifi(bool) const override { return count(); }
  os_actions::DispatchResult set_wired(bool) const override { return count(); }
  os_actions::DispatchResult set_airplane_mode(bool) const override { return count(); }
  os_actions::DispatchResult set_hotspot(bool) const override { return count(); }
  os_actions::DispatchResult set_mobile_broadband(bool) const override { return count(); }
  os_actions::DispatchResult set_vpn_connection(std::string_view, bool) const override { return count(); }

 private:
  static os_actions::DispatchResult count() {
    ++g_calls;
    return {};
  }
};

NetworkServices busy_machine() {
  std::vector<net::WifiNetwork> networks;
  // 60 networks: every even index sets the second field, and only network 0 sets the third.
  for (int i = 0; i < 60; ++i) networks.push_back({fmt::format("Network {}", i), i % 2 == 0, i == 0, 2, 1});
  std::vector<net::SavedNetworkProfile> profiles;
  for (int i = 0; i < 40; ++i) {
    // Every fourth profile (0, 4, 8 … 36) is wired, 10 in all, and the other 30 are wireless. The
    // id is the index in eight hex digits; index 10 gives 0000000a-0000-4000-8000-000000000000.
    profiles.push_back({fmt::format("Profile {}", i), fmt::format("{:08x}-0000-4000-8000-000000000000", i),
                        i % 4 == 0 ? "802-3-ethernet" : "802-11-wireless", true});
  }
  std::vector<net::VpnConnection> vpns;
  for (int i = 0; i < 10; ++i) vpns.push_back({fmt::format("VPN {}", i), fmt::format("vpn-{}", i), "vpn", i == 0});

  NetworkServices s;
  s.dispatcher = std::make_shared<CountingDispatcher>();
  s.continuity = std::make_shared<os_actions::continuity::WifiContinuityBackend>();
  // The lists are captured by value; each call counts itself and returns a copy of the same list.
  s.list_wifi_networks = [networks] { ++g_calls; return networks; };
  s.get_wifi = [] { ++g_calls; return true; };
  s.get_wired = [] { ++g_calls; return net::WiredState{"eth0", "Wired", "10.0.0.2", true}; };
  s.get_radio_state = [] { ++g_calls; return net::RadioState{false, true, true, false, true, true}; };
  s.get_connectivity = [] { ++g_calls; return net::Connectivity::Full; };
  s.list_saved_network_profiles = [profiles] { ++g_calls; return profiles; };
  // Returns the same settings whatever profile it is asked about.
  s.connection_profile_settings = [](std::string_view) {
    ++g_calls;
    net::ConnectionProfileSettings settings;
    settings.method_readable = "auto";
    settings.automatic = true;
    settings.proxy = std::optional<std::string>();
    return settings;
  };
  s.list_vpn_connections = [vpns] { ++g_calls; return vpns; };
  s.list_mobile_sims = [] { ++g_calls; return std::vector<os_actions::modem::MobileSim>{}; };
  s.list_hotspot_clients = [] { ++g_calls; return std::vector<net::HotspotClient>{}; };
  s.connection_diagnostics = [] { ++g_calls; return net::ConnectionDiagnostics{}; };
  s.set_network_autoconnect = [](std::string_view, bool) { ++g_calls; return settings::panes::network::Done{}; };
  s.forget_network_profile = [](std::string_view) { ++g_calls; return settings::panes::network::Done{}; };
  return s;
}

void BM_QuietNetworkPass(benchmark::State& state) {
  NetworkPane pane(busy_machine());
  orvo_doc::Document frame;
  orvo_ui::SyncContext context;
  // The pane syncs against this document for the whole benchmark.
  context.document = &frame;
  // The first look at the machine comes back from its worker; the pass after it seeds.
  while (!pane.loaded()) {
    // Loading happens off the calling thread, so the loop keeps syncing, with a 1 ms sleep between
    // passes, until pane.loaded() reports the result has arrived.
    pane.sync(context);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // That seeding pass runs before the counter is zeroed, so the service calls it makes are not
  // charged to the quiet passes.
  pane.sync(context);
  g_calls = 0;
  for (auto _ : state) {
    pane.sync(context);
  }
  if (g_calls != 0) state.SkipWithError("a quiet pass called the platform");
  // The number of calls is reported as a counter as well, so a failed run shows how many calls
  // were made.
  state.counters["platform_calls"] = static_cast<double>(g_calls.load());
}
BENCHMARK(BM_QuietNetworkPass)->Unit(benchmark::kMicrosecond);

void BM_PageRebuild(benchmark::State& state) {
  // The operation cell starts empty, so no operation is staged while the page is measured.
  settings::panes::PaneOperationCell operations{std::nullopt};
  NetworkPane pane = NetworkPane(busy_machine()).with_pane_operation(operations);
  orvo_ui::OffscreenBackend backend(1280, 800);
  orvo_ui::App app;
  orvo_ui::FrameLoop loop(backend, pane, app, orvo_ui::TextRenderer::Metrics::Fonts);
  // As in the quiet benchmark, frames run until the first load arrives, then one more frame builds
  // the loaded page before timing starts.
  while (!pane.loaded()) {
    loop.frame(backend.take_events());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  loop.frame(backend.take_events());
  for (auto _ : state) {
    // Opening or closing the connection policy editor rebuilds the page.
    (void)pane.own_document()->put(orvo_doc::kRoot, "network.advanced", orvo_doc::ScalarValue::boolean(true));
    // Each timed frame picks up the document change and rebuilds, lays out and draws the page.
    loop.frame(backend.take_events());
  }
}
BENCHMARK(BM_PageRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
