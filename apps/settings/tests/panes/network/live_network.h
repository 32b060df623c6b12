#pragma once
// The network service's stand-in as the live tests drive it: joins the service holds while
// activating, and the page read back as it shows itself.
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "orvo_dbus/connection.h"
#include "orvo_ui/widgets/button.h"
#include "panes/network/network_pane.h"

namespace settings::panes::network::testing {

using namespace std::chrono_literals;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::texts_of;

inline constexpr const char* kNetworkManagerName = "org.freedesktop.NetworkManager";
inline constexpr const char* kMock = "org.freedesktop.DBus.Mock";
inline constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";
inline constexpr const char* kActive = "org.freedesktop.NetworkManager.Connection.Active";
inline constexpr const char* kHeld = "/org/freedesktop/NetworkManager/ActiveConnection/held";
// The stand-in that exports Wi-Fi device wlan0, on "Home" with "Cafe" in range, a moment after it
// claims its name.
inline const std::string kLateNetwork =
    std::string(ORVO_SOURCE_DIR) + "/apps/settings/tests/panes/network/fixtures/late_network.py";
inline constexpr const char* kWlan0 = "/org/freedesktop/NetworkManager/Devices/mock_wlan0";

// The page on the machine's own services, as the pane table mounts it.
inline NetworkPane on_the_machine(PaneHarness& harness) {
  return NetworkPane(real_network_services())
      .with_pane_operation(harness.operation_cell())
      .with_operation_status(harness.status_cell());
}

inline std::vector<std::string> ssids_of(const NetworkPane& pane) {
  std::vector<std::string> ssids;
  for (const auto& network : pane.wifi_networks()) ssids.push_back(network.ssid);
  return ssids;
}

inline bool joining(const NetworkPane& pane, std::string_view ssid) {
  const auto& joins = pane.joins_in_flight();
  return std::find(joins.begin(), joins.end(), ssid) != joins.end();
}

// The page as it shows itself now: its texts and its buttons' labels.
struct Shown {
  explicit Shown(NetworkPane& pane) : root(pane.content()), texts(texts_of(*root)) {}
  bool has(std::string_view text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
  bool mentions(std::string_view part) const {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != t.npos; });
  }
  std::string button(std::string_view id) const {
    auto* found = dynamic_cast<orvo_ui::Button*>(find_widget(*root, id));
    return found ? found->label() : "";
  }
  std::unique_ptr<orvo_ui::Widget> root;
  std::vector<std::string> texts;
};

// The network service's stand-in with one Wi-Fi device and an open network, whose joins stay
// "activating" (the device configuring) until the test ends them.
struct HeldJoins {
  HeldJoins() {
    client.emplace(std::move(*orvo_dbus::Connection::open(orvo_dbus::Bus::System)));
    device = call("AddWiFiDevice", std::string("mock_wlan0"), std::string("wlan0"), std::int32_t{30});
    call("AddAccessPoint", device, std::string("ap_cafe"), std::string("Cafe"), std::string("00:11:22:33:44:55"),
         std::uint32_t{2}, std::uint32_t{2437}, std::uint32_t{54000}, std::uint8_t{70}, std::uint32_t{0});
    const std::string code =
        std::string("self.AddObject('") + kHeld + "', '" + kActive +
        "', {'State': dbus.UInt32(1), 'Id': 'Cafe', 'SpecificObject': args[2], "
        "'Devices': dbus.Array([args[1]], signature='o')}, [])\n"
        "d = get_object(args[1])\n"
        "d.Set('" + kDevice + "', 'State', dbus.UInt32(50))\n"
        "d.Set('" + kDevice + "', 'ActiveConnection', dbus.ObjectPath('" + kHeld + "'))\n"
        "ret = (dbus.ObjectPath('/'), dbus.ObjectPath('" + kHeld + "'))";
    auto added = client->call<>({kNetworkManagerName, "/org/freedesktop/NetworkManager"}, kMock, "AddMethod", 2s, std::string(kNetworkManagerName),
                                std::string("AddAndActivateConnection"), std::string("a{sa{sv}}oo"), std::string("oo"), code);
    EXPECT_TRUE(added.has_value()) << added.error().text();
  }
  // Whether the service holds a join now.
  bool holding() {
    auto state = client->property({kNetworkManagerName, device}, kDevice, "State");
    return state && state->get<std::uint32_t>() == 50;
  }
  // The held join goes down: the connection deactivated, the device failed.
  void fail() {
    EXPECT_TRUE(client->set_property({kNetworkManagerName, kHeld}, kActive, "State", sdbus::Variant(std::uint32_t{4})).has_value());
    EXPECT_TRUE(client->set_property({kNetworkManagerName, device}, kDevice, "StateReason",
                                     sdbus::Variant(sdbus::Struct<std::uint32_t, std::uint32_t>(120u, 53u)))
                    .has_value());
    EXPECT_TRUE(client->set_property({kNetworkManagerName, device}, kDevice, "State", sdbus::Variant(std::uint32_t{120})).has_value());
  }
  template <typename... In>
  std::string call(const std::string& method, const In&... in) {
    auto reply = client->call<std::string>({kNetworkManagerName, "/org/freedesktop"}, kMock, method, 2s, in...);
    EXPECT_TRUE(reply.has_value()) << method << ": " << reply.error().text();
    return reply ? std::get<0>(*reply) : std::string();
  }

  std::optional<orvo_dbus::Connection> client;
  std::string device;
};

// The button drawn at `at`: where a click there lands.
inline orvo_ui::Widget* button_at(orvo_ui::Widget& root, orvo_ui::Point at) {
  for (orvo_ui::Widget* child : root.children_mut()) {
    if (auto* found = button_at(*child, at)) return found;
  }
  if (dynamic_cast<orvo_ui::Button*>(&root) && root.get_rect().contains(at)) return &root;
  return nullptr;
}

// A Mock method of the stand-in with no result (RemoveDevice, RemoveAccessPoint), and one that
// answers the new object's path (AddEthernetDevice, AddAccessPoint, …).
template <typename... In>
void tell_stand_in(orvo_dbus::Connection& client, const std::string& method, const In&... in) {
  auto reply = client.call<>({kNetworkManagerName, "/org/freedesktop"}, kMock, method, 2s, in...);
  ASSERT_TRUE(reply.has_value()) << method << ": " << reply.error().text();
}
template <typename... In>
std::string tell_stand_in_for_path(orvo_dbus::Connection& client, const std::string& method, const In&... in) {
  auto reply = client.call<std::string>({kNetworkManagerName, "/org/freedesktop"}, kMock, method, 2s, in...);
  EXPECT_TRUE(reply.has_value()) << method << ": " << reply.error().text();
  return reply ? std::get<0>(*reply) : std::string();
}

// Passes until `done` holds, for at most `limit`.
inline void pass_within(NetworkPane& pane, const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  PaneHarness::pass(pane);
  while (!done() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(2ms);
    PaneHarness::pass(pane);
  }
}

}  // namespace settings::panes::network::testing
