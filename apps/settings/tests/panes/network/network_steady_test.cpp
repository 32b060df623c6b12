// The network page keeps still what a person may be aiming at: networks, saved profiles and the wired
// device that the page reads again by itself keep their places (newcomers follow them), and the
// service's order comes back with the person's own Refresh. A Wi-Fi adapter that is missing, or goes
// while the page is open, is said in the Wi-Fi card with its switch and the hotspot rested, and the
// page comes back with the adapter.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "live_network.h"
#include "mounted_pane.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace {

using actions::NetworkOperation;
using panes::OperationStatus;
using panes::PaneOperation;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;

constexpr std::uint32_t kWholePage = 2400;

std::vector<std::string> profile_names(const NetworkPane& pane) {
  std::vector<std::string> names;
  for (const auto& profile : pane.saved_profiles()) names.push_back(profile.name);
  return names;
}

orvo_ui::Toggle* switch_of(orvo_ui::Widget& root, std::string_view id) {
  return dynamic_cast<orvo_ui::Toggle*>(panes::testing::find_widget(root, id));
}

TEST(NetworkRowsStayPut, ANetworkAndAWiredDeviceArrivingLeaveTheRowUnderAStillPointerWhereItIsAndTheClickActsOnIt) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", kLateNetwork);
  PaneHarness harness;
  NetworkPane pane = on_the_machine(harness);
  // Tall enough for the whole page, as the window's scrolled page is: nothing is squeezed.
  PaneInALoop loop(pane, 1280, kWholePage);
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());
  ASSERT_TRUE(loop.frames_until([&] { return ssids_of(pane) == std::vector<std::string>{"Home", "Cafe"}; }, 20s));
  tell_stand_in_for_path(*client, "AddEthernetDevice", std::string("mock_eth0"), std::string("eth0"), std::int32_t{30});
  ASSERT_TRUE(loop.frames_until([&] { return pane.wired().interface == "eth0"; }, 20s));

  // The pointer rests on Cafe's Connect.
  ASSERT_TRUE(loop.frames_until([&] { return panes::testing::find_widget(pane, connect_key("Cafe")) != nullptr; }));
  const orvo_ui::Rect aimed = panes::testing::find_widget(pane, connect_key("Cafe"))->get_rect();
  loop.point_at(aimed.center());

  // A stronger network comes into view, which the service lists above Cafe, and an activated wired
  // device arrives, which the service would show instead of eth0: the page reads them by itself.
  tell_stand_in_for_path(*client, "AddAccessPoint", std::string(kWlan0), std::string("ap_airport"),
                         std::string("Airport"), std::string("00:11:22:33:44:77"), std::uint32_t{2}, std::uint32_t{2437},
                         std::uint32_t{54000}, std::uint8_t{95}, std::uint32_t{0});
  tell_stand_in_for_path(*client, "AddEthernetDevice", std::string("mock_eth1"), std::string("eth1"), std::int32_t{100});
  ASSERT_TRUE(loop.frames_until([&] { return panes::testing::find_widget(pane, connect_key("Airport")) != nullptr; }, 20s));
  EXPECT_EQ(ssids_of(pane), (std::vector<std::string>{"Home", "Cafe", "Airport"})) << "the newcomer follows the rows shown";
  EXPECT_EQ(pane.wired().interface, "eth0") << "the wired card keeps the device it showed";
  auto* cafe = panes::testing::find_widget(pane, connect_key("Cafe"));
  ASSERT_NE(cafe, nullptr);
  EXPECT_EQ(cafe->get_rect(), aimed) << "Cafe's row did not move under the pointer";

  // The click where the pointer rests joins Cafe, not the newcomer.
  auto* under_pointer = button_at(pane, aimed.center());
  ASSERT_NE(under_pointer, nullptr);
  loop.click(*under_pointer);
  ASSERT_TRUE(loop.frames_until([&] { return !pane.joins_in_flight().empty() || pane.status_message(); }));
  EXPECT_TRUE(joining(pane, "Cafe") || pane.status_message().value_or("").find("Cafe") != std::string::npos);
  EXPECT_FALSE(joining(pane, "Airport"));
  ASSERT_TRUE(loop.frames_until([&] { return pane.status_message() == "Connected to Cafe."; }, 20s))
      << pane.status_message().value_or("");
  // The look at the networks after the join keeps them where they are too.
  ASSERT_TRUE(loop.frames_until([&] { return !pane.calls_in_flight(); }));
  EXPECT_EQ(ssids_of(pane), (std::vector<std::string>{"Home", "Cafe", "Airport"}));

  // The person's own Refresh settles the service's order: the connected network first, then by
  // signal; and the wired device the service shows.
  loop.click(*panes::testing::find_widget(pane, kRefreshKey));
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Network list refreshed."); }, 20s));
  EXPECT_EQ(ssids_of(pane), (std::vector<std::string>{"Cafe", "Airport", "Home"}));
  EXPECT_EQ(pane.wired().interface, "eth1");
}

