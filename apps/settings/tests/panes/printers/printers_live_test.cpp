// The Printers page follows the print service while it stays open: its timed reading brings the
// page back when the service returns and empties it when the service goes, and an outside request
// is decided on a fresh reading, not on what the page last knew.
#include <algorithm>

#include <gtest/gtest.h>

#include "fake_printing.h"
#include "harness/pane_harness.h"
#include "panes/printers/printer_keys.h"
#include "panes/printers/printers_pane.h"

namespace settings::panes::printers {
namespace {

using namespace std::chrono_literals;
using panes::testing::PaneHarness;
using panes::testing::texts_of;
using panes::OperationStatus;
using Op = actions::PrinterOperation;

constexpr std::string_view kMissing = "the printing service is not running";
constexpr std::string_view kCaption =
    "The print service is not running, so printers and print jobs cannot be shown or changed here.";

struct LivePrinters {
  LivePrinters() {
    service_goes();
    backend->set_scanners(std::vector<printing::Scanner>{});
    backend->set_driverless(std::vector<printing::DriverlessPrinter>{});
    pane = std::make_unique<PrintersPane>(PrintersPane(testing::services_of(backend, workers, clock))
                                              .with_pane_operation(harness.operation_cell())
                                              .with_operation_status(harness.status_cell()));
    window.emplace(*pane, 1280, 800);
    settle();
  }
  void service_comes() {
    backend->set_queues(std::vector{testing::queue("Office")});
    backend->set_jobs(std::vector{testing::job("12")});
  }
  void service_goes() {
    const printing::Failure missing(printing::FailureKind::NotRunning, std::string(kMissing), "the printing service");
    backend->set_queues(std::unexpected(missing));
    backend->set_jobs(std::unexpected(missing));
  }
  void settle() {
    for (int i = 0; i < 20; ++i) {
      PaneHarness::pass(*pane);
      if (workers->run_all() == 0) break;
    }
    PaneHarness::pass(*pane);
  }
  // The time of the next timed reading passes, with no input.
  void wait_for_reading() {
    clock->at += kRefreshInterval;
    settle();
  }
  bool shows(std::string_view text) {
    window->frame();
    const auto texts = texts_of(*pane);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  PaneHarness harness;
  std::shared_ptr<testing::FakePrinting> backend = std::make_shared<testing::FakePrinting>();
  std::shared_ptr<panes::testing::HeldWorkers> workers = std::make_shared<panes::testing::HeldWorkers>();
  std::shared_ptr<testing::TestClock> clock = std::make_shared<testing::TestClock>();
  std::unique_ptr<PrintersPane> pane;
  std::optional<panes::testing::PaneInALoop> window;
};

TEST(PrintersFollowTheService, TheTimedReadingBringsThePageBackAndEmptiesItWhenTheServiceGoes) {
  LivePrinters page;
  ASSERT_TRUE(page.pane->presence().missing());
  EXPECT_TRUE(page.shows(kCaption));

  page.service_comes();
  page.wait_for_reading();
  EXPECT_FALSE(page.pane->presence().missing());
  EXPECT_FALSE(page.shows(kCaption));
  EXPECT_TRUE(page.shows("Office"));
  EXPECT_TRUE(page.pane->controls().live());
  EXPECT_EQ(page.pane->jobs().size(), 1u);

  page.service_goes();
  page.wait_for_reading();
  EXPECT_TRUE(page.shows(kCaption));
  EXPECT_FALSE(page.shows("Office")) << "no queue the page can no longer know";
  EXPECT_TRUE(page.pane->queues().empty());
  EXPECT_TRUE(page.pane->jobs().empty());
  EXPECT_FALSE(page.pane->controls().live());
}

TEST(PrintersFollowTheService, AnOutsideRequestIsDecidedOnAFreshReading) {
  LivePrinters page;
  ASSERT_TRUE(page.pane->presence().missing());
  // The service is back before the page's next timed reading: the request reads it first.
  page.service_comes();
  const std::string key = page.harness.hand_over(panes::PaneOperation(Op(Op::SetDefault{"Office"})));
  page.settle();
  EXPECT_EQ(page.harness.status(), OperationStatus(OperationStatus::Succeeded{key, "Printer operation completed."}));
  EXPECT_EQ(page.backend->changes(), std::vector<std::string>{"default Office"});
}

}  // namespace
}  // namespace settings::panes::printers
