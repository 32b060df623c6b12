// A call whose service leaves the bus before it answers ends with that kind, not as a slow answer:
// the bus answers for the service that went, while a call that runs out of its own time limit is
// cut off on this side.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_testing/wait.h"

namespace {

using namespace std::chrono_literals;
using orvo_runtime::FailureKind;

const orvo_dbus::Target kHold{"org.orvo.Hold", "/org/orvo/Hold"};

// A stand-in whose method Wait marks `entered` (a file) and answers only after half a minute.
bool add_slow_method(orvo_dbus::Connection& connection, const std::filesystem::path& entered) {
  const std::string body = "import time\nopen('" + entered.string() + "', 'w').close()\ntime.sleep(30)\n";
  return connection
      .call<>(kHold, "org.freedesktop.DBus.Mock", "AddMethod", 2s, std::string("org.orvo.Hold"), std::string("Wait"),
              std::string(""), std::string(""), body)
      .has_value();
}

std::filesystem::path entered_mark() {
  char pattern[] = "/tmp/orvo-call-ends-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  return std::filesystem::path(dir ? dir : "/tmp") / "entered";
}

TEST(DbusCallEnds, AServiceThatStopsDuringACallIsSaidToHaveStopped) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.orvo.Hold", "--system", "org.orvo.Hold", "/org/orvo/Hold", "org.orvo.Hold");
  auto setup = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(setup.has_value());
  const auto entered = entered_mark();
  ASSERT_TRUE(add_slow_method(*setup, entered));

  // A time limit far beyond the test: only the service's going can end the call.
  auto call = std::async(std::launch::async, [] {
    auto connection = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
    if (!connection) return std::expected<void, orvo_dbus::Error>(std::unexpected(connection.error()));
    auto reply = connection->call<>(kHold, "org.orvo.Hold", "Wait", 120s);
    if (!reply) return std::expected<void, orvo_dbus::Error>(std::unexpected(reply.error()));
    return std::expected<void, orvo_dbus::Error>();
  });
  ASSERT_TRUE(orvo_testing::wait_until([&] { return std::filesystem::exists(entered); })) << "the call never arrived";
  bus.stop_mock("org.orvo.Hold");
  std::error_code ignored;
  std::filesystem::remove_all(entered.parent_path(), ignored);

  ASSERT_EQ(call.wait_for(20s), std::future_status::ready) << "the call did not end when its service went";
  const auto ended = call.get();
  ASSERT_FALSE(ended.has_value());
  const auto failure = ended.error().failure("the hold service");
  EXPECT_EQ(failure.kind, FailureKind::Stopped) << ended.error().name;
  EXPECT_EQ(failure.subject, "the hold service");
  EXPECT_EQ(failure.text, "the hold service stopped before it answered");
  EXPECT_TRUE(failure.says_missing());
}

TEST(DbusCallEnds, ACallPastItsOwnTimeLimitTimedOut) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.orvo.Hold", "--system", "org.orvo.Hold", "/org/orvo/Hold", "org.orvo.Hold");
  auto connection = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(connection.has_value());
  const auto entered = entered_mark();
  ASSERT_TRUE(add_slow_method(*connection, entered));
  auto reply = connection->call<>(kHold, "org.orvo.Hold", "Wait", 200ms);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().failure("the hold service").kind, FailureKind::TimedOut) << reply.error().name;
  bus.stop_mock("org.orvo.Hold");
  std::error_code ignored;
  std::filesystem::remove_all(entered.parent_path(), ignored);
}

}  // namespace
