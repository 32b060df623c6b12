/*
 * Checks how Connection behaves on the system bus in four situations. Opening fails with a
 * readable sentence when the bus address points nowhere. A read from a name nobody owns fails as
 * service_missing. Methods and properties round-trip through a mocked timedated. A hanging method
 * is cut off by its own time limit. Each timing test bounds the elapsed steady_clock time, so an
 * error that only came after a long wait would still fail the test.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"

namespace {

using namespace std::chrono_literals;
using orvo_dbus::Bus;
using orvo_dbus::Connection;
using orvo_dbus::Target;

// A Target pairs a bus name with an object path; the interface is passed separately on each call.
const Target kTimedate{"org.freedesktop.timedate1", "/org/freedesktop/timedate1"};
constexpr std::string_view kTimedateInterface = "org.freedesktop.timedate1";

TEST(DbusConnection, MissingBusFailsAtOnceWithASentence) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orvo/bus", 1);
  // The clock starts before open, so the two-second bound covers the whole connection attempt
  // against the missing socket path.
  const auto started = std::chrono::steady_clock::now();
  auto connection = Connection::open(Bus::System);
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  ASSERT_FALSE(connection.has_value());
  // Only the opening of the sentence is fixed; the full text is printed when the check fails.
  EXPECT_TRUE(connection.error().text().starts_with("the system bus is not available")) << connection.error().text();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST(DbusConnection, ServiceThatIsNotRunningAnswersAtOnce) {
  ORVO_STAND_IN_BUS(bus);
  auto connection = Connection::open(Bus::System);
  ASSERT_TRUE(connection.has_value()) << connection.error().text();
  const auto started = std::chrono::steady_clock::now();
  // No mock owns this name on the fresh bus, so the error must come back at once, well within the
  // two seconds, not after a call timeout.
  auto reply = connection->property(kTimedate, kTimedateInterface, "Timezone");
  ASSERT_FALSE(reply.has_value());
  EXPECT_TRUE(reply.error().service_missing()) << reply.error().name;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST(DbusConnection, CallsMethodsAndReadsProperties) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", "timedated");
  auto connection = Connection::open(Bus::System);
  ASSERT_TRUE(connection.has_value());

  auto zone = connection->property(kTimedate, kTimedateInterface, "Timezone");
  ASSERT_TRUE(zone.has_value()) << zone.error().text();
  EXPECT_EQ(orvo_dbus::get<std::string>(*zone), "Etc/Utc");

  // The empty template list means no reply values are read; the string and bool are sent as
  // SetTimezone's two arguments.
  auto set = connection->call<>(kTimedate, kTimedateInterface, "SetTimezone", 2s, std::string("Europe/Berlin"), false);
  ASSERT_TRUE(set.has_value()) << set.error().text();
  auto all = connection->all_properties(kTimedate, kTimedateInterface);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(orvo_dbus::get<std::string>(*all, "Timezone"), "Europe/Berlin");
  EXPECT_EQ(orvo_dbus::get<bool>(*all, "NTP"), true);
  EXPECT_EQ(orvo_dbus::get<std::string>(*all, "NTP"), std::nullopt);  // wrong type reads as absent

  // An unknown method must still yield an error whose text is not empty; its wording is not fixed
  // here.
  auto wrong = connection->call<>(kTimedate, kTimedateInterface, "NoSuchMethod", 2s);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_FALSE(wrong.error().text().empty());
}

TEST(DbusConnection, ServiceThatHangsIsCutOffByTheTimeLimit) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.orvo.Hang", "--system", "org.orvo.Hang", "/org/orvo/Hang", "org.orvo.Hang");
  auto connection = Connection::open(Bus::System);
  ASSERT_TRUE(connection.has_value());
  const Target hang{"org.orvo.Hang", "/org/orvo/Hang"};
  // AddMethod on the mock's control interface gives Wait empty in and out signatures and a body
  // that sleeps five seconds.
  auto added = connection->call<>(hang, "org.freedesktop.DBus.Mock", "AddMethod", 2s, std::string("org.orvo.Hang"),
                                  std::string("Wait"), std::string(""), std::string(""),
                                  std::string("import time; time.sleep(5)"));
  ASSERT_TRUE(added.has_value()) << added.error().text();

  const auto started = std::chrono::steady_clock::now();
  // The 300ms limit is far below the five-second sleep; the three-second bound would fail if the
  // call waited out the sleep.
  auto reply = connection->call<>(hang, "org.orvo.Hang", "Wait", 300ms);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().text(), "the service did not answer in time");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

}  // namespace
