/*
 * Checks get_wired against the networkmanager template, building the objects by raw mock calls on
 * a client connection. With no devices, get_wired succeeds with no interface and not enabled. With
 * a Wi-Fi device and an Ethernet device that has a hand-made active connection and IPv4 config, it
 * reports the Ethernet name, the connection's Id and the first address. A device added with state
 * 20 is reported but has no connection, no address and is not enabled. With the bus up but no
 * service, the read fails as NotRunning with a full sentence.
 */
#include <gtest/gtest.h>

#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "os_actions/network.h"

namespace {

using namespace std::chrono_literals;
using orvo_dbus::Target;

// Only the bus name is mocked; the object paths below are those the template uses.
constexpr const char* kNm = "org.freedesktop.NetworkManager";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";

TEST(NetworkWired, ReadsTheWiredDeviceItsConnectionAndAddress) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNm, "--template", "networkmanager");
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());

  // Reading before any device exists is a success with an empty result, not an error.
  auto none = os_actions::network::get_wired();
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_FALSE(none->interface.has_value());
  EXPECT_FALSE(none->enabled);

  const Target main{kNm, "/org/freedesktop"};
  // The Wi-Fi device is there so get_wired has to pass over it to find the Ethernet one.
  auto wifi = client->call<std::string>(main, kMock, "AddWiFiDevice", 2s, std::string("mock_WiFi"),
                                        std::string("wlan0"), std::int32_t{100});
  ASSERT_TRUE(wifi.has_value()) << wifi.error().text();
  auto device = client->call<std::string>(main, kMock, "AddEthernetDevice", 2s, std::string("mock_Ethernet1"),
                                          std::string("enp3s0"), std::int32_t{100});
  ASSERT_TRUE(device.has_value()) << device.error().text();
  const std::string device_path = std::get<0>(*device);

  // Both objects are made by hand with AddObject below and linked from the device. The numbers in
  // these paths only need to be unique.
  const std::string active = "/org/freedesktop/NetworkManager/ActiveConnection/7";
  const std::string ip4 = "/org/freedesktop/NetworkManager/IP4Config/7";
  using Methods = std::vector<sdbus::Struct<std::string, std::string, std::string, std::string>>;
  // The active connection carries just an Id, which is what the test expects back as the
  // connection name.
  ASSERT_TRUE(client
                  ->call<>(main, kMock, "AddObject", 2s, active,
                           std::string("org.freedesktop.NetworkManager.Connection.Active"),
                           orvo_dbus::Properties{{"Id", sdbus::Variant(std::string("Office LAN"))}}, Methods{})
                  .has_value());
  // A list holding one address with its prefix; only the address text is checked, so the prefix is
  // never compared.
  std::vector<std::map<std::string, sdbus::Variant>> addresses{
      {{"address", sdbus::Variant(std::string("192.168.1.20"))}, {"prefix", sdbus::Variant(std::uint32_t{24})}}};
  ASSERT_TRUE(client
                  ->call<>(main, kMock, "AddObject", 2s, ip4, std::string("org.freedesktop.NetworkManager.IP4Config"),
                           orvo_dbus::Properties{{"AddressData", sdbus::Variant(addresses)}}, Methods{})
                  .has_value());
  const Target dev{kNm, device_path};
  // ActiveConnection is changed with an ordinary property write, pointing at the object made
  // above.
  ASSERT_TRUE(client->set_property(dev, "org.freedesktop.NetworkManager.Device", "ActiveConnection",
                                   sdbus::Variant(sdbus::ObjectPath(active)))
                  .has_value());
  // Ip4Config is added as a new property with AddProperty, pointing at the IPv4 config object made
  // above.
  ASSERT_TRUE(client
                  ->call<>(dev, kMock, "AddProperty", 2s, std::string("org.freedesktop.NetworkManager.Device"),
                           std::string("Ip4Config"), sdbus::Variant(sdbus::ObjectPath(ip4)))
                  .has_value());

  auto wired = os_actions::network::get_wired();
  ASSERT_TRUE(wired.has_value()) << wired.error();
  EXPECT_EQ(wired->interface, "enp3s0");
  EXPECT_EQ(wired->connection, "Office LAN");
  EXPECT_EQ(wired->ipv4, "192.168.1.20");
  // Enabled here comes from state 100 together with the linked active connection.
  EXPECT_TRUE(wired->enabled);
}

TEST(NetworkWired, UnpluggedDeviceIsPresentButNotEnabled) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNm, "--template", "networkmanager");
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());
  // State 20: unavailable (no cable).
  ASSERT_TRUE(client
                  ->call<std::string>(Target{kNm, "/org/freedesktop"}, kMock, "AddEthernetDevice", 2s,
                                      std::string("mock_Ethernet1"), std::string("eth0"), std::int32_t{20})
                  .has_value());
  // The device is found and named even though it has no link.
  auto wired = os_actions::network::get_wired();
  ASSERT_TRUE(wired.has_value()) << wired.error();
  EXPECT_EQ(wired->interface, "eth0");
  EXPECT_FALSE(wired->connection.has_value());
  EXPECT_FALSE(wired->ipv4.has_value());
  EXPECT_FALSE(wired->enabled);
}

TEST(NetworkWired, StoppedServiceGivesASentence) {
  // Only the bus is started, so nothing owns the service name.
  ORVO_STAND_IN_BUS(bus);
  auto wired = os_actions::network::get_wired();
  ASSERT_FALSE(wired.has_value());
  EXPECT_EQ(wired.error().kind, orvo_runtime::FailureKind::NotRunning);
  // The text names what was being read and why it failed.
  EXPECT_EQ(wired.error().text, "Could not read the wired connection: the network service is not running");
}

}  // namespace
