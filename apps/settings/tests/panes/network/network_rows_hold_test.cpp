// A network, saved profile, VPN connection or wired device that goes while the page is open leaves
// every other row where it is: its own row stays, says it is no longer available and rests until the
// person's Refresh, so a click or a key meant for one network never acts on another. A wired device
// that arrives is shown beside the card's own, with a switch that acts on it.
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "live_network.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/event.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace {

using panes::testing::PaneInALoop;
using panes::testing::shows_text;

constexpr const char* kSettings = "/org/freedesktop/NetworkManager/Settings";
constexpr const char* kSettingsInterface = "org.freedesktop.NetworkManager.Settings";
constexpr const char* kProfileInterface = "org.freedesktop.NetworkManager.Settings.Connection";
constexpr std::uint32_t kPageHeight = 2800;

orvo_ui::Widget* widget_of(NetworkPane& pane, std::string_view id) { return panes::testing::find_widget(pane, id); }

// The page as the service lists it now: the person's own Refresh.
void refresh_by_hand(PaneInALoop& loop, NetworkPane& pane) {
  loop.click(*widget_of(pane, kRefreshKey));
  // Its read is out once the click is taken; a sentence of an earlier Refresh may still show.
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Network list refreshed.") && !pane.calls_in_flight(); },
                                20s));
}

// Something else changes on the machine that makes the page read it again by itself: a wired
// device arrives.
void a_device_arrives(orvo_dbus::Connection& client, NetworkPane& pane, PaneInALoop& loop, const std::string& name) {
  (void)tell_stand_in_for_path(client, "AddEthernetDevice", "mock_" + name, name, std::int32_t{30});
  ASSERT_TRUE(loop.frames_until([&] { return pane.wired().interface == name; }, 20s));
  ASSERT_TRUE(loop.frames_until([&] { return !pane.calls_in_flight(); }, 20s));
}

// Home (the machine's network), then by signal CafeFree, Neighbour WPA and Zed Open, an open network
// nobody chose; the template's Cafe last.
struct Neighbourhood {
  Neighbourhood() {
    client.emplace(std::move(*orvo_dbus::Connection::open(orvo_dbus::Bus::System)));
    cafe_free = add("ap_cafefree", "CafeFree", "00:11:22:33:44:01", 75, 0);
    (void)add("ap_neighbour", "Neighbour WPA", "00:11:22:33:44:02", 70, 0x100);
    (void)add("ap_zed", "Zed Open", "00:11:22:33:44:03", 65, 0);
  }
  std::string add(const std::string& name, const std::string& ssid, const std::string& mac, std::uint8_t strength,
                  std::uint32_t security) {
    return tell_stand_in_for_path(*client, "AddAccessPoint", std::string(kWlan0), name, ssid, mac, std::uint32_t{2},
                                  std::uint32_t{2437}, std::uint32_t{54000}, strength, security);
  }
  // CafeFree goes out of range.
  void cafe_free_goes() { tell_stand_in(*client, "RemoveAccessPoint", std::string(kWlan0), cafe_free); }

  std::optional<orvo_dbus::Connection> client;
  std::string cafe_free;
};

