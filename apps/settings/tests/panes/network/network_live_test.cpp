// The network page follows the service while it stays open: link states as the service reports
// them, a join held by the service, and the service coming and going.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "live_network.h"
#include "mounted_pane.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/wake.h"
#include "orvo_ui/widgets/button.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace {

using namespace std::chrono_literals;
using panes::testing::find_widget;
using panes::testing::texts_of;

// The caption shown while the service is missing; it is also the failure text of operations asked
// for meanwhile.
constexpr std::string_view kCaption =
    "The network service is not running, so Wi-Fi and wired connections cannot be changed here.";

TEST(NetworkLinkStates, StatusAndButtonsSayWhatTheServiceReports) {
  struct Case {
    const char* name;
    net::WifiNetwork home;
    net::WiredState wired;
    const char* status;
    const char* button;
    const char* ethernet;
  };
  // The joining case sets the trailing flag on both the Home network and the wired state; each
  // case gives the status line, Home's button text and the wired row text.
  const Case cases[] = {
      {"joining", {"Home", true, 0, 3, 1, true}, {"eth0", "Office", {}, true, true}, "Connecting to Home…", "Connecting…",
       "Connecting to Office…"},
      {"up", {"Home", true, 1, 3, 1, false}, {"eth0", "Office", {}, true, false}, "Connected to Home", "Connected",
       "Connected · Office"},
      {"down", {"Home", true, 0, 3, 1, false}, {"eth0", {}, {}, false, false}, "Not connected", "Connect",
       "Not connected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mounted mounted([&](FakeMachine& m) {
      // Cafe stays idle in every case, so its button always reads Connect.
      m.networks = {c.home, {"Cafe", false, 0, 2, 0}};
      m.wired = c.wired;
    });
    // Collects the page's texts and button labels.
    const Shown page(*mounted.pane);
    EXPECT_TRUE(page.has(c.status));
    EXPECT_EQ(page.button(connect_key("Home")), c.button);
    EXPECT_EQ(page.button(connect_key("Cafe")), "Connect");
    EXPECT_TRUE(page.has(c.ethernet));
  }
}

TEST(NetworkLinkStates, AHeldJoinIsConnectingAndNotConnectedOnceItFails) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", "networkmanager");
  HeldJoins service;
  PaneHarness harness;
  NetworkPane pane =
      NetworkPane(real_network_services()).with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell());
  pass_within(pane, [&] { return pane.loaded() && !pane.calls_in_flight(); }, 10s);
  EXPECT_EQ(Shown(pane).button(connect_key("Cafe")), "Connect");

  (void)pane.own_document()->put(orvo_doc::kRoot, connect_key("Cafe"), orvo_doc::ScalarValue::boolean(true));
  // Waits until the pane has a join in flight and the service is holding it.
  pass_within(pane, [&] { return !pane.joins_in_flight().empty() && service.holding(); }, 10s);
  ASSERT_TRUE(service.holding());
  // The service holds the join: the row says so, and a fresh look reads the device as joining.
  (void)pane.own_document()->put(orvo_doc::kRoot, kRefreshKey, orvo_doc::ScalarValue::boolean(true));
  // Stops once the refresh's calls are done, or earlier if the join ended meanwhile.
  pass_within(pane, [&] { return !pane.calls_in_flight() || pane.joins_in_flight().empty(); }, 10s);
  {
    const Shown page(pane);
    EXPECT_EQ(page.button(connect_key("Cafe")), "Connecting…");
    EXPECT_TRUE(page.has("Connecting to Cafe…"));
    EXPECT_FALSE(page.mentions("Connected to Cafe"));
    ASSERT_FALSE(pane.wifi_networks().empty());
    // The fresh look reads the device as joining.
    EXPECT_TRUE(pane.wifi_networks().front().connecting);
  }

  // Ends the held join with a failure.
  service.fail();
  pass_within(pane, [&] { return pane.joins_in_flight().empty() && !pane.calls_in_flight(); }, 10s);
  ASSERT_TRUE(pane.joins_in_flight().empty());
  const Shown page(pane);
  EXPECT_TRUE(page.has("Not connected"));
  EXPECT_EQ(page.button(connect_key("Cafe")), "Connect");
  EXPECT_FALSE(page.mentions("Connected to Cafe"));
  EXPECT_FALSE(page.mentions("Connecting"));
  // The join's own failure sentence appears next to the Not connected state.
  EXPECT_TRUE(page.mentions("Could not configure Cafe")) << "the join's own outcome beside it";
}

