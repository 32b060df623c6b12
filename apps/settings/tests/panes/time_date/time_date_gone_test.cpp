// The Time & date page when the time service goes away while it makes a change: the change ends
// saying the service stopped before it answered (not that it was slow), and the page opens with
// the caption that says the service is not running.
#include <string>

#include <gtest/gtest.h>

#include "harness/freeze_watch.h"
#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/wake.h"
#include "panes/service_presence.h"
#include "panes/time_date/time_date_pane.h"

namespace settings::panes::time_date {
namespace {

using actions::TimeDateOperation;
using panes::OperationStatus;
using panes::PaneOperation;
using testing::HeldCall;
using testing::PaneHarness;
using testing::PaneInALoop;

const std::string kHeldTimeService =
    std::string(ORVO_SOURCE_DIR) + "/apps/settings/tests/panes/time_date/fixtures/time_service.py";

TEST(TimeServiceGone, AChangeWhoseServiceStopsDuringTheCallSaysItStopped) {
  struct Case {
    TimeDateOperation operation;
    const char* outcome;
  };
  const Case cases[] = {
      {TimeDateOperation::SetTimezone{"Europe/Oslo"},
       "time zone could not be changed: the time service stopped before it answered"},
      {TimeDateOperation::SetAutomaticTime{false},
       "automatic time could not be changed: the time service stopped before it answered"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    orvo_ui::wake::install(nullptr);  // the previous case's loop shut the wake down
    PaneHarness harness;
    harness.home().write("usr/share/zoneinfo/zone.tab", "FR\t+4852+00220\tEurope/Paris\nNO\t+5955+01045\tEurope/Oslo\n");
    ORVO_STAND_IN_BUS(bus);
    HeldCall held;
    std::string parameters = held.parameters();
    parameters.insert(parameters.size() - 1, R"(, "Timezone": "Europe/Paris", "hold_seconds": 60)");
    ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", kHeldTimeService, "--parameters", parameters);

    // As the shell builds the page: it follows the service's name on the bus too.
    TimeServiceAccess access{.read_files = read_local_time_facts};
    access.watch_service = [] { return ServiceWatch::on_bus(ServiceBus::System, "org.freedesktop.timedate1"); };
    auto pane = TimeDatePane::reading({}, std::move(access));
    pane->attach(harness.operation_cell(), harness.status_cell());
    PaneInALoop loop(*pane, 1280, 800);
    ASSERT_TRUE(loop.frames_until([&] { return pane->facts().has_value() && !pane->presence().missing(); }));

    const std::string key = harness.hand_over(PaneOperation(c.operation));
    ASSERT_TRUE(loop.frames_until([&] { return held.entered(); })) << "the time service was never asked";
    bus.stop_mock("org.freedesktop.timedate1");
    ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(key); }));
    EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Failed{key, c.outcome}));
    EXPECT_TRUE(loop.frames_until([&] { return testing::find_widget(*pane, kServiceMissingId) != nullptr; }))
        << "the page never said the service is not running";
  }
}

}  // namespace
}  // namespace settings::panes::time_date