TEST(NetworkRowsHold, ANetworkThatGoesAboveTheRowUnderAStillPointerLeavesItThereAndSaysSoUntilRefresh) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", kLateNetwork);
  PaneHarness harness;
  NetworkPane pane = on_the_machine(harness);
  PaneInALoop loop(pane, 1280, kPageHeight);
  ASSERT_TRUE(loop.frames_until([&] { return ssids_of(pane) == std::vector<std::string>{"Home", "Cafe"}; }, 20s));
  Neighbourhood around;
  refresh_by_hand(loop, pane);
  const std::vector<std::string> shown{"Home", "CafeFree", "Neighbour WPA", "Zed Open", "Cafe"};
  ASSERT_EQ(ssids_of(pane), shown);

  // The pointer rests on Neighbour WPA's Connect; CafeFree, above it, goes out of range and the
  // page reads the machine again.
  const orvo_ui::Rect aimed = widget_of(pane, connect_key("Neighbour WPA"))->get_rect();
  loop.point_at(aimed.center());
  around.cafe_free_goes();
  a_device_arrives(*around.client, pane, loop, "eth0");
  ASSERT_TRUE(pane.network_gone("CafeFree"));
  EXPECT_EQ(ssids_of(pane), shown) << "every row stays where it was";
  EXPECT_EQ(widget_of(pane, connect_key("Neighbour WPA"))->get_rect(), aimed);
  EXPECT_TRUE(shows_text(pane, "CafeFree is no longer available."));
  auto* gone_connect = widget_of(pane, connect_key("CafeFree"));
  ASSERT_NE(gone_connect, nullptr);
  EXPECT_FALSE(gone_connect->is_enabled()) << "the gone network's Connect rests";

  // The click where the pointer rests acts on Neighbour WPA: it asks for its password, and joins it.
  auto* under_pointer = button_at(pane, aimed.center());
  ASSERT_NE(under_pointer, nullptr);
  EXPECT_EQ(under_pointer->widget_id(), connect_key("Neighbour WPA"));
  loop.click(*under_pointer);
  ASSERT_TRUE(loop.frames_until([&] { return pane.expanded_network() == "Neighbour WPA"; }, 20s))
      << pane.status_message().value_or("");
  EXPECT_FALSE(joining(pane, "Zed Open"));
  EXPECT_TRUE(shows_text(pane, "Connected to Home")) << "the machine stays on its network";
  auto* password = widget_of(pane, "settings.network.password.Neighbour WPA");
  ASSERT_NE(password, nullptr);
  loop.click(*password);
  loop.type("correct horse");
  loop.click(*widget_of(pane, join_key("Neighbour WPA")));
  ASSERT_TRUE(loop.frames_until([&] { return pane.status_message() == "Connected to Neighbour WPA."; }, 20s))
      << pane.status_message().value_or("");
  ASSERT_TRUE(loop.frames_until([&] { return !pane.calls_in_flight(); }, 20s));
  EXPECT_FALSE(joining(pane, "Zed Open"));
  EXPECT_TRUE(pane.network_gone("CafeFree")) << "the look after the join keeps the gone row too";
  EXPECT_EQ(ssids_of(pane), shown);

  // The person's Refresh takes the service's order: the gone row leaves.
  refresh_by_hand(loop, pane);
  EXPECT_EQ(widget_of(pane, connect_key("CafeFree")), nullptr);
  EXPECT_FALSE(shows_text(pane, "CafeFree is no longer available."));
  EXPECT_FALSE(pane.network_gone("CafeFree"));
}

TEST(NetworkRowsHold, TheFocusOnANetworkThatGoesPassesToNoOtherNetworksActionAndKeysOnItJoinNothing) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", kLateNetwork);
  PaneHarness harness;
  NetworkPane pane = on_the_machine(harness);
  PaneInALoop loop(pane, 1280, kPageHeight);
  ASSERT_TRUE(loop.frames_until([&] { return ssids_of(pane) == std::vector<std::string>{"Home", "Cafe"}; }, 20s));
  Neighbourhood around;
  refresh_by_hand(loop, pane);

  // Tab to CafeFree's Connect.
  for (int stops = 0; stops < 60 && !widget_of(pane, connect_key("CafeFree"))->has_focus(); ++stops) {
    loop.press(orvo_ui::NamedKey::Tab);
  }
  ASSERT_TRUE(widget_of(pane, connect_key("CafeFree"))->has_focus());

  around.cafe_free_goes();
  a_device_arrives(*around.client, pane, loop, "eth0");
  ASSERT_TRUE(pane.network_gone("CafeFree"));
  loop.frame();
  for (const auto& network : pane.wifi_networks()) {
    if (network.ssid == "CafeFree") continue;
    EXPECT_FALSE(widget_of(pane, connect_key(network.ssid))->has_focus()) << network.ssid;
  }
  auto* rested = widget_of(pane, connect_key("CafeFree"));
  EXPECT_TRUE(rested->has_focus()) << "the focus stays on the control the person chose, rested";
  EXPECT_FALSE(rested->is_enabled());

  // Space and Enter, where the focus is, join nothing and open nothing.
  loop.press(orvo_ui::NamedKey::Space);
  loop.press(orvo_ui::NamedKey::Enter);
  loop.frame();
  EXPECT_TRUE(pane.joins_in_flight().empty());
  EXPECT_EQ(pane.expanded_network(), std::nullopt);
  EXPECT_TRUE(shows_text(pane, "Connected to Home"));
}

