// The Time & date page while the time service holds a change (as it does while the user answers a
// password prompt): the change runs on a worker, the window keeps drawing and the page says what it
// waits for. A worker that cannot start fails what it was for; nothing runs inline instead.
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness/freeze_watch.h"
#include "harness/held_workers.h"
#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/wake.h"
#include "panes/time_date/time_date_pane.h"

namespace settings::panes::time_date {
namespace {

using actions::TimeDateOperation;
using panes::OperationStatus;
using panes::PaneOperation;
using testing::FrameWatch;
using testing::HeldCall;
using testing::HeldWorkers;
using testing::PaneHarness;
using testing::PaneInALoop;
using testing::texts_of;
using ::testing::Contains;

const std::string kTimeService = std::string(ORVO_SOURCE_DIR) + "/apps/settings/tests/panes/time_date/fixtures/time_service.py";
const std::string kWaitingForChange = "Waiting for the time service to apply the change\u2026";

bool control_enabled(orvo_ui::Widget& pane, std::string_view id) {
  auto* control = testing::find_widget(pane, id);
  return control != nullptr && control->is_enabled();
}

TEST(TimeServiceFreeze, TheTimeDatePageDrawsWhileTheTimeServiceHoldsAChange) {
  PaneHarness harness;
  harness.home().write("usr/share/zoneinfo/zone.tab", "FR\t+4852+00220\tEurope/Paris\nNO\t+5955+01045\tEurope/Oslo\n");
  ORVO_STAND_IN_BUS(bus);
  HeldCall held;
  std::string parameters = held.parameters();
  // The service holds the change until the test lets it go.
  parameters.insert(parameters.size() - 1, R"(, "Timezone": "Europe/Paris", "hold_seconds": 30)");
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", kTimeService, "--parameters", parameters);

  auto pane = TimeDatePane::reading(read_local_time_facts());
  pane->attach(harness.operation_cell(), harness.status_cell());
  // The loop's first frame, made with it, also loads the fonts: it is judged by what the page shows
  // while the call is held rather than by its time.
  PaneInALoop loop(*pane, 1280, 800);
  FrameWatch watch([&] { loop.frame(); });
  ASSERT_TRUE(watch.run_until([&] { return pane->facts().has_value(); })) << "the facts were never read";
  const std::string key = harness.hand_over(PaneOperation(TimeDateOperation::SetTimezone{"Europe/Oslo"}));

  ASSERT_TRUE(watch.run_until([&] { return held.entered(); })) << "the time service was never asked";
  const auto waiting = [&] {
    const auto texts = texts_of(*pane);
    return std::find(texts.begin(), texts.end(), kWaitingForChange) != texts.end();
  };
  // The window draws while the service holds the call, and says what it waits for.
  ASSERT_TRUE(watch.run_until(waiting)) << "the page never said that it waits";
  EXPECT_FALSE(held.answered());
  EXPECT_FALSE(control_enabled(*pane, "time.timezone"));
  EXPECT_FALSE(control_enabled(*pane, "time.auto"));
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Running{key}));

  held.release();
  ASSERT_TRUE(watch.run_until([&] { return !harness.status().is_running(key); }));
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Succeeded{key, "time zone updated"}));
  ASSERT_TRUE(watch.run_until([&] { return !waiting(); }));
  EXPECT_EQ(pane->facts()->current_zone, "Europe/Oslo");
  EXPECT_TRUE(control_enabled(*pane, "time.timezone"));
  EXPECT_LT(watch.longest(), testing::kFreezeBound) << watch.longest().count() << " ms";
}

