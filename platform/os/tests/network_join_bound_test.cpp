// A join still coming up at its time limit is called off, so that it cannot come up later unseen;
// when the service refuses to call it off, the join answers with where the connection stands then.
#include <gtest/gtest.h>

#include "network_stand_in.h"
#include "os_actions/dispatcher.h"
#include "os_actions/network.h"

namespace {

using namespace os_actions::network;
using namespace os_actions_testing;
using orvo_secret::SecretString;

constexpr const char* kJoinManagerInterface = "org.freedesktop.NetworkManager";
constexpr const char* kJoinActiveInterface = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* kHeldJoin = "/org/freedesktop/NetworkManager/ActiveConnection/held";

TEST(NetworkJoinBound, AJoinPastItsBoundIsDeactivatedOrAnswersWhereItStands) {
  struct Case {
    const char* name;
    // Python run by the stand-in's DeactivateConnection; empty: the service deactivates it.
    std::string deactivation;
    std::string error;  // empty: connected
  };
  // Python that raises a bus error, so DeactivateConnection fails.
  const std::string refuse = "raise dbus.exceptions.DBusException('busy', name='org.freedesktop.NetworkManager.Failed')";
  // Start of Python that sets the held connection's State. The cases append a number: the 2 case
  // expects a connected join and the 4 case expects "no longer in range".
  const std::string set_state = "objects['" + std::string(kHeldJoin) + "'].Set('" + kJoinActiveInterface + "', 'State', dbus.UInt32(";
  const Case cases[] = {
      {"called off", "", "the connection did not come up in time"},
      {"refused while still coming up", refuse,
       "the connection is still coming up after its time limit and could not be cancelled"},
      {"refused, but it came up at the bound", set_state + "2))\n" + refuse, ""},
      {"refused, and it went down", set_state + "4))\n" + refuse, "the network is no longer in range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ORVO_NM_STAND_IN(nm);
    const std::string wlan = nm.add_wifi_device();
    nm.add_access_point(wlan, "ap_home", "HomeNet", 70, 0x100);
    // The service's joins stay activating.
    nm.add_method(kNmManager, kJoinManagerInterface, "AddAndActivateConnection", "a{sa{sv}}oo", "oo",
                  "self.AddObject('" + std::string(kHeldJoin) + "', '" + kJoinActiveInterface +
                      "', {'State': dbus.UInt32(1), 'Devices': dbus.Array([args[1]], signature='o')}, [])\n"
                      "ret = (dbus.ObjectPath('/'), dbus.ObjectPath('" + kHeldJoin + "'))");
    if (!c.deactivation.empty()) {
      nm.add_method(kNmManager, kJoinManagerInterface, "DeactivateConnection", "o", "", c.deactivation);
    }
    // Sets the device's state reason before the join, so it is in place if the join reports where
    // the connection stands.
    nm.set(wlan, kDevice, "StateReason", sdbus::Variant(sdbus::Struct<std::uint32_t, std::uint32_t>(120u, 53u)));

    // A 400 ms limit makes the join reach its bound quickly, since the held connection stays in
    // state 1 until Python changes it.
    const os_actions::RealDispatcher dispatcher(std::chrono::milliseconds(400));
    const auto joined = dispatcher.connect_wifi("HomeNet", SecretString("passphrase"));
    if (c.error.empty()) {
      EXPECT_TRUE(joined.has_value()) << joined.error();
    } else {
      ASSERT_FALSE(joined.has_value());
      EXPECT_EQ(joined.error().text, c.error);
    }
    // Whatever the outcome, the join is called off exactly once, for the held connection's path.
    const auto deactivations = nm.calls(kNmManager, "DeactivateConnection");
    ASSERT_EQ(deactivations.size(), 1u) << "the join is called off once, at its bound";
    // The second element of a recorded call holds its arguments.
    const auto& arguments = deactivations.front().get<1>();
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(std::string(arguments.front().get<sdbus::ObjectPath>()), kHeldJoin);
  }
}

}  // namespace