// A saved profile or VPN connection, the same; the stand-in's settings service is told directly.
std::string add_profile(orvo_dbus::Connection& client, const std::string& id, const std::string& type) {
  std::map<std::string, std::map<std::string, sdbus::Variant>> settings{
      {"connection", {{"id", sdbus::Variant(id)}, {"type", sdbus::Variant(type)}, {"uuid", sdbus::Variant(id + "-uuid")}}}};
  auto added = client.call<sdbus::ObjectPath>({kNetworkManagerName, kSettings}, kSettingsInterface, "AddConnection", 2s,
                                               settings);
  EXPECT_TRUE(added.has_value()) << added.error().text();
  return added ? std::string(std::get<0>(*added)) : std::string();
}

TEST(NetworkRowsHold, ASavedProfileAndAVpnConnectionRemovedElsewhereKeepTheirPlacesRestedAndTheRowsBelowStay) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", kLateNetwork);
  PaneHarness harness;
  NetworkPane pane = on_the_machine(harness);
  PaneInALoop loop(pane, 1280, kPageHeight);
  ASSERT_TRUE(loop.frames_until([&] { return ssids_of(pane) == std::vector<std::string>{"Home", "Cafe"}; }, 20s));
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());
  const std::string office = add_profile(*client, "Office", "802-11-wireless");
  (void)add_profile(*client, "Library", "802-11-wireless");
  const std::string work = add_profile(*client, "Work VPN", "vpn");
  (void)add_profile(*client, "Lab VPN", "vpn");
  refresh_by_hand(loop, pane);
  ASSERT_NE(widget_of(pane, forget_key("Library-uuid")), nullptr);
  ASSERT_NE(widget_of(pane, vpn_key("Lab VPN")), nullptr);
  const orvo_ui::Rect library = widget_of(pane, forget_key("Library-uuid"))->get_rect();
  const orvo_ui::Rect lab = widget_of(pane, vpn_key("Lab VPN"))->get_rect();

  // Another program removes Office and Work VPN, above them; the page reads the machine again.
  for (const std::string& path : {office, work}) {
    auto deleted = client->call<>({kNetworkManagerName, path}, kProfileInterface, "Delete", 2s);
    ASSERT_TRUE(deleted.has_value()) << deleted.error().text();
  }
  // A Wi-Fi device arriving, which shows nothing new above them, makes the page read it again.
  (void)tell_stand_in_for_path(*client, "AddWiFiDevice", std::string("mock_wlan1"), std::string("wlan1"), std::int32_t{30});
  ASSERT_TRUE(loop.frames_until([&] { return pane.profile_gone("Office-uuid") && !pane.calls_in_flight(); }, 20s));
  EXPECT_EQ(widget_of(pane, forget_key("Library-uuid"))->get_rect(), library);
  EXPECT_EQ(widget_of(pane, vpn_key("Lab VPN"))->get_rect(), lab);
  EXPECT_TRUE(shows_text(pane, "Office is no longer available."));
  EXPECT_TRUE(shows_text(pane, "Work VPN is no longer available."));
  for (const std::string& id : {forget_key("Office-uuid"), autoconnect_key("Office-uuid"), vpn_key("Work VPN"),
                                vpn_tool_key("Work VPN")}) {
    auto* control = widget_of(pane, id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_FALSE(control->is_enabled()) << id;
  }
  EXPECT_TRUE(widget_of(pane, forget_key("Library-uuid"))->is_enabled());

  // A Refresh another program asks for keeps them where they are, rested.
  const std::string key = harness.hand_over(panes::PaneOperation(actions::NetworkOperation::Refresh{}));
  ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(key); }, 20s));
  EXPECT_EQ(harness.status(), panes::OperationStatus(panes::OperationStatus::Succeeded{key, "Network list refreshed."}));
  ASSERT_NE(widget_of(pane, forget_key("Office-uuid")), nullptr);
  EXPECT_FALSE(widget_of(pane, forget_key("Office-uuid"))->is_enabled());
  EXPECT_EQ(widget_of(pane, forget_key("Library-uuid"))->get_rect(), library);

  // The person's own Refresh: the gone rows leave.
  refresh_by_hand(loop, pane);
  EXPECT_EQ(widget_of(pane, forget_key("Office-uuid")), nullptr);
  EXPECT_EQ(widget_of(pane, vpn_key("Work VPN")), nullptr);
}

