/*
 * Drives a PrintersPane over a fake printing backend, held worker threads and a test clock, and
 * checks readings, discovery, presses and handed-over operations. Each test builds the pane
 * through the fixture. It then alternates pass(), which calls PaneHarness::pass on the pane, with
 * settle(), which also runs the held workers until run_all reports none. A press is a boolean true
 * written under a row or button key into the pane's own document. An operation comes in through
 * the harness's operation cell, and its outcome is read back from the status cell. The backend
 * records each change as a short string such as "pause Office", and the tests compare against
 * that.
 */
#include <gtest/gtest.h>

#include "fake_printing.h"
#include "harness/pane_harness.h"
#include "panes/printers/printer_keys.h"
#include "panes/printers/printers_pane.h"

namespace settings::panes::printers {
namespace {

using namespace std::chrono_literals;
using panes::testing::PaneHarness;
using printing::JobState;
using printing::QueueState;
using panes::OperationStatus;
using testing::FakePrinting;
using testing::HeldWorkers;
using testing::TestClock;
using Op = actions::PrinterOperation;

// Builds the Succeeded status expected for the operation under key; failed below does the same for
// Failed. Both have the same signature, so EveryTakenOperationEnds can keep either in its case
// table.
OperationStatus succeeded(const std::string& key, std::string message) {
  return OperationStatus::Succeeded{key, std::move(message)};
}
OperationStatus failed(const std::string& key, std::string message) {
  return OperationStatus::Failed{key, std::move(message)};
}

// Every test starts with two queues (Office enabled, Photo paused), job "12", one scanner and one
// driverless printer for discovery to find. The pane is built only when a test calls make_pane or
// open_pane, so a test can change the backend or refuse workers before the pane first reads.
class PrintersPaneTest : public ::testing::Test {
 public:
  PrintersPaneTest() {
    // Photo starts paused so the enabled key can be checked both ways: pressing it pauses Office
    // and resumes Photo.
    backend->set_queues(std::vector{testing::queue("Office"), testing::queue("Photo", QueueState::Paused)});
    backend->set_jobs(std::vector{testing::job("12")});
    backend->set_scanners(std::vector<printing::Scanner>{{"airscan:e0:Hall", "eSCL Hall MFP"}});
    backend->set_driverless(std::vector<printing::DriverlessPrinter>{{"ipp://hall.local/ipp/print", "Hall", std::nullopt}});
  }

  // A pane on the harness's cells; its first reading not yet run.
  void make_pane() {
    // The pane is wired to the harness's operation and status cells, so tests can hand it
    // operations and read their outcomes. It has not read anything until it is passed.
    pane = std::make_unique<PrintersPane>(PrintersPane(testing::services_of(backend, workers, clock))
                                              .with_pane_operation(harness.operation_cell())
                                              .with_operation_status(harness.status_cell()));
  }
  // A pane whose first reading is in.
  void open_pane() {
    make_pane();
    settle();
  }
  void pass() { PaneHarness::pass(*pane); }
  // Runs the held workers and passes until none is left.
  void settle() {
    // At most 20 rounds, so a pane that keeps starting workers cannot hang a test. Each round
    // passes first, so that work a worker finished can lead to a follow-up, such as the reading
    // after a change, before workers run again.
    for (int i = 0; i < 20; ++i) {
      pass();
      if (workers->run_all() == 0) {
        pass();
        return;
      }
    }
  }
  // Does not pass. The pane sees the press only at the next pass or settle, so a test can queue
  // several presses before the pane reacts.
  void press(const std::string& key) {
    ASSERT_TRUE(pane->own_document()->put(orvo_doc::kRoot, key, orvo_doc::ScalarValue::boolean(true)));
  }

