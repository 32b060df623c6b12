// The page reads the printing service by itself every few seconds, and its Refresh reads
// "Refreshing…" meanwhile: a click on it then, at once or held as people press, is still the
// person's Refresh, and says what it found. The clicks come through the offscreen script at the
// person's pace.
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fake_printing.h"
#include "harness/pane_harness.h"
#include "harness/script_loop.h"
#include "orvo_ui/widgets/button.h"
#include "panes/printers/printer_keys.h"
#include "panes/printers/printers_pane.h"

namespace settings::panes::printers {
namespace {

using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::ScriptLoop;
using panes::testing::texts_of;

struct RefreshPage {
  RefreshPage() {
    backend->set_queues(std::vector{testing::queue("Office")});
    backend->set_jobs(std::vector<printing::PrintJob>{});
    backend->set_scanners(std::vector<printing::Scanner>{});
    backend->set_driverless(std::vector<printing::DriverlessPrinter>{});
    pane = std::make_unique<PrintersPane>(PrintersPane(testing::services_of(backend, workers, clock))
                                              .with_pane_operation(harness.operation_cell())
                                              .with_operation_status(harness.status_cell()));
    loop = std::make_unique<ScriptLoop>(*pane, 1280, 800);
    read();
  }
  // Runs the held readings and draws until none is left.
  void read() {
    for (int i = 0; i < 20; ++i) {
      loop->frame();
      if (workers->run_all() == 0) break;
    }
    loop->frame();
  }
  std::string refresh_label() {
    auto* button = dynamic_cast<orvo_ui::Button*>(find_widget(*pane, kRefreshKey));
    return button ? button->label() : std::string("(none)");
  }
  bool says(std::string_view sentence) {
    const auto texts = texts_of(*pane);
    return std::find(texts.begin(), texts.end(), sentence) != texts.end();
  }

  PaneHarness harness;
  std::shared_ptr<testing::FakePrinting> backend = std::make_shared<testing::FakePrinting>();
  std::shared_ptr<testing::HeldWorkers> workers = std::make_shared<testing::HeldWorkers>();
  std::shared_ptr<testing::TestClock> clock = std::make_shared<testing::TestClock>();
  std::unique_ptr<PrintersPane> pane;
  std::unique_ptr<ScriptLoop> loop;
};

TEST(RefreshDuringTheOwnReading, AClickOnTheRelabelledRefreshActs) {
  for (const int held_ms : {0, 100}) {
    SCOPED_TRACE(held_ms);
    RefreshPage page;
    ASSERT_EQ(page.refresh_label(), "Refresh");
    const std::string at = page.loop->at(*find_widget(*page.pane, kRefreshKey));
    page.loop->run("move " + at + "\nsleep 50");

    // The page's own reading begins under the still pointer.
    page.clock->at += kRefreshInterval;
    page.loop->frame();
    ASSERT_EQ(page.refresh_label(), "Refreshing…");
    page.loop->run("press " + at + "\nsleep " + std::to_string(held_ms) + "\nrelease " + at + "\nsleep 20");

    page.read();
    EXPECT_EQ(page.refresh_label(), "Refresh");
    EXPECT_TRUE(page.says(kPrintersRefreshed)) << "the click did nothing";
  }
}

}  // namespace
}  // namespace settings::panes::printers
