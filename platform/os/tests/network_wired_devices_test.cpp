// The wired device a page shows is read and switched by its name while the service would choose
// another; a device that went is refused by name. The radio state says whether a Wi-Fi device is
// there.
#include <gtest/gtest.h>

#include "network_stand_in.h"
#include "os_actions/network.h"

namespace {

using namespace os_actions::network;
using namespace os_actions_testing;

// This is the Python body of the mock Disconnect method. It sets the device's State to 30 and
// clears ActiveConnection to "/", so a disconnected device reads back without a link.
constexpr const char* kDisconnect =
    "self.Set('org.freedesktop.NetworkManager.Device', 'State', dbus.UInt32(30)); "
    "self.Set('org.freedesktop.NetworkManager.Device', 'ActiveConnection', dbus.ObjectPath('/'))";

// Folds a failure into the same optional as an interface name. One EXPECT_EQ then both checks the
// name and shows the error text on a mismatch.
std::optional<std::string> interface_of(const std::expected<WiredState, orvo_runtime::Failure>& state) {
  if (!state) return "error: " + state.error().text;
  return state->interface;
}

TEST(NetworkNamedWiredDevice, IsReadAndSwitchedByItsNameWhileTheServiceWouldChooseAnother) {
  ORVO_NM_STAND_IN(nm);
  // eth0 is idle and can be brought up from a saved profile. eth1 already has an active
  // connection, which makes it the service's choice.
  const std::string eth0 = nm.add_ethernet_device("eth0", 30);
  const std::string eth1 = nm.add_ethernet_device("eth1", 100);
  nm.set(eth1, kDevice, "ActiveConnection", sdbus::Variant(sdbus::ObjectPath("/org/freedesktop/NetworkManager/ActiveConnection/lab")));
  const std::string profile =
      nm.add_profile(profile_settings("Office LAN", "e7000000-0000-4000-8000-0000000000e0", "802-3-ethernet"));
  // Listing the profile as available on eth0 gives set_wired_device("eth0", true) a profile to
  // bring the device up with.
  nm.set(eth0, kDevice, "AvailableConnections", sdbus::Variant(std::vector<sdbus::ObjectPath>{sdbus::ObjectPath(profile)}));
  // Both devices get the method, so the per-device call counts below show which one was
  // disconnected.
  for (const std::string& device : {eth0, eth1}) nm.add_method(device, kDevice, "Disconnect", "", "", kDisconnect);

  EXPECT_EQ(interface_of(get_wired()), "eth1") << "the service's choice: the activated one";
  EXPECT_EQ(interface_of(get_wired_device("eth0")), "eth0");
  // Reading by a name that is not there falls back to the service's choice instead of failing.
  EXPECT_EQ(interface_of(get_wired_device("eth9")), "eth1") << "a device that went: the service's choice";

  ASSERT_TRUE(set_wired_device("eth0", true).has_value());
  auto up = get_wired_device("eth0");
  ASSERT_TRUE(up.has_value()) << up.error();
  EXPECT_TRUE(up->enabled);
  EXPECT_EQ(up->connection, "Office LAN");

  // Disconnecting goes through the device's Disconnect method, which the mock records.
  ASSERT_TRUE(set_wired_device("eth1", false).has_value());
  EXPECT_EQ(nm.calls(eth1, "Disconnect").size(), 1u);
  EXPECT_EQ(nm.calls(eth0, "Disconnect").size(), 0u);
  // Disconnecting eth1 leaves eth0, brought up above, enabled.
  EXPECT_TRUE(get_wired_device("eth0")->enabled);

  // Switching, unlike reading, refuses a name that is not there.
  EXPECT_EQ(set_wired_device("eth9", true).error(), "the wired device \u201Ceth9\u201D is no longer present");
}

TEST(NetworkNamedWiredDevice, TheRadioStateSaysWhetherAWifiDeviceIsThere) {
  ORVO_NM_STAND_IN(nm);
  (void)nm.add_ethernet_device("eth0", 100);
  auto without = get_radio_state();
  ASSERT_TRUE(without.has_value()) << without.error();
  EXPECT_EQ(without->wifi_present, false);
  // wifi_present comes from the devices, not from the Wi-Fi switch, which reads on with none.
  EXPECT_EQ(without->wifi, true) << "the service's Wi-Fi switch is on without any device";
  (void)nm.add_wifi_device();
  auto with = get_radio_state();
  ASSERT_TRUE(with.has_value()) << with.error();
  EXPECT_EQ(with->wifi_present, true);
}

}  // namespace