// A change handed over while the facts are still read waits for them, then runs on its worker.
TEST(TimeDateWorkers, AChangeWaitsForTheFactsThenRunsOnItsWorker) {
  PaneHarness harness;
  auto workers = std::make_shared<HeldWorkers>();
  std::atomic<int> changes = 0;
  LocalTimeFacts local;
  local.service_zones = {"Europe/Oslo", "Europe/Paris"};
  auto pane = TimeDatePane::reading(
      local, {.read_status =
                  [] {
                    os_actions::time::TimeSyncStatus status;
                    status.zone = "Europe/Paris";
                    return status;
                  },
              .change = [&changes](const TimeDateOperation&) {
                ++changes;
                return device_local::LocalOutcome{true, "time zone updated"};
              },
              .start_worker = [workers](std::string name, std::function<void()> work) {
                return workers->start(std::move(name), std::move(work));
              }});
  pane->attach(harness.operation_cell(), harness.status_cell());
  const std::string key = harness.hand_over(PaneOperation(TimeDateOperation::SetTimezone{"Europe/Oslo"}));

  PaneHarness::pass(*pane);
  EXPECT_EQ(workers->names(), std::vector<std::string>{std::string(kFactsThread)});
  EXPECT_EQ(harness.operation_cell().snapshot(), std::nullopt) << "taken, and kept in hand";
  workers->run_all();
  PaneHarness::pass(*pane);
  EXPECT_EQ(workers->names(), std::vector<std::string>{std::string(kChangeThread)});
  EXPECT_EQ(changes, 0);
  ASSERT_NE(pane->pending_change(), nullptr);
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Running{key}));

  workers->run_all();
  PaneHarness::pass(*pane);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pane->pending_change(), nullptr);
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Succeeded{key, "time zone updated"}));
  EXPECT_EQ(pane->facts()->current_zone, "Europe/Oslo");
}

TEST(TimeDateWorkers, AWorkerThatCannotStartFailsWhatItWasFor) {
  struct Case {
    const char* refused;
    TimeDateOperation operation;
    const char* outcome;  // none: the facts reader was refused
    const char* page;
  };
  const Case cases[] = {
      {"settings-time-facts", TimeDateOperation::SetTimezone{"Europe/Oslo"}, nullptr, kNoReader.data()},
      {"settings-time-change", TimeDateOperation::SetTimezone{"Europe/Oslo"},
       "time zone could not be changed: no worker thread could be started",
       "Time zone could not be changed: no worker thread could be started."},
      {"settings-time-change", TimeDateOperation::SetAutomaticTime{false},
       "automatic time could not be changed: no worker thread could be started",
       "Automatic time could not be changed: no worker thread could be started."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    orvo_ui::wake::install(nullptr);  // the previous case's loop shut the wake down
    PaneHarness harness;
    auto workers = std::make_shared<HeldWorkers>();
    workers->refuse(c.refused);
    std::atomic<int> reads = 0;
    std::atomic<int> changes = 0;
    LocalTimeFacts local;
    local.service_zones = {"Europe/Oslo", "Europe/Paris"};
    auto pane = TimeDatePane::reading(
        local,
        {.read_status = [&reads] {
           ++reads;
           return os_actions::time::TimeSyncStatus{};
         },
         .change = [&changes](const TimeDateOperation&) {
           ++changes;
           return device_local::LocalOutcome{true, "changed"};
         },
         .start_worker = [workers](std::string name, std::function<void()> work) {
           return workers->start(std::move(name), std::move(work));
         }});
    pane->attach(harness.operation_cell(), harness.status_cell());
    workers->run_all();
    PaneInALoop loop(*pane, 1280, 800);
    if (c.outcome) {
      const std::string key = harness.hand_over(PaneOperation(c.operation));
      loop.frame();
      loop.frame();
      EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Failed{key, c.outcome}));
      EXPECT_EQ(changes, 0);
    } else {
      EXPECT_EQ(reads, 0) << "the status was read inline";
    }
    loop.frame();
    EXPECT_THAT(texts_of(*pane), Contains(std::string(c.page)));
    EXPECT_TRUE(control_enabled(*pane, "time.timezone"));
  }
}

}  // namespace
}  // namespace settings::panes::time_date
