// A network or the wired link is connected only once the service has its link up; while it comes
// up it is connecting, and once it has failed or gone down it is neither.
#include <algorithm>

#include <gtest/gtest.h>

#include "network_stand_in.h"
#include "os_actions/network.h"

namespace {

using namespace os_actions::network;
using namespace os_actions_testing;

// Home gets this as its security value while Cafe gets 0, so the two access points differ in
// security as well as in strength.
constexpr std::uint32_t kLinkPsk = 0x100 | 0x8;

TEST(NetworkLinkState, ANetworkIsConnectedOnlyOnceItsLinkIsUp) {
  constexpr const char* kActive = "org.freedesktop.NetworkManager.Connection.Active";
  struct Case {
    const char* name;
    std::uint32_t device;  // the device's state
    std::uint32_t active;  // its active connection's state
    std::uint8_t in_use;
    bool connecting;
  };
  // Each row pairs a device state with an active-connection state. Only the "up" row expects
  // in_use 1, and the three rows still activating expect connecting, whatever the device state is.
  const Case cases[] = {
      {"preparing, activating", 40, 1, 0, true},   {"configuring, activating", 50, 1, 0, true},
      {"device up, still activating", 100, 1, 0, true}, {"up", 100, 2, 1, false},
      {"failed", 120, 4, 0, false},                {"device up, deactivating", 100, 3, 0, false},
      {"disconnected, deactivated", 30, 4, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ORVO_NM_STAND_IN(nm);
    const std::string wlan = nm.add_wifi_device();
    const std::string ap = nm.add_access_point(wlan, "ap_home", "Home", 80, kLinkPsk);
    nm.add_access_point(wlan, "ap_cafe", "Cafe", 90, 0);
    auto settings = profile_settings("Home", "40000000-0000-4000-8000-0000000000aa", "802-11-wireless");
    settings["802-11-wireless"]["ssid"] = sdbus::Variant(bytes("Home"));
    const std::string active = nm.activate({wlan}, nm.add_profile(settings), ap, "home");
    // Both states are overwritten after activate, so the state activate gave the connection at
    // first does not decide the outcome.
    nm.set(active, kActive, "State", sdbus::Variant(c.active));
    nm.set(wlan, kDevice, "State", sdbus::Variant(c.device));

    auto networks = list_wifi_networks();
    ASSERT_TRUE(networks.has_value()) << networks.error();
    const auto home = std::find_if(networks->begin(), networks->end(), [](const auto& n) { return n.ssid == "Home"; });
    ASSERT_NE(home, networks->end());
    EXPECT_EQ(home->in_use, c.in_use);
    EXPECT_EQ(home->connecting, c.connecting);
    // Cafe is stronger (90 against 80), so Cafe should lead the list; the test expects Home first
    // only when it is in use or connecting.
    EXPECT_EQ(networks->front().ssid, c.in_use || c.connecting ? "Home" : "Cafe");

    // The wired link reads the same states.
    const std::string eth = nm.add_ethernet_device("enp3s0", 30);
    // The wired activation passes "/" where the Wi-Fi activation passed its access point.
    const std::string wired = nm.activate({eth}, nm.add_profile(profile_settings("Office LAN", "e7000000-0000-4000-8000-0000000000bb", "802-3-ethernet")), "/", "office");
    nm.set(wired, kActive, "State", sdbus::Variant(c.active));
    nm.set(eth, kDevice, "State", sdbus::Variant(c.device));
    auto link = get_wired();
    ASSERT_TRUE(link.has_value()) << link.error();
    EXPECT_EQ(link->connection, "Office LAN");
    // "Up" for the wired link means enabled and not connecting. In the "up" row in_use is 1, so
    // both must hold there; in every other row that pair must not hold.
    EXPECT_EQ(link->enabled && !link->connecting, c.in_use == 1);
    EXPECT_EQ(link->connecting, c.connecting);
  }
}

}  // namespace
