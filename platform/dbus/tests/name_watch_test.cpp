// The shared watch of services' bus names: a service that starts or stops is told without asking.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "orvo_dbus/name_watch.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_testing/wait.h"

namespace {

using namespace std::chrono_literals;

// The presences one watch was told, in order.
struct Told {
  // The callback and the test's reads may run on different threads, so every access to seen takes
  // this mutex.
  std::mutex mutex;
  std::vector<bool> seen;
  void operator()(bool present) {
    std::lock_guard lock(mutex);
    seen.push_back(present);
  }
  // Only the latest value counts: with seen {false, true}, wait_for(true) succeeds and
  // wait_for(false) keeps waiting. It returns false if wait_until gives up.
  bool wait_for(bool present) {
    return orvo_testing::wait_until([&] {
      std::lock_guard lock(mutex);
      return !seen.empty() && seen.back() == present;
    });
  }
};

constexpr const char* kTimeService = "org.freedesktop.timedate1";

TEST(DbusNameWatch, AServiceThatStartsAndStopsIsToldToEveryWatch) {
  ORVO_STAND_IN_BUS(bus);
  Told first, second;
  // The lambdas hold references, so first and second are declared before the watches and outlive
  // them.
  orvo_dbus::NameWatch one(orvo_dbus::Bus::System, kTimeService, [&first](bool p) { first(p); });
  orvo_dbus::NameWatch two(orvo_dbus::Bus::System, kTimeService, [&second](bool p) { second(p); });
  // The first call comes without any change on the bus: it reports that the name is not yet owned.
  ASSERT_TRUE(first.wait_for(false)) << "the first answer says absent";
  ASSERT_TRUE(second.wait_for(false));

  ORVO_STAND_IN_MOCK(bus, kTimeService, "--template", "timedated");
  EXPECT_TRUE(first.wait_for(true));
  EXPECT_TRUE(second.wait_for(true));
  EXPECT_EQ(one.present(), true);

  bus.stop_mock(kTimeService);
  EXPECT_TRUE(first.wait_for(false));
  EXPECT_TRUE(second.wait_for(false));
  EXPECT_EQ(two.present(), false);
  std::lock_guard lock(first.mutex);
  // Exactly three entries show that no state was reported twice.
  EXPECT_EQ(first.seen, (std::vector<bool>{false, true, false})) << "each change is told once";
}

TEST(DbusNameWatch, WithoutABusEveryNameIsAbsentAndADroppedWatchIsNotToldAgain) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orvo/bus", 1);
  // Declared outside the block, so it can still be checked after the watch is destroyed.
  Told told;
  {
    orvo_dbus::NameWatch watch(orvo_dbus::Bus::System, kTimeService, [&told](bool p) { told(p); });
    // Even with no bus to reach, the watch reports the name absent once.
    EXPECT_TRUE(told.wait_for(false));
  }
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  // The pause lets any late callback arrive; a size of one shows the destroyed watch was told
  // nothing more.
  std::this_thread::sleep_for(100ms);
  std::lock_guard lock(told.mutex);
  EXPECT_EQ(told.seen.size(), 1u);
}

}  // namespace
