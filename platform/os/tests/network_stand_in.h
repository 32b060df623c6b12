/*
 * Drives python3-dbusmock's networkmanager template on the test's private system bus, through one
 * client connection, so tests can build Wi-Fi and Ethernet devices, access points, saved profiles
 * and active connections. Tests can then change the properties of those objects, add properties
 * and scripted methods, and read back recorded calls. The ORVO_NM_STAND_IN macro starts the bus
 * and the template, opens the client and hands it to NmStandIn, so no helper can run before the
 * service exists. Helpers that return a path or value record a failure with EXPECT and return an
 * empty result. Helpers that return nothing stop with ASSERT. Every call waits at most two
 * seconds.
 */
#pragma once
// The network service's stand-in for tests: python3-dbusmock's networkmanager template on a private
// bus, with helpers for the objects the template does not make itself.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbus_mock.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"

namespace os_actions_testing {

using namespace std::chrono_literals;

inline constexpr const char* kNm = "org.freedesktop.NetworkManager";
inline constexpr const char* kNmManager = "/org/freedesktop/NetworkManager";
inline constexpr const char* kNmSettings = "/org/freedesktop/NetworkManager/Settings";
inline constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";

using Settings = std::map<std::string, orvo_dbus::Properties>;
using Methods = std::vector<sdbus::Struct<std::string, std::string, std::string, std::string>>;
using Calls = std::vector<sdbus::Struct<std::uint64_t, std::vector<sdbus::Variant>>>;

// Talks to the stand-in the way a test sets it up; every failure fails the test.
class NmStandIn {
 public:
  explicit NmStandIn(orvo_dbus::Connection client) : client_(std::move(client)) {}

  orvo_dbus::Connection& client() { return client_; }

  std::string add_wifi_device(const std::string& name = "wlan0") {
    // The mock object name is the interface name with "mock_" in front, so two devices need
    // distinct names. Every Wi-Fi device starts with the state argument 100; tests overwrite it
    // with set when they need another.
    return call_string({kNm, "/org/freedesktop"}, "AddWiFiDevice", "mock_" + name, name, std::int32_t{100});
  }
  std::string add_ethernet_device(const std::string& name, std::int32_t state) {
    return call_string({kNm, "/org/freedesktop"}, "AddEthernetDevice", "mock_" + name, name, state);
  }
  // `security` sets both the WPA and RSN flags; non-zero also sets the privacy flag.
  std::string add_access_point(const std::string& device, const std::string& name, const std::string& ssid,
                               std::uint8_t strength, std::uint32_t security) {
    // Every access point gets the same hardware address and the same fixed radio values. Tests
    // tell access points apart only by name, ssid, strength and security.
    return call_string({kNm, "/org/freedesktop"}, "AddAccessPoint", device, name, ssid,
                       std::string("00:11:22:33:44:55"), std::uint32_t{2}, std::uint32_t{2437}, std::uint32_t{54000},
                       strength, security);
  }
  std::string add_profile(const Settings& settings) {
    // Goes through the template's Settings interface rather than the mock interface, so the
    // profile is stored as saved settings and the new profile's object path comes back.
    auto reply = client_.call<sdbus::ObjectPath>({kNm, kNmSettings}, "org.freedesktop.NetworkManager.Settings",
                                                 "AddConnection", 2s, settings);
    EXPECT_TRUE(reply.has_value()) << reply.error().text();
    // Returns an empty path on failure; the EXPECT above has already marked the test failed.
    return reply ? std::string(std::get<0>(*reply)) : std::string();
  }
  // Marks `profile` active on `devices` with `specific_object`; returns the active connection's path.
  std::string activate(const std::vector<std::string>& devices, const std::string& profile,
                       const std::string& specific_object, const std::string& name) {
    // Devices, profile and specific_object are object paths passed as strings. Callers set the
    // resulting connection's State afterwards when a test needs a particular one.
    return call_string({kNm, "/org/freedesktop"}, "AddActiveConnection", devices, profile, specific_object, name,
                       std::uint32_t{2});
  }
  void add_object(const std::string& path, const std::string& interface, const orvo_dbus::Properties& properties) {
    // The object is created with no methods; add_method can give it some later.
    auto reply = client_.call<>({kNm, "/org/freedesktop"}, kMock, "AddObject", 2s, path, interface, properties, Methods{});
    // An ASSERT inside a helper returns only from the helper, so the calling test carries on after
    // a failure here.
    ASSERT_TRUE(reply.has_value()) << reply.error().text();
  }
  void add_property(const std::string& path, const std::string& interface, const std::string& name,
                    const sdbus::Variant& value) {
    // Creates a property the object does not have yet, where set changes one it already has.
    auto reply = client_.call<>({kNm, path}, kMock, "AddProperty", 2s, interface, name, value);
    ASSERT_TRUE(reply.has_value()) << reply.error().text();
  }
  void set(const std::string& path, const std::string& interface, const std::string& name, const sdbus::Variant& value) {
    auto reply = client_.set_property({kNm, path}, interface, name, value);
    ASSERT_TRUE(reply.has_value()) << reply.error().text();
  }
  void add_method(const std::string& path, const std::string& interface, const std::string& name,
                  const std::string& in, const std::string& out, const std::string& code) {
    // The code argument is Python that the mock runs when the method is called, as with
    // kDisconnect in the wired-device tests.
    auto reply = client_.call<>({kNm, path}, kMock, "AddMethod", 2s, interface, name, in, out, code);
    ASSERT_TRUE(reply.has_value()) << reply.error().text();
  }
  Calls calls(const std::string& path, const std::string& method) {
    // Each recorded call to the named method on the path comes back as a timestamp and its
    // arguments. Tests count these to see whether the code under test made the call.
    auto reply = client_.call<Calls>({kNm, path}, kMock, "GetMethodCalls", 2s, method);
    EXPECT_TRUE(reply.has_value()) << reply.error().text();
    return reply ? std::get<0>(*reply) : Calls{};
  }
  Settings settings_of(const std::string& profile) {
    // Reads a saved profile back in the same nested form that add_profile takes.
    auto reply = client_.call<Settings>({kNm, profile}, "org.freedesktop.NetworkManager.Settings.Connection",
                                        "GetSettings", 2s);
    EXPECT_TRUE(reply.has_value()) << reply.error().text();
    return reply ? std::get<0>(*reply) : Settings{};
  }