TEST(NetworkWithoutService, SwitchesAskedFromOutsideFailWithTheCaptionWhateverTheDocumentHolds) {
  const std::string caption = "The network service is not running, so Wi-Fi and wired connections cannot be changed here.";
  using Op = actions::NetworkOperation;
  for (const Op& operation : {Op(Op::SetWifiEnabled{false}), Op(Op::SetWifiEnabled{true}), Op(Op::SetWiredEnabled{false}),
                              Op(Op::SetAirplaneMode{true}), Op(Op::SetHotspot{false}), Op(Op::SetMobileBroadband{true})}) {
    // The pane mounts with the service absent.
    Mounted mounted(without_network_service);
    ASSERT_TRUE(mounted.pane->presence().missing());
    const std::string key = mounted.harness.hand_over(panes::PaneOperation(operation));
    SCOPED_TRACE(key);
    mounted.pass();
    // Every operation fails with the caption, whatever the switches in the document hold.
    EXPECT_EQ(mounted.harness.status(), panes::OperationStatus(panes::OperationStatus::Failed{key, caption}));
  }
}

// Counts the window's wakes, as the frame loop would be woken.
class NetworkWakes final : public orvo_ui::LoopSignal {
 public:
  // Makes this object the wake target; the destructor removes it so no later wake reaches a
  // destroyed object.
  NetworkWakes() { orvo_ui::wake::install(this); }
  ~NetworkWakes() override { orvo_ui::wake::install(nullptr); }
  void signal() override {
    // Clears the pending wake as the frame loop would.
    ++count;
    orvo_ui::wake::clear_pending();
  }
  // Waits, with no pass of the page, until the window is woken; at most two seconds.
  bool woken() {
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (count == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    // Resets the count, so the next call waits for a new wake.
    return count.exchange(0) > 0;
  }
  // Atomic because wakes can arrive from threads other than the one waiting.
  std::atomic<int> count{0};
};

TEST(NetworkFollowsTheService, AServiceThatStartsIsReadAndOneThatStopsBringsTheCaptionBack) {
  ORVO_STAND_IN_BUS(bus);
  PaneHarness harness;
  NetworkPane pane =
      NetworkPane(real_network_services()).with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell());
  pass_within(pane, [&] { return pane.loaded() && !pane.calls_in_flight(); }, 10s);
  ASSERT_TRUE(pane.presence().missing());
  ASSERT_TRUE(Shown(pane).has(kCaption));
  // Installed after the first load, so the wakes below come from the service starting and
  // stopping.
  NetworkWakes wakes;

  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", "networkmanager");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(wakes.woken()) << "the service's start wakes the window";
  pass_within(pane, [&] { return !pane.presence().missing() && !pane.calls_in_flight(); }, 2s);
  // The page follows the start within two seconds of it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  {
    const Shown page(pane);
    EXPECT_FALSE(page.has(kCaption));
    EXPECT_TRUE(page.has("Not connected")) << "the Status row, read from the service";
    // Controls turn live once the service is present.
    EXPECT_TRUE(pane.controls().live());
  }

  bus.stop_mock(kNetworkManagerName);
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_TRUE(wakes.woken()) << "the service's end wakes the window";
  pass_within(pane, [&] { return pane.presence().missing(); }, 2s);
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s);
  const Shown page(pane);
  EXPECT_TRUE(page.has(kCaption));
  // States read from the service are dropped once it is gone.
  EXPECT_FALSE(page.has("Not connected")) << "no state the page can no longer know";
  EXPECT_FALSE(pane.controls().live());
  // The network list is emptied as well.
  EXPECT_TRUE(pane.wifi_networks().empty());
}

}  // namespace
}  // namespace settings::panes::network::testing
