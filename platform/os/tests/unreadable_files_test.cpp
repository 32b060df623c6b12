// System files that another program has made unreadable (a link in a loop, a file out of reach, a
// file gone from under its link): each reader takes them as unreadable and answers, never throws.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvo_runtime/system_paths.h"
#include "orvo_testing/unreadable_path.h"
#include "os_actions/battery.h"
#include "os_actions/time.h"
#include "temp_tree.h"

namespace {

using orvo_testing::kEveryUnreadable;
using orvo_testing::Unreadable;
using orvo_testing::UnreadablePath;
using os_actions_testing::TempTree;

// Relative to the overridden root, so each test's tree stands in for /sys.
constexpr std::string_view kBattery = "sys/class/power_supply/BAT0";

// For each way a file can be made unreadable, the stop threshold is tried first and then the start
// threshold, each in its own tree. When the stop threshold cannot be read, the capability is an
// error and setting a limit fails at the write.
TEST(UnreadableBatteryControl, AThresholdOutOfReachIsAnErrorAndNothingIsWritten) {
  for (const Unreadable way : kEveryUnreadable) {
    SCOPED_TRACE(std::string(orvo_testing::to_string(way)));
    {
      SCOPED_TRACE("stop threshold");
      TempTree tree;
      tree.write(std::string(kBattery) + "/type", "Battery\n");
      system_paths::ScopedOverride root(tree.root());
      UnreadablePath broken(tree.root() / kBattery / "charge_control_end_threshold", way);
      // GTEST_SKIP ends the whole test, so later ways are not tried on a system that refuses one.
      if (!broken.holds()) GTEST_SKIP() << "this system does not let the file be made unreadable";

      const auto capability = os_actions::battery::charge_capability();
      ASSERT_FALSE(capability.has_value());
      EXPECT_EQ(capability.error(), "could not read the charge cap of BAT0");
      const auto set = os_actions::battery::set_charge_limit_checked(80);
      ASSERT_FALSE(set.has_value());
      EXPECT_TRUE(set.error().starts_with("could not write charge_control_end_threshold: ")) << set.error();
    }
    {
      // With only the start threshold unreadable, the capability still reports start and stop
      // thresholds, since the check expects that flag set.
      SCOPED_TRACE("start threshold");
      TempTree tree;
      tree.write(std::string(kBattery) + "/type", "Battery\n");
      // The written path is kept so the check below can confirm the stop threshold still holds 80.
      const auto end = tree.write(std::string(kBattery) + "/charge_control_end_threshold", "80\n");
      system_paths::ScopedOverride root(tree.root());
      UnreadablePath broken(tree.root() / kBattery / "charge_control_start_threshold", way);
      if (!broken.holds()) GTEST_SKIP() << "this system does not let the file be made unreadable";

      const auto capability = os_actions::battery::charge_capability();
      ASSERT_TRUE(capability.has_value()) << capability.error();
      ASSERT_TRUE(capability->has_value());
      EXPECT_TRUE((*capability)->start_stop_thresholds);
      // Lowering the cap needs the start threshold first: unreadable, the stop threshold stays.
      const auto set = os_actions::battery::set_charge_limit_checked(70);
      ASSERT_FALSE(set.has_value());
      EXPECT_EQ(set.error(), "could not read charge_control_start_threshold");
      // Reading the file back proves the failed change wrote nothing.
      EXPECT_EQ(orvo_testing::read_file(end), "80\n");
    }
  }
}

// tzdata.zi is unreadable in every case, so the list comes from the tables and the UTC file. Each
// case removes one more source, down to none, for every way of being unreadable.
TEST(UnreadableZoneFiles, TheListIsMadeOfWhatCanBeRead) {
  struct Case {
    std::vector<std::string> unreadable;
    std::vector<std::string> zones;  // empty: the list cannot be read
  };
  // An unreadable UTC file fails the regular-file check and is left out. An unreadable table drops
  // only its own zones, and an error comes only when both tables fail.
  const Case cases[] = {
      {{"tzdata.zi"}, {"Europe/Andorra", "Europe/Berlin", "UTC"}},
      {{"tzdata.zi", "UTC"}, {"Europe/Andorra", "Europe/Berlin"}},
      {{"tzdata.zi", "zone.tab"}, {"Europe/Andorra", "UTC"}},
      {{"tzdata.zi", "zone.tab", "zone1970.tab"}, {}},
  };
  for (const Unreadable way : kEveryUnreadable) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(orvo_testing::to_string(way)) + ": " + ::testing::PrintToString(c.unreadable));
      TempTree tree;
      tree.write("usr/share/zoneinfo/tzdata.zi", "Z Europe/Oslo 0:43 - LMT 1895\n");
      tree.write("usr/share/zoneinfo/zone.tab", "DE\t+5230+01322\tEurope/Berlin\n");
      tree.write("usr/share/zoneinfo/zone1970.tab", "AD\t+4230+00131\tEurope/Andorra\n");
      tree.write("usr/share/zoneinfo/UTC", "TZif");
      // Each iteration has a new tree root, so the list cache keyed on the directory never returns
      // an earlier case's result.
      system_paths::ScopedOverride root(tree.root());
      // Each UnreadablePath is held until the list has been read and is released at the end of the
      // iteration.
      std::vector<std::unique_ptr<UnreadablePath>> broken;
      for (const auto& file : c.unreadable) {
        broken.push_back(std::make_unique<UnreadablePath>(tree.root() / "usr/share/zoneinfo" / file, way));
        if (!broken.back()->holds()) GTEST_SKIP() << "this system does not let the file be made unreadable";
      }

      const auto zones = os_actions::time::list_timezones();
      if (c.zones.empty()) {
        ASSERT_FALSE(zones.has_value());
        const auto database = tree.root() / "usr/share/zoneinfo/tzdata.zi";
        // Even with every source unreadable, the message names only the database path.
        EXPECT_EQ(zones.error(), "Could not read the list of time zones: " + database.string() +
                                     " and the zone tables cannot be read");
      } else {
        ASSERT_TRUE(zones.has_value()) << zones.error();
        EXPECT_EQ(*zones, c.zones);
      }
    }
  }
}

}  // namespace