 private:
  template <typename... In>
  std::string call_string(const orvo_dbus::Target& target, const std::string& method, const In&... in) {
    // Every mock helper shares this call shape: the mock interface, a two-second timeout and a
    // single string reply, which is the new object's path.
    auto reply = client_.call<std::string>(target, kMock, method, 2s, in...);
    EXPECT_TRUE(reply.has_value()) << method << ": " << reply.error().text();
    return reply ? std::get<0>(*reply) : std::string();
  }

  // Moved in from the macro; tests reach it through client() for calls the helpers do not cover.
  orvo_dbus::Connection client_;
};

// Copies the characters byte for byte, for settings that take the SSID as a byte array rather than
// a string.
inline std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A saved profile's settings with the fields every profile has.
inline Settings profile_settings(const std::string& id, const std::string& uuid, const std::string& type) {
  // Each operator[] creates the "connection" section on first use, so callers can add further
  // sections to the result the same way.
  Settings settings;
  settings["connection"]["id"] = sdbus::Variant(id);
  settings["connection"]["uuid"] = sdbus::Variant(uuid);
  settings["connection"]["type"] = sdbus::Variant(type);
  return settings;
}

}  // namespace os_actions_testing

// Starts the bus and the network service's stand-in into `nm` (an NmStandIn), or skips the test.
#define ORVO_NM_STAND_IN(nm)                                                         \
  ORVO_STAND_IN_BUS(nm##_bus);                                                       \
  ORVO_STAND_IN_MOCK(nm##_bus, ::os_actions_testing::kNm, "--template", "networkmanager"); \
  auto nm##_client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);           \
  ASSERT_TRUE(nm##_client.has_value());                                              \
  ::os_actions_testing::NmStandIn nm(std::move(*nm##_client))
