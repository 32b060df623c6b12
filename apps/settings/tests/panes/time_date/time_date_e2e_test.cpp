// The application started offscreen against a stand-in time service: the user opens Time & date
// from the search field, moves on the map with the keyboard and applies a zone.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "../harness/freeze_watch.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "os_actions/time.h"
#include "panes/time_date/zone_data.h"

namespace settings::panes::time_date {
namespace {

// Time & date found by search, the map reached with the keyboard once the facts are read, one zone
// to the right chosen, and two seconds for the change to reach the time service.
constexpr std::string_view kToTheMapAndOneZoneRight =
    "click 130 26\ntext time zone\nframes 2\nclick 100 99\nwait time.timezone-map\n"
    "key tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\n"
    "key right\nkey enter\nsleep 2000\n";

TEST(TimeDateEndToEnd, ArrowKeyAndEnterOnTheMapChangeTheZone) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/zone1970.tab")) GTEST_SKIP() << "no tzdata installed";
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", "timedated", "--parameters",
                     R"({"Timezone": "Europe/Paris"})");
  door_tests::OffscreenApp app("{}");
  // The facts are read on a worker: the script waits for the map, which comes with them. Then Tab
  // moves through the window's controls before the page (the search field and the others of the
  // window's tab order) and the Clock card's three controls to the map. The change is made on a
  // worker too: the last lines give it time to reach the service.
  ASSERT_EQ(app.run_script(kToTheMapAndOneZoneRight),
            0)
      << app.process().err();

  const auto zone = os_actions::time::get_time_sync_status().zone;
  ASSERT_TRUE(zone.has_value());
  EXPECT_NE(*zone, "Europe/Paris") << app.process().err();
  const auto zones = os_actions::time::list_timezones();
  ASSERT_TRUE(zones.has_value());
  EXPECT_FALSE(read_zone_table({*zone}).empty()) << *zone << " is not a mapped zone";
}

// The window is left while the time service still holds the change (the user has not answered the
// password prompt): the application ends at once and cleanly, and its change worker, still waiting
// for the answer, reaches nothing that the ending tears down.
TEST(TimeDateEndToEnd, LeavingWhileTheTimeServiceHoldsAChangeEndsCleanly) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/zone1970.tab")) GTEST_SKIP() << "no tzdata installed";
  ORVO_STAND_IN_BUS(bus);
  panes::testing::HeldCall held;
  std::string parameters = held.parameters();
  // Held until the test ends, however slowly the frames run.
  parameters.insert(parameters.size() - 1, R"(, "Timezone": "Europe/Paris", "hold_seconds": 120)");
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template",
                     std::string(ORVO_SOURCE_DIR) + "/apps/settings/tests/panes/time_date/fixtures/time_service.py",
                     "--parameters", parameters);
  door_tests::OffscreenApp app("{}");
  ASSERT_EQ(app.run_script(kToTheMapAndOneZoneRight),
            0)
      << app.process().err();
  EXPECT_TRUE(held.entered()) << "the change never reached the time service";
  EXPECT_FALSE(held.answered()) << "the application waited for the held change";
}

}  // namespace
}  // namespace settings::panes::time_date
