// A change the time service does not make ends Failed with the reason, and the page says so beside
// the controls, which keep showing what the service still has.
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/wake.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/time_date/time_date_pane.h"

namespace settings::panes::time_date {
namespace {

using actions::TimeDateOperation;
using panes::OperationStatus;
using panes::PaneOperation;
using testing::PaneHarness;
using testing::PaneInALoop;
using testing::texts_of;
using ::testing::Contains;

// Built from ORVO_SOURCE_DIR, so the script is found from any working directory.
const std::string kTimeServiceScript = std::string(ORVO_SOURCE_DIR) + "/apps/settings/tests/panes/time_date/fixtures/time_service.py";

TEST(TimeDateOutcomes, AChangeTheServiceDoesNotMakeIsSaidInThePage) {
  struct Case {
    std::optional<std::string> service;  // the stand-in's parameters; none: no time service
    TimeDateOperation operation;
    const char* outcome;
    const char* page;
  };
  // There are two permission refusals and a NotSupported refusal whose message is passed through.
  // There is also a zone missing from the zone table written below, with the service answering
  // normally, and a run with no service at all, where the outcome is the caption's sentence.
  const Case cases[] = {
      {R"({"Timezone": "Europe/Paris", "refuse": "Permission denied"})",
       TimeDateOperation::SetTimezone{"Europe/Oslo"}, "time zone could not be changed: permission was refused",
       "Time zone could not be changed: permission was refused."},
      {R"({"Timezone": "Europe/Paris", "refuse": "Permission denied"})", TimeDateOperation::SetAutomaticTime{false},
       "automatic time could not be changed: permission was refused",
       "Automatic time could not be changed: permission was refused."},
      {R"({"Timezone": "Europe/Paris", "refuse": "NTP not supported",
           "refuse_as": "org.freedesktop.DBus.Error.NotSupported"})",
       TimeDateOperation::SetAutomaticTime{true},
       "automatic time could not be changed: NTP not supported",
       "Automatic time could not be changed: NTP not supported."},
      {R"({"Timezone": "Europe/Paris"})", TimeDateOperation::SetTimezone{"Mars/Olympus_Mons"},
       "time zone is not available on this device", "Time zone is not available on this device."},
      // Without the service the page opens with the caption that says so, and the outcome is that sentence.
      {std::nullopt, TimeDateOperation::SetTimezone{"Europe/Oslo"},
       "The time service is not running, so automatic time and the time zone cannot be changed here.",
       "The time service is not running, so automatic time and the time zone cannot be changed here."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    orvo_ui::wake::install(nullptr);  // the previous case's loop shut the wake down
    PaneHarness harness;
    harness.home().write("usr/share/zoneinfo/zone.tab",
                         "FR\t+4852+00220\tEurope/Paris\nNO\t+5955+01045\tEurope/Oslo\n");
    ORVO_STAND_IN_BUS(bus);
    // The service is started only for cases that give parameters; otherwise no timedate1 name is
    // on the bus.
    if (c.service) ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", kTimeServiceScript, "--parameters", *c.service);

    auto pane = TimeDatePane::reading(read_local_time_facts());
    pane->attach(harness.operation_cell(), harness.status_cell());
    PaneInALoop loop(*pane, 1280, 800);
    ASSERT_TRUE(loop.frames_until([&] { return pane->facts().has_value(); }));
    // Taken before the change, so the checks at the end can show that the controls still hold what
    // the service had, not what was asked for.
    const bool automatic_before = pane->facts()->automatic;
    const std::string zone_before = pane->facts()->current_zone;

    const std::string key = harness.hand_over(PaneOperation(c.operation));
    // EXPECT rather than ASSERT, so on a timeout the next line still reports the status the
    // operation was left in.
    EXPECT_TRUE(loop.frames_until([&] { return !harness.status().is_running(key); }));
    EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Failed{key, c.outcome}));
    // One frame so the page draws the outcome sentence before its texts are read.
    loop.frame();
    EXPECT_THAT(texts_of(*pane), Contains(std::string(c.page)));
    // The dynamic_cast gives null when the id is missing or belongs to another widget type; the
    // ASSERTs below stop the case before any dereference.
    auto* zone = dynamic_cast<orvo_ui::Dropdown*>(testing::find_widget(*pane, "time.timezone"));
    auto* automatic = dynamic_cast<orvo_ui::Toggle*>(testing::find_widget(*pane, "time.auto"));
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(automatic, nullptr);
    // The dropdown's cell still holds the zone read before the change, so a refused or unavailable
    // zone never shows as chosen.
    EXPECT_EQ(zone->cell().snapshot(), zone_before);
    EXPECT_EQ(automatic->value(), automatic_before);
  }
}

}  // namespace
}  // namespace settings::panes::time_date
