// A printer button's answer stands on the line it was pressed on: "Printer operation completed." on
// the row of the printer or job changed, what Refresh found beside Refresh. No row moves under the
// pointer while it shows.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_printing.h"
#include "harness/pane_harness.h"
#include "panes/printers/printer_keys.h"
#include "panes/printers/printers_pane.h"

namespace settings::panes::printers::answer_in_place {
namespace {

using panes::testing::answered_beside;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::PlacesBelow;
using printing::JobState;

// Both lists are passed whole to printer_queue_key and print_job_key, and are also used to fill
// the fake backend.
const std::vector<std::string> kQueues{"Office", "Photo", "Lab"};
const std::vector<std::string> kJobIds{"12", "13"};

struct Page {
  Page() {
    std::vector<printing::PrinterQueue> queues;
    for (const auto& name : kQueues) queues.push_back(testing::queue(name));
    backend->set_queues(queues);
    // Job 12 is stopped, so its row has a Retry button; job 13 keeps testing::job's default state.
    backend->set_jobs(std::vector<printing::PrintJob>{testing::job("12", JobState::Stopped), testing::job("13")});
    backend->set_scanners(std::vector<printing::Scanner>{});
    backend->set_driverless(std::vector<printing::DriverlessPrinter>{});
    pane = std::make_unique<PrintersPane>(PrintersPane(testing::services_of(backend, workers, clock))
                                              .with_pane_operation(harness.operation_cell())
                                              .with_operation_status(harness.status_cell()));
    window.emplace(*pane, 1280, 1400);
    settle();
  }
  void settle() {
    window->frame();
    // The condition is checked before each extra frame, so a round that runs no worker draws
    // nothing more, and there are at most 20 extra frames.
    for (int i = 0; i < 20 && workers->run_all() > 0; ++i) window->frame();
    // A final frame draws what the last workers returned.
    window->frame();
  }

  PaneHarness harness;
  std::shared_ptr<testing::FakePrinting> backend = std::make_shared<testing::FakePrinting>();
  std::shared_ptr<panes::testing::HeldWorkers> workers = std::make_shared<panes::testing::HeldWorkers>();
  std::shared_ptr<testing::TestClock> clock = std::make_shared<testing::TestClock>();
  std::unique_ptr<PrintersPane> pane;
  // std::optional lets the window be built in the constructor body once the pane exists.
  std::optional<PaneInALoop> window;
};

TEST(PrintersAnswerInPlace, AnAnswerMovesNoRowBelowIt) {
  struct Case {
    std::string button;
    std::string_view sentence;
  };
  const Case cases[] = {
      {printer_queue_key("enabled", "Office", kQueues), kCompleted},
      {printer_queue_key("default", "Photo", kQueues), kCompleted},
      {print_job_key("retry", "12", kJobIds), kCompleted},
      {std::string(kRefreshKey), kPrintersRefreshed},
  };
  // Each case builds a fresh Page, so no earlier click or answer is on screen.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Page page;
    ASSERT_NE(find_widget(*page.pane, c.button), nullptr);
    // Positions below the button are taken before the click. The size check keeps unmoved() from
    // passing when there is nothing to compare.
    const PlacesBelow below(*page.pane, c.button);
    ASSERT_GT(below.size(), 0u);
    page.window->click(*find_widget(*page.pane, c.button));
    // settle() runs the change and the reading after it before the answer and the positions are
    // checked.
    page.settle();
    EXPECT_TRUE(answered_beside(*page.pane, c.button, c.sentence));
    EXPECT_TRUE(below.unmoved(*page.pane));
  }
}

}  // namespace
}  // namespace settings::panes::printers::answer_in_place