TEST(NetworkWiredDevices, AConnectedDeviceThatArrivesIsShownWithASwitchThatActsOnIt) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", kLateNetwork);
  PaneHarness harness;
  NetworkPane pane = on_the_machine(harness);
  PaneInALoop loop(pane, 1280, kPageHeight);
  ASSERT_TRUE(loop.frames_until([&] { return ssids_of(pane) == std::vector<std::string>{"Home", "Cafe"}; }, 20s));
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());
  a_device_arrives(*client, pane, loop, "eth0");
  ASSERT_EQ(pane.wired().interface, "eth0");
  EXPECT_TRUE(shows_text(pane, "Plug in an Ethernet cable to use a wired connection."));

  // eth1 arrives connected; it disconnects as the service does when asked.
  const std::string eth1 =
      tell_stand_in_for_path(*client, "AddEthernetDevice", std::string("mock_eth1"), std::string("eth1"), std::int32_t{100});
  tell_stand_in(*client, "SetDeviceActive", eth1, std::string("/org/freedesktop/NetworkManager/ActiveConnection/lan"));
  const std::string disconnect = std::string("self.Set('") + kDevice + "', 'ActiveConnection', dbus.ObjectPath('/'))\n" +
                                 "self.Set('" + kDevice + "', 'State', dbus.UInt32(30))";
  auto added = client->call<>({kNetworkManagerName, eth1}, kMock, "AddMethod", 2s, std::string(kDevice),
                              std::string("Disconnect"), std::string(""), std::string(""), disconnect);
  ASSERT_TRUE(added.has_value()) << added.error().text();
  ASSERT_TRUE(loop.frames_until([&] { return widget_of(pane, wired_device_key("eth1")) != nullptr; }, 20s));
  ASSERT_TRUE(loop.frames_until([&] { return !pane.calls_in_flight(); }, 20s));
  auto* own = dynamic_cast<orvo_ui::Toggle*>(widget_of(pane, "network.wired"));
  auto* switch_of_eth1 = dynamic_cast<orvo_ui::Toggle*>(widget_of(pane, wired_device_key("eth1")));
  ASSERT_NE(own, nullptr);
  ASSERT_NE(switch_of_eth1, nullptr);
  EXPECT_TRUE(shows_text(pane, "eth1"));
  EXPECT_TRUE(shows_text(pane, "Connected"));
  EXPECT_TRUE(switch_of_eth1->value());
  EXPECT_TRUE(switch_of_eth1->is_enabled());
  EXPECT_EQ(pane.wired().interface, "eth0") << "the card's own switch still names eth0";
  EXPECT_FALSE(own->value());

  // Its switch disconnects eth1, and only it.
  loop.click(*switch_of_eth1);
  ASSERT_TRUE(loop.frames_until([&] { return pane.status_message() == "Wired networking disabled on eth1."; }, 20s))
      << pane.status_message().value_or("");
  auto state = client->property({kNetworkManagerName, eth1}, kDevice, "State");
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->get<std::uint32_t>(), 30u);
  EXPECT_FALSE(dynamic_cast<orvo_ui::Toggle*>(widget_of(pane, wired_device_key("eth1")))->value());
  EXPECT_EQ(pane.wired().interface, "eth0");

  // Unplugged, it keeps its place, saying so, its switch rested.
  tell_stand_in(*client, "RemoveDevice", sdbus::ObjectPath(eth1));
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "eth1 is no longer available."); }, 20s));
  auto* rested = widget_of(pane, wired_device_key("eth1"));
  ASSERT_NE(rested, nullptr);
  EXPECT_FALSE(rested->is_enabled());
}

}  // namespace
}  // namespace settings::panes::network::testing
