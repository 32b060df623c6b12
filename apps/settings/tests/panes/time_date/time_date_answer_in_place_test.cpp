// A change the time service refuses is said on the line of the control it was made with, so the
// map and every control below stay where the person saw them.
#include <string>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/wake.h"
#include "panes/time_date/time_date_pane.h"

namespace settings::panes::time_date::answer_in_place {
namespace {

using actions::TimeDateOperation;
using panes::PaneOperation;
using testing::answered_beside;
using testing::PaneHarness;
using testing::PaneInALoop;
using testing::PlacesBelow;

// Built from ORVO_SOURCE_DIR, so the service template is found wherever the test is run from.
const std::string kTimeServiceScript =
    std::string(ORVO_SOURCE_DIR) + "/apps/settings/tests/panes/time_date/fixtures/time_service.py";

TEST(TimeDateAnswerInPlace, ARefusalMovesNothingBelowItsControl) {
  struct Case {
    TimeDateOperation operation;
    const char* control;
    const char* page;
  };
  // Both cases measure the same widgets below "time.auto", and each names the control whose line
  // must carry the refusal.
  const Case cases[] = {
      {TimeDateOperation::SetTimezone{"Europe/Oslo"}, "time.timezone",
       "Time zone could not be changed: permission was refused."},
      {TimeDateOperation::SetAutomaticTime{false}, "time.auto",
       "Automatic time could not be changed: permission was refused."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    orvo_ui::wake::install(nullptr);  // the previous case's loop shut the wake down
    PaneHarness harness;
    // The zone table lists both Paris and Oslo, so the timezone change is to a known zone and only
    // the service's refusal stops it.
    harness.home().write("usr/share/zoneinfo/zone.tab",
                         "FR\t+4852+00220\tEurope/Paris\nNO\t+5955+01045\tEurope/Oslo\n");
    ORVO_STAND_IN_BUS(bus);
    // The service refuses every change with "Permission denied", which the page words as
    // "permission was refused".
    ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", kTimeServiceScript, "--parameters",
                       R"({"Timezone": "Europe/Paris", "refuse": "Permission denied"})");
    auto pane = TimeDatePane::reading(read_local_time_facts());
    pane->attach(harness.operation_cell(), harness.status_cell());
    PaneInALoop loop(*pane, 1280, 1600);
    ASSERT_TRUE(loop.frames_until([&] { return pane->facts().has_value(); }));
    // One frame after the facts arrive, so the page is drawn with them before positions are
    // recorded.
    loop.frame();
    // Records where each widget below "time.auto" sits now. The size check that follows keeps the
    // later comparison from passing with nothing to compare.
    const PlacesBelow below(*pane, "time.auto");
    ASSERT_GT(below.size(), 1u);

    const std::string key = harness.hand_over(PaneOperation(c.operation));
    // Waits for the operation to end, then draws one frame so the answer is laid out before
    // positions are compared.
    ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(key); }));
    loop.frame();
    EXPECT_TRUE(answered_beside(*pane, c.control, c.page));
    EXPECT_TRUE(below.unmoved(*pane));
  }
}

}  // namespace
}  // namespace settings::panes::time_date::answer_in_place