  PaneHarness harness;
  std::shared_ptr<FakePrinting> backend = std::make_shared<FakePrinting>();
  std::shared_ptr<HeldWorkers> workers = std::make_shared<HeldWorkers>();
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  // Null until make_pane. Some tests reset it to drop the pane while an operation is in hand, or
  // to start over with a fresh pane.
  std::unique_ptr<PrintersPane> pane;
};

// After one pass the status worker is queued but held, so the pane reports refreshing with empty
// lists. Only after settle do the two queues, the one job and the scanner appear.
TEST_F(PrintersPaneTest, ListsAreEmptyUntilTheFirstReadingArrives) {
  make_pane();
  pass();
  EXPECT_TRUE(pane->refreshing());
  EXPECT_TRUE(pane->queues().empty());
  // Opening starts only the status worker; discovery waits for its own key.
  EXPECT_EQ(workers->names(), std::vector<std::string>{"orvo-printer-status"});
  settle();
  EXPECT_FALSE(pane->refreshing());
  EXPECT_EQ(pane->queues().size(), 2u);
  EXPECT_EQ(pane->jobs().size(), 1u);
  EXPECT_EQ(pane->scanners().size(), 1u);
  EXPECT_EQ(pane->notice(), std::nullopt);
}

TEST_F(PrintersPaneTest, FailedReadingsAreJoinedAndKeepTheOldLists) {
  open_pane();
  // All three reads fail together, so the problems are joined in printer, job, scanner order with
  // a middle dot between them.
  backend->set_queues(std::unexpected("no service"));
  backend->set_jobs(std::unexpected("no jobs"));
  backend->set_scanners(std::unexpected("scanimage failed"));
  press(std::string(kRefreshKey));
  settle();
  // What the reading could not read shows with Refresh, not as a printer needing attention.
  EXPECT_EQ(pane->reading_problems(), "Printers: no service · Jobs: no jobs · Scanners: scanimage failed");
  EXPECT_EQ(pane->notice(), std::nullopt);
  EXPECT_EQ(pane->queues().size(), 2u);
  EXPECT_EQ(pane->jobs().size(), 1u);
  EXPECT_EQ(pane->scanners().size(), 1u);

  // The next reading succeeds with Office alone, so a complete reading replaces the list of two
  // queues and clears the problems.
  backend->set_queues(std::vector{testing::queue("Office")});
  backend->set_jobs(std::vector<printing::PrintJob>{});
  backend->set_scanners(std::vector<printing::Scanner>{});
  press(std::string(kRefreshKey));
  settle();
  EXPECT_EQ(pane->reading_problems(), std::nullopt);  // a complete reading clears it
  EXPECT_EQ(pane->queues().size(), 1u);
}

// 2900 ms after the first reading nothing starts, but a wake deadline is set; the extra 100 ms
// reaches three seconds and starts one status worker. A further 10 s while that worker is still
// held starts no second one, so readings never overlap.
TEST_F(PrintersPaneTest, ReadsAgainThreeSecondsAfterTheLastReading) {
  open_pane();
  clock->at += 2900ms;
  pass();
  EXPECT_TRUE(workers->names().empty());
  ASSERT_TRUE(pane->next_wake_deadline().has_value());
  clock->at += 100ms;
  pass();
  EXPECT_EQ(workers->names(), std::vector<std::string>{"orvo-printer-status"});
  clock->at += 10s;  // still running: no second worker
  pass();
  EXPECT_EQ(workers->names().size(), 1u);
}

TEST_F(PrintersPaneTest, OneReadingAndOneSearchAtATime) {
  open_pane();
  // The first Refresh starts the status worker. The second Refresh, seen while that worker is
  // held, starts nothing. Discover starts its worker once, and its repeat does not start another.
  press(std::string(kRefreshKey));
  pass();
  press(std::string(kRefreshKey));
  press(std::string(kDiscoverKey));
  pass();
  press(std::string(kDiscoverKey));
  pass();
  EXPECT_EQ(workers->names(), (std::vector<std::string>{"orvo-printer-status", "orvo-printer-discovery"}));
  EXPECT_TRUE(pane->discovering());
  EXPECT_TRUE(pane->refreshing());
  settle();
  EXPECT_FALSE(pane->discovering());
  ASSERT_EQ(pane->driverless().size(), 1u);
  EXPECT_EQ(pane->driverless()[0].name, "Hall");
}

TEST_F(PrintersPaneTest, ThreadsThatCannotStartAreNoticesAndALaterRequestTriesAgain) {
  // The status thread is refused before the pane opens, so its very first reading cannot start.
  workers->refuse("orvo-printer-status");
  open_pane();
  // The thread's errno text stays in the log.
  EXPECT_EQ(pane->reading_problems(), "Could not start printer status worker: the system reported an error; the details are in the log");
  EXPECT_FALSE(pane->refreshing());
  // Not retried at every pass: the next try is the periodic one.
  ASSERT_TRUE(pane->next_wake_deadline().has_value());
  // The next wake is more than 2000 ms away.
  EXPECT_GT(*pane->next_wake_deadline(), orvo_ui::Deadline::after_millis(2000));

  workers->refuse("orvo-printer-discovery");
  press(std::string(kDiscoverKey));
  pass();
  // Both failures still hold: nothing has been read or searched since.
  EXPECT_EQ(pane->discovery_failure(),
            "Could not start printer discovery: the system reported an error; the details are in the log");
  EXPECT_EQ(pane->reading_problems(),
            "Could not start printer status worker: the system reported an error; the details are in the log");
  EXPECT_FALSE(pane->discovering());

  // Once refusals are lifted, explicit Refresh and Discover presses start both workers, the lists
  // fill and no notice remains.
  workers->refuse(std::nullopt);
  press(std::string(kRefreshKey));
  press(std::string(kDiscoverKey));
  settle();
  EXPECT_EQ(pane->queues().size(), 2u);
  EXPECT_EQ(pane->notice(), std::nullopt);
}

TEST_F(PrintersPaneTest, PressesCallTheBackendAndEachChangeIsFollowedByAReading) {
  // A job cancelled rests until Refresh: the retry is of another job.
  backend->set_jobs(std::vector{testing::job("12"), testing::job("13", printing::JobState::Stopped)});
  open_pane();
  const struct {
    std::string key;
    std::string change;
  } cases[] = {
      {printer_queue_key("enabled", "Office"), "pause Office"},  // a queue that is not paused pauses
      {printer_queue_key("enabled", "Photo"), "resume Photo"},   // a paused one resumes
      {printer_queue_key("default", "Photo"), "default Photo"},
      {print_job_key("cancel", "12"), "cancel 12"},
      {print_job_key("retry", "13"), "retry 13"},
      {printer_queue_key("add", "ipp://hall.local/ipp/print"), "add ipp://hall.local/ipp/print"},
  };
  // Discovery runs first so the hall printer is in the driverless list before its add key is
  // pressed.
  press(std::string(kDiscoverKey));
  settle();
  // For each press, a pass starts exactly one action worker. After it runs and the pane is passed,
  // the backend holds the change and exactly one status worker is queued for the reading that
  // follows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    press(c.key);
    pass();
    EXPECT_EQ(workers->names(), std::vector<std::string>{"orvo-printer-action"});
    workers->run_all();
    pass();
    EXPECT_EQ(backend->changes().back(), c.change);
    EXPECT_EQ(workers->names(), std::vector<std::string>{"orvo-printer-status"});  // the reading after it
    settle();
  }
}

TEST_F(PrintersPaneTest, AFailedChangeIsANoticeThatTheNextSuccessClears) {
  open_pane();
  harness.mark_running("settings.printer-operation:\"Refresh\"");  // another operation runs meanwhile
  // The backend's text says Forbidden, but the notice expected below reads "permission was
  // refused". The failure's kind shapes the notice, not only its raw message.
  backend->fail_changes(printing::Failure(printing::FailureKind::Refused, "Could not pause the printer: Forbidden"));
  press(printer_queue_key("enabled", "Office"));
  settle();
  EXPECT_EQ(pane->notice(), "Could not pause the printer: permission was refused");
  // A plain press never ends an operation it was not asked for.
  EXPECT_TRUE(harness.status().is_running("settings.printer-operation:\"Refresh\""));
  backend->fail_changes(std::nullopt);
  press(printer_queue_key("enabled", "Office"));
  settle();
  // The same press succeeding clears the earlier notice.
  EXPECT_EQ(pane->notice(), std::nullopt);
}

TEST_F(PrintersPaneTest, RemovalTakesTwoPressesAndATypedRemoveOne) {
  open_pane();
  // The first press only marks Office as pending and makes no backend change. confirm_remove
  // clears the mark and makes the single remove.
  press(printer_queue_key("remove", "Office"));
  settle();
  EXPECT_EQ(pane->pending_removal(), "Office");
  EXPECT_TRUE(backend->changes().empty());
  press(printer_queue_key("confirm_remove", "Office"));
  settle();
  EXPECT_EQ(pane->pending_removal(), std::nullopt);
  EXPECT_EQ(backend->changes(), std::vector<std::string>{"remove Office"});

  // A typed Remove marks the queue as the row's first press does; the confirmation removes it.
  const auto key = harness.hand_over(Op(Op::Remove{"Photo"}));
  settle();
  // Still one change: a typed Remove removes nothing by itself, yet its status already succeeds
  // with the kRemovalAsked text naming Photo.
  EXPECT_EQ(backend->changes().size(), 1u);
  EXPECT_EQ(pane->pending_removal(), "Photo");
  EXPECT_EQ(harness.status(), succeeded(key, fmt::format(fmt::runtime(kRemovalAsked), "Photo")));
  press(printer_queue_key("confirm_remove", "Photo"));
  settle();
  EXPECT_EQ(backend->changes().back(), "remove Photo");
}

TEST_F(PrintersPaneTest, OperationsActOnTheQueueWithExactlyTheirName) {
  // The two names differ only in case and separator. Every operation below must act on "office 1"
  // and never on "Office-1".
  backend->set_queues(std::vector{testing::queue("Office-1"), testing::queue("office 1")});
  open_pane();
  auto key = harness.hand_over(Op(Op::SetDefault{"office 1"}));
  settle();
  EXPECT_EQ(harness.status(), succeeded(key, std::string(kCompleted)));
  key = harness.hand_over(Op(Op::Remove{"office 1"}));
  settle();
  EXPECT_EQ(pane->pending_removal(), "office 1");
  EXPECT_EQ(backend->changes(), (std::vector<std::string>{"default office 1"}));
  // Each row has keys of its own: a press acts on its own queue.
  press(printer_queue_key("enabled", "office 1", {"Office-1", "office 1"}));
  settle();
  EXPECT_EQ(backend->changes().back(), "pause office 1");
}

TEST_F(PrintersPaneTest, EveryTakenOperationEnds) {
  open_pane();
  // Each case gives the operation, the builder for its expected status, the message, and the
  // single backend change it should cause, or none.
  const struct {
    Op operation;
    OperationStatus (*outcome)(const std::string&, std::string);
    std::string message;
    std::optional<std::string> change;
  } cases[] = {
      {Op::Refresh{}, succeeded, std::string(kCompleted), std::nullopt},
      {Op::Discover{}, succeeded, std::string(kCompleted), std::nullopt},
      {Op::SetDefault{"Basement"}, failed, std::string(kQueueGone), std::nullopt},
      {Op::Remove{"Basement"}, failed, std::string(kQueueGone), std::nullopt},
      {Op::SetEnabled{"Basement", true}, failed, std::string(kQueueGone), std::nullopt},
      {Op::CancelJob{"99"}, failed, std::string(kJobGone), std::nullopt},
      {Op::RetryJob{"99"}, failed, std::string(kJobGone), std::nullopt},
      // The state it asks for already holds.
      {Op::SetEnabled{"Office", true}, succeeded, std::string(kCompleted), std::nullopt},
      {Op::SetEnabled{"Photo", false}, succeeded, std::string(kCompleted), std::nullopt},
      {Op::SetEnabled{"Office", false}, succeeded, std::string(kCompleted), "pause Office"},
      {Op::SetEnabled{"Photo", true}, succeeded, std::string(kCompleted), "resume Photo"},
      {Op::CancelJob{"12"}, succeeded, std::string(kCompleted), "cancel 12"},
      {Op::RetryJob{"12"}, succeeded, std::string(kCompleted), "retry 12"},
  };
  // Basement and job 99 do not exist, so those operations fail with kQueueGone or kJobGone and
  // change nothing. A SetEnabled whose state already holds succeeds with no change; the other
  // cases succeed with exactly one change.
  for (const auto& c : cases) {
    const auto key = harness.hand_over(c.operation);
    SCOPED_TRACE(key);
    const auto before = backend->changes().size();
    settle();
    EXPECT_EQ(harness.status(), c.outcome(key, c.message));
    if (c.change) {
      ASSERT_EQ(backend->changes().size(), before + 1);
      EXPECT_EQ(backend->changes().back(), *c.change);
    } else {
      EXPECT_EQ(backend->changes().size(), before);
    }
  }
}

TEST_F(PrintersPaneTest, RefreshAndDiscoverEndWithTheirMessages) {
  open_pane();
  press(std::string(kDiscoverKey));
  settle();
  // A refresh taken while a reading runs ends with that reading.
  press(std::string(kRefreshKey));
  pass();
  // The queue read is made to fail before the held reading runs, so the reading that the
  // handed-over Refresh joins reports that failure as its status.
  backend->set_queues(std::unexpected("no service"));
  auto key = harness.hand_over(Op(Op::Refresh{}));
  pass();
  // Still one worker: the Refresh started no second reading but waits on the one already queued.
  EXPECT_EQ(workers->names().size(), 1u);
  EXPECT_TRUE(harness.status().is_running(key));
  settle();
  EXPECT_EQ(harness.status(), failed(key, "Printers: no service"));

  backend->set_driverless(std::unexpected("Could not search for printers: no network"));
  key = harness.hand_over(Op(Op::Discover{}));
  settle();
  EXPECT_EQ(harness.status(), failed(key, "Could not search for printers: no network"));
  EXPECT_EQ(pane->driverless().size(), 1u);  // the earlier list stays

  // A refused discovery thread ends the Discover as Failed, with the start message as its text.
  workers->refuse("orvo-printer-discovery");
  key = harness.hand_over(Op(Op::Discover{}));
  settle();
  EXPECT_EQ(harness.status(),
            failed(key, "Could not start printer discovery: the system reported an error; the details are in the log"));
}

TEST_F(PrintersPaneTest, AnOperationBeforeTheFirstReadingWaitsForIt) {
  make_pane();
  auto key = harness.hand_over(Op(Op::SetEnabled{"Photo", true}));
  pass();
  // Taken at once, so the cell is free, but carried out only on the list the reading brings.
  EXPECT_FALSE(harness.operation_cell().snapshot().has_value());
  EXPECT_TRUE(harness.status().is_running(key));
  EXPECT_TRUE(backend->changes().empty());
  settle();
  EXPECT_EQ(harness.status(), succeeded(key, std::string(kCompleted)));
  EXPECT_EQ(backend->changes(), std::vector<std::string>{"resume Photo"});

  // A fresh pane again takes the operation before its first reading. Once the reading shows there
  // is no Basement, the Remove fails with kQueueGone.
  pane.reset();
  make_pane();
  key = harness.hand_over(Op(Op::Remove{"Basement"}));
  settle();
  EXPECT_EQ(harness.status(), failed(key, std::string(kQueueGone)));
}

// The cancel is taken at the first pass. The harness is then marked as running Discover, and the
// cancel still reaches the backend, but its outcome must leave the Discover key's running state
// untouched.
TEST_F(PrintersPaneTest, OutcomesGoOnlyUnderTheOperationsOwnKey) {
  open_pane();
  const auto key = harness.hand_over(Op(Op::CancelJob{"12"}));
  pass();
  harness.mark_running("settings.printer-operation:\"Discover\"");  // the runner moved on
  settle();
  EXPECT_TRUE(harness.status().is_running("settings.printer-operation:\"Discover\""));
  EXPECT_EQ(backend->changes(), std::vector<std::string>{"cancel 12"});
  (void)key;
}

// The pane takes SetDefault in one pass and is destroyed before any worker runs. Destruction alone
// must end the operation as Failed with kInterruptedSentence.
TEST_F(PrintersPaneTest, APaneDroppedWithAnOperationInHandEndsIt) {
  make_pane();
  const auto key = harness.hand_over(Op(Op::SetDefault{"Office"}));
  pass();
  pane.reset();
  EXPECT_EQ(harness.status(), failed(key, std::string(kInterruptedSentence)));
}

}  // namespace
}  // namespace settings::panes::printers