TEST(NetworkRowsStayPut, AReadAfterAJoinKeepsNetworksAndProfilesInPlaceAndRefreshTakesTheServicesOrder) {
  Mounted mounted;
  ASSERT_EQ(ssids_of(*mounted.pane), (std::vector<std::string>{"Home", "Cafe"}));
  {
    std::lock_guard guard(mounted.machine->lock);
    // The service now lists a newcomer first and Cafe, once joined, before Home.
    mounted.machine->networks = {{"Airport", false, 0, 3, 0}, {"Cafe", false, 1, 2, 0}, {"Home", true, 0, 3, 1}};
    mounted.machine->profiles.insert(mounted.machine->profiles.begin(), {"Cafe", "cafe0000-0001", "802-11-wireless", true});
  }
  mounted.press(connect_key("Cafe"));
  ASSERT_TRUE(PaneHarness::passes_until(*mounted.pane, [&] {
    return mounted.pane->status_message() == "Connected to Cafe." && !mounted.pane->calls_in_flight();
  }));
  EXPECT_EQ(ssids_of(*mounted.pane), (std::vector<std::string>{"Home", "Cafe", "Airport"}));
  EXPECT_EQ(profile_names(*mounted.pane), (std::vector<std::string>{"Home", "Wired connection 1", "Cafe"}));

  mounted.press(std::string(kRefreshKey));
  EXPECT_EQ(ssids_of(*mounted.pane), (std::vector<std::string>{"Airport", "Cafe", "Home"}));
  EXPECT_EQ(profile_names(*mounted.pane), (std::vector<std::string>{"Cafe", "Home", "Wired connection 1"}));
}

TEST(NetworkWithoutAWifiAdapter, TheAdapterRemovedWhileThePageIsOpenIsSaidWithTheSwitchRestedAndComesBackWithIt) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", kLateNetwork);
  PaneHarness harness;
  NetworkPane pane = on_the_machine(harness);
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Connected to Home"); }, 20s));
  EXPECT_EQ(panes::testing::find_widget(pane, kNoWifiAdapterId), nullptr);
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());

  tell_stand_in(*client, "RemoveDevice", sdbus::ObjectPath(kWlan0));
  ASSERT_TRUE(loop.frames_until([&] { return panes::testing::find_widget(pane, kNoWifiAdapterId) != nullptr; }, 20s));
  EXPECT_TRUE(shows_text(pane, kNoWifiAdapter));
  EXPECT_FALSE(shows_text(pane, "Connected to Home"));
  EXPECT_EQ(panes::testing::find_widget(pane, connect_key("Home")), nullptr) << "no network listed";
  auto* wifi = switch_of(pane, "network.wifi");
  ASSERT_NE(wifi, nullptr);
  EXPECT_FALSE(wifi->is_enabled());
  EXPECT_FALSE(wifi->value()) << "the switch rests off";
  auto* hotspot = switch_of(pane, kHotspotKey);
  ASSERT_NE(hotspot, nullptr);
  EXPECT_FALSE(hotspot->is_enabled());
  auto* refresh = panes::testing::find_widget(pane, kRefreshKey);
  ASSERT_NE(refresh, nullptr);
  EXPECT_TRUE(refresh->is_enabled()) << "Refresh still reads the machine";

  // The request from outside gets the same answer, and the service's Wi-Fi is left alone.
  const std::string key = harness.hand_over(PaneOperation(NetworkOperation::SetWifiEnabled{true}));
  ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(key); }));
  EXPECT_EQ(harness.status(),
            OperationStatus(OperationStatus::Failed{key, "Could not change Wi-Fi power: no Wi-Fi adapter is present"}));

  // An adapter plugged in again brings the Wi-Fi card back by itself.
  tell_stand_in_for_path(*client, "AddWiFiDevice", std::string("mock_wlan0"), std::string("wlan0"), std::int32_t{30});
  ASSERT_TRUE(loop.frames_until(
      [&] {
        auto* back = switch_of(pane, "network.wifi");
        return panes::testing::find_widget(pane, kNoWifiAdapterId) == nullptr && back && back->is_enabled() &&
               back->value();
      },
      20s));
  EXPECT_TRUE(pane.wifi_enabled());
  EXPECT_TRUE(switch_of(pane, kHotspotKey)->is_enabled());
}

TEST(NetworkWithoutAWifiAdapter, APageOpenedWithoutOneSaysSoAndNoRequestChangesTheServicesWifi) {
  Mounted mounted([](FakeMachine& m) { m.radio.wifi_present = false; });
  const Shown page(*mounted.pane);
  EXPECT_TRUE(page.has(kNoWifiAdapter));
  EXPECT_FALSE(page.has("Connected to Home"));
  EXPECT_EQ(page.button(connect_key("Home")), "") << "no network listed";
  EXPECT_EQ(mounted.flag(kWifiEnabledKey), false);
  for (const char* id : {"network.wifi", kHotspotKey.data()}) {
    auto* control = switch_of(*page.root, id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_FALSE(control->is_enabled()) << id;
  }
  EXPECT_FALSE(panes::testing::find_widget(*page.root, kHotspotApplyKey)->is_enabled());
  EXPECT_TRUE(page.has("The hotspot needs a Wi-Fi adapter."));

  for (bool on : {true, false}) {
    const std::string key = mounted.harness.hand_over(PaneOperation(NetworkOperation::SetWifiEnabled{on}));
    ASSERT_TRUE(PaneHarness::passes_until(*mounted.pane, [&] { return !mounted.harness.status().is_running(key); }));
    EXPECT_EQ(mounted.harness.status(),
              OperationStatus(OperationStatus::Failed{key, "Could not change Wi-Fi power: no Wi-Fi adapter is present"}));
  }
  EXPECT_EQ(mounted.machine->count("set_wifi"), 0u);
  EXPECT_EQ(mounted.flag(kWifiEnabledKey), false);
}

}  // namespace
}  // namespace settings::panes::network::testing
