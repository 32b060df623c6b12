// The kind a D-Bus failure carries, read from its error name where it happens.
#include <cstdlib>

#include <gtest/gtest.h>

#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"

namespace {

using orvo_runtime::FailureKind;

TEST(DbusErrorKind, EachErrorNameHasItsKind) {
  // NotAuthorized counts as Refused under both the PolicyKit1 and bluez prefixes, while Failed
  // under bluez is Other. So the kind depends on the whole name as this table fixes it, and an
  // empty or unlisted name falls back to Other.
  const std::pair<std::string_view, FailureKind> cases[] = {
      {"org.freedesktop.DBus.Error.ServiceUnknown", FailureKind::NotRunning},
      {"org.freedesktop.DBus.Error.NameHasNoOwner", FailureKind::NotRunning},
      {"org.freedesktop.DBus.Error.Spawn.ServiceNotFound", FailureKind::NotRunning},
      {orvo_dbus::kNoSystemBusError, FailureKind::NoBus},
      {orvo_dbus::kNoSessionBusError, FailureKind::NoBus},
      {"org.freedesktop.DBus.Error.NoServer", FailureKind::NoBus},
      {"org.freedesktop.DBus.Error.NoReply", FailureKind::Stopped},
      {"org.freedesktop.DBus.Error.Timeout", FailureKind::TimedOut},
      {"org.freedesktop.DBus.Error.AccessDenied", FailureKind::Refused},
      {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", FailureKind::Refused},
      {"org.freedesktop.DBus.Error.AuthFailed", FailureKind::Refused},
      {"org.freedesktop.PolicyKit1.Error.NotAuthorized", FailureKind::Refused},
      {"org.bluez.Error.NotAuthorized", FailureKind::Refused},
      {"org.freedesktop.DBus.Error.UnknownMethod", FailureKind::Other},
      {"org.freedesktop.DBus.Error.UnknownObject", FailureKind::Other},
      {"org.bluez.Error.Failed", FailureKind::Other},
      {"org.orvo.Error.Local", FailureKind::Other},
      // Only the whole last word counts.
      {"org.example.Error.AccessDeniedLater", FailureKind::Other},
      {"", FailureKind::Other},
  };
  for (const auto& [name, kind] : cases) {
    // Streaming the name labels which row failed, since every row reports the same check.
    EXPECT_EQ(orvo_dbus::failure_kind(name), kind) << name;
  }
}

TEST(DbusErrorKind, AMissingBusAndAMissingServiceNameTheirSubject) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orvo/bus", 1);
  auto no_bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  ASSERT_FALSE(no_bus);
  // The subject passed in is not kept for NoBus: the failure names the system message bus instead.
  const auto bus_failure = no_bus.error().failure("the time service");
  EXPECT_EQ(bus_failure.kind, FailureKind::NoBus);
  EXPECT_EQ(bus_failure.subject, "the system message bus");

  // Set up after the address is unset, so this open reaches the ORVO_STAND_IN_BUS bus, where no
  // one owns the time service name.
  ORVO_STAND_IN_BUS(bus);
  auto connection = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(connection) << connection.error().text();
  auto reply = connection->property({"org.freedesktop.timedate1", "/org/freedesktop/timedate1"},
                                    "org.freedesktop.timedate1", "Timezone");
  ASSERT_FALSE(reply);
  const auto missing = reply.error().failure("the time service");
  EXPECT_EQ(missing.kind, FailureKind::NotRunning);
  // For NotRunning the caller's subject is kept, and says_missing reports true.
  EXPECT_EQ(missing.subject, "the time service");
  EXPECT_TRUE(missing.says_missing());
}

}  // namespace
