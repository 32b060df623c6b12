#include <gtest/gtest.h>

#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_runtime/system_paths.h"
#include "os_actions/time.h"
#include "temp_tree.h"

namespace {

using os_actions::time::Reported;
using os_actions_testing::TempTree;

TEST(TimeService, ChangesAutomaticTimeAndZoneThroughTheService) {
  ORVO_STAND_IN_BUS(bus);
  // The mock's parameters seed the starting state the first block of checks reads back: NTP off
  // and New York as the zone.
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", "timedated", "--parameters",
                     R"({"NTP": false, "Timezone": "America/New_York"})");
  auto before = os_actions::time::get_time_sync_status();
  EXPECT_EQ(before.zone, "America/New_York");
  EXPECT_EQ(before.automatic, Reported::Off);
  EXPECT_EQ(before.server, std::nullopt);  // no time-sync service on this bus
  EXPECT_EQ(before.unanswered, std::nullopt);

  // set_ntp sends SetNTP with a trailing true that allows interactive authorisation, and it may
  // wait up to the 60 s change timeout.
  ASSERT_TRUE(os_actions::time::set_ntp(true).has_value());
  EXPECT_EQ(os_actions::time::get_ntp(), true);
  ASSERT_TRUE(os_actions::time::set_timezone("Europe/Berlin").has_value());
  auto after = os_actions::time::get_time_sync_status();
  EXPECT_EQ(after.zone, "Europe/Berlin");
  EXPECT_EQ(after.automatic, Reported::On);
  EXPECT_EQ(after.synchronised, Reported::On);
}

// No mock is started, so nothing owns the timedate name. The change fails as NotRunning, and
// because all_properties fails the status leaves the zone unset and both flags Unreported.
TEST(TimeService, StoppedServiceGivesItsTextAndAnUnreportedStatus) {
  ORVO_STAND_IN_BUS(bus);
  auto set = os_actions::time::set_ntp(true);
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error().text, "the time service is not running");
  EXPECT_EQ(set.error().kind, orvo_runtime::FailureKind::NotRunning);
  auto status = os_actions::time::get_time_sync_status();
  EXPECT_EQ(status.zone, std::nullopt);
  EXPECT_EQ(status.automatic, Reported::Unreported);
  EXPECT_EQ(status.synchronised, Reported::Unreported);
  ASSERT_TRUE(status.unanswered);
  EXPECT_EQ(status.unanswered->text, "the time service is not running");
  EXPECT_EQ(status.unanswered->kind, orvo_runtime::FailureKind::NotRunning);
}

// Without tzdata.zi, read_timezones falls back to the tables. It adds UTC because that file is a
// regular file, then sorts and removes repeats.
TEST(TimeZones, ListComesFromTzdataSortedWithoutRepeats) {
  TempTree tree;
  std::filesystem::create_directories(tree.root() / "usr/share/zoneinfo");
  std::filesystem::copy_file(ORVO_OS_FIXTURES "/zone1970.tab", tree.root() / "usr/share/zoneinfo/zone1970.tab");
  // Only the file's kind matters: any regular file named UTC adds the zone, whatever its content.
  tree.write("usr/share/zoneinfo/UTC", "TZif");
  system_paths::ScopedOverride root(tree.root());
  auto zones = os_actions::time::list_timezones();
  ASSERT_TRUE(zones.has_value()) << zones.error();
  EXPECT_EQ(*zones, (std::vector<std::string>{"America/Argentina/Buenos_Aires", "America/New_York", "Europe/Andorra",
                                              "Europe/Berlin", "UTC"}));
}

// The empty tree has neither the database nor either table, so both table reads fail and the error
// is returned.
TEST(TimeZones, MissingTzdataIsAnError) {
  TempTree tree;
  system_paths::ScopedOverride root(tree.root());
  auto zones = os_actions::time::list_timezones();
  ASSERT_FALSE(zones.has_value());
  EXPECT_TRUE(zones.error().starts_with("Could not read the list of time zones: ")) << zones.error();
}

}  // namespace
