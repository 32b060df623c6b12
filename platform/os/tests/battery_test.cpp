/*
 * Tests charge_capability against sysfs trees written into a temporary directory, which
 * system_paths::ScopedOverride makes the root being read. The table-driven test covers machines
 * with no battery, a battery with no control, a stop threshold, a start and end window, and a
 * vendor conservation mode. Each case lists whether a capability exists, the offered percents, the
 * current percent, the kind and the start/stop flag. A threshold file that is not a number must be
 * an error, not a missing capability.
 */
#include <gtest/gtest.h>

#include "orvo_runtime/system_paths.h"
#include "os_actions/battery.h"
#include "temp_tree.h"

namespace {

using os_actions::battery::ChargeControlKind;
using os_actions_testing::TempTree;

// A path relative to the tree root and the text written there.
struct File {
  std::string path;
  std::string content;
};

// Expected outcome of one tree; the fields after present are checked only when present is true.
struct Case {
  std::string name;
  std::vector<File> files;
  bool present;
  std::vector<std::uint32_t> supported;
  std::uint32_t current;
  ChargeControlKind kind;
  bool start_stop;
};

TEST(BatteryChargeCapability, ReadsEachKindOfControlFromSysfs) {
  // The usual offered percents. A cap of 85 is inserted in order, giving {50, 60, 70, 80, 85, 90,
  // 100}, and conservation mode offers just 60 and 100.
  const std::vector<std::uint32_t> caps = {50, 60, 70, 80, 90, 100};
  const std::vector<Case> cases = {
      {"desktop without battery", {{"sys/class/power_supply/AC/type", "Mains\n"}}, false, {}, 0, {}, false},
      {"battery without control", {{"sys/class/power_supply/BAT0/type", "Battery\n"}}, false, {}, 0, {}, false},
      {"stop threshold",
       {{"sys/class/power_supply/AC/type", "Mains\n"},
        {"sys/class/power_supply/BAT0/type", "Battery\n"},
        {"sys/class/power_supply/BAT0/charge_control_end_threshold", "80\n"}},
       true, caps, 80, ChargeControlKind::StopThreshold, false},
      {"start and end window with an unusual cap",
       {{"sys/class/power_supply/BAT1/type", "Battery\n"},
        {"sys/class/power_supply/BAT1/charge_control_start_threshold", "40\n"},
        {"sys/class/power_supply/BAT1/charge_control_end_threshold", "85\n"}},
       true, {50, 60, 70, 80, 85, 90, 100}, 85, ChargeControlKind::StartEndWindow, true},
      {"vendor conservation mode",
       {{"sys/class/power_supply/BAT0/type", "Battery\n"},
        {"sys/bus/platform/drivers/ideapad_acpi/VPC2004:00/conservation_mode", "1\n"}},
       true, {60, 100}, 60, ChargeControlKind::ConservationMode, false},
  };
  for (const auto& c : cases) {
    TempTree tree;
    for (const auto& f : c.files) tree.write(f.path, f.content);
    // The override is installed after the files are written and lasts for this iteration.
    system_paths::ScopedOverride root(tree.root());
    auto result = os_actions::battery::charge_capability();
    // The outer result fails only on a read error; the inner optional says whether any control
    // exists.
    ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error();
    ASSERT_EQ(result->has_value(), c.present) << c.name;
    if (!c.present) continue;
    const auto& capability = **result;
    EXPECT_EQ(capability.supported_percents, c.supported) << c.name;
    EXPECT_EQ(capability.current_percent, c.current) << c.name;
    EXPECT_EQ(capability.kind, c.kind) << c.name;
    EXPECT_EQ(capability.start_stop_thresholds, c.start_stop) << c.name;
  }
}

TEST(BatteryChargeCapability, UnreadableControlIsAnErrorNotAMissingFeature) {
  TempTree tree;
  tree.write("sys/class/power_supply/BAT0/type", "Battery\n");
  tree.write("sys/class/power_supply/BAT0/charge_control_end_threshold", "eighty\n");
  system_paths::ScopedOverride root(tree.root());
  auto result = os_actions::battery::charge_capability();
  ASSERT_FALSE(result.has_value());
  // The error names the battery whose file could not be parsed.
  EXPECT_EQ(result.error(), "could not read the charge cap of BAT0");
}

}  // namespace
