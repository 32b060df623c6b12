// A double-click or a key pressed twice on a job's Cancel or on a queue's "Remove printer" acts
// once: the row the person removed keeps its place at rest, saying what became of it, so the second
// press lands on it and reaches no other job or printer, whether the service lists the row after or
// not; the person's Refresh then lets it go, and the focus on it passes to Refresh, not to another
// row's action.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_printing.h"
#include "harness/pane_harness.h"
#include "orvo_ui/widgets/button.h"
#include "panes/printers/printer_keys.h"
#include "panes/printers/printers_pane.h"

namespace settings::panes::printers {
namespace {

using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;
using printing::JobState;

enum class Press { TwoClicks, SpaceTwice, SpaceThenEnter };
enum class Target { JobCancel, RemovePrinter };
// What the service lists of the row after the change: nothing, or the row in its new state.
enum class After { Gone, StillListed };

struct OnePressCase {
  const char* name;
  Target target;
  Press press;
  After after;
  std::string change;
};

void PrintTo(const OnePressCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> kQueues{"Office", "Photo", "Lab"};
const std::vector<std::string> kJobIds{"12", "13", "14"};

std::vector<printing::PrinterQueue> queues_but(std::optional<std::string> left_out) {
  std::vector<printing::PrinterQueue> queues;
  for (const auto& name : kQueues) {
    if (name != left_out) queues.push_back(testing::queue(name));
  }
  return queues;
}

std::vector<printing::PrintJob> jobs_with(std::optional<std::string> changed, After after) {
  std::vector<printing::PrintJob> jobs;
  for (const auto& id : kJobIds) {
    if (id != changed) jobs.push_back(testing::job(id));
    else if (after == After::StillListed) jobs.push_back(testing::job(id, JobState::Canceled));
  }
  return jobs;
}

struct Page {
  Page() {
    backend->set_queues(queues_but(std::nullopt));
    backend->set_jobs(jobs_with(std::nullopt, After::Gone));
    backend->set_scanners(std::vector<printing::Scanner>{});
    backend->set_driverless(std::vector<printing::DriverlessPrinter>{});
    pane = std::make_unique<PrintersPane>(PrintersPane(testing::services_of(backend, workers, clock))
                                              .with_pane_operation(harness.operation_cell())
                                              .with_operation_status(harness.status_cell()));
    window.emplace(*pane, 1280, 1100);
    settle();
  }
  // The workers held so far (the change, the reading after it) come back, as a fast service's do.
  void settle() {
    window->frame();
    for (int i = 0; i < 20 && workers->run_all() > 0; ++i) window->frame();
  }
  orvo_ui::Widget* widget(std::string_view id) { return find_widget(*pane, id); }
  bool enabled(std::string_view id) {
    auto* found = widget(id);
    return found && found->is_enabled();
  }
  std::optional<std::string> focused_id() const {
    const orvo_ui::Widget* focused = window->focused();
    return focused ? focused->widget_id() : std::nullopt;
  }
  bool tab_to(std::string_view id) {
    for (int i = 0; i < 80 && focused_id() != id; ++i) window->press(orvo_ui::NamedKey::Tab);
    return focused_id() == id;
  }

  PaneHarness harness;
  std::shared_ptr<testing::FakePrinting> backend = std::make_shared<testing::FakePrinting>();
  std::shared_ptr<panes::testing::HeldWorkers> workers = std::make_shared<panes::testing::HeldWorkers>();
  std::shared_ptr<testing::TestClock> clock = std::make_shared<testing::TestClock>();
  std::unique_ptr<PrintersPane> pane;
  std::optional<PaneInALoop> window;
};

std::string job_key(std::string_view word, std::string_view id) { return print_job_key(word, id, kJobIds); }
std::string queue_key(std::string_view word, std::string_view name) { return printer_queue_key(word, name, kQueues); }

class PrintersOnePress : public ::testing::TestWithParam<OnePressCase> {};

TEST_P(PrintersOnePress, TheSecondPressReachesNoOtherRow) {
  const OnePressCase& c = GetParam();
  Page page;
  std::string aimed;
  std::string said;
  if (c.target == Target::JobCancel) {
    aimed = job_key("cancel", "13");
    said = "Canceled.";
  } else {
    ASSERT_NE(page.widget(queue_key("remove", "Photo")), nullptr);
    page.window->click(*page.widget(queue_key("remove", "Photo")));
    ASSERT_EQ(page.pane->pending_removal(), "Photo");
    aimed = queue_key("confirm_remove", "Photo");
    said = "Removed.";
  }
  ASSERT_NE(page.widget(aimed), nullptr) << aimed;
  const orvo_ui::Point at = page.widget(aimed)->get_rect().center();
  if (c.press != Press::TwoClicks) {
    ASSERT_TRUE(page.tab_to(aimed));
  }

  // The first press, then the change and the reading after it come back before the second.
  if (c.press == Press::TwoClicks) page.window->click_at(at);
  else page.window->press(orvo_ui::NamedKey::Space);
  if (c.target == Target::JobCancel) page.backend->set_jobs(jobs_with("13", c.after));
  else page.backend->set_queues(queues_but(std::string("Photo")));
  page.settle();
  if (c.press == Press::TwoClicks) page.window->click_at(at);
  else page.window->press(c.press == Press::SpaceThenEnter ? orvo_ui::NamedKey::Enter : orvo_ui::NamedKey::Space);
  page.settle();

  EXPECT_EQ(page.backend->changes(), std::vector<std::string>{c.change}) << "one change, on the row aimed at";
  EXPECT_NE(page.widget(aimed), nullptr) << "the row keeps its place with the control pressed";
  EXPECT_FALSE(page.enabled(aimed)) << "at rest";
  EXPECT_TRUE(shows_text(*page.pane, said));
  EXPECT_EQ(page.widget(aimed)->get_rect().center(), at) << "nothing moved under the pointer";
  if (c.press != Press::TwoClicks) {
    EXPECT_EQ(page.focused_id(), aimed) << "the focus stays on the control at rest";
  }
  EXPECT_TRUE(page.enabled(c.target == Target::JobCancel ? job_key("cancel", "14") : queue_key("enabled", "Lab")))
      << "the row after it is live";

  // A Refresh another program asks for keeps the row in its place, at rest, with the focus on it: a
  // key after it acts on no other row. The person's own Refresh then lets it go.
  (void)page.harness.hand_over(panes::PaneOperation(actions::PrinterOperation(actions::PrinterOperation::Refresh{})));
  page.settle();
  ASSERT_NE(page.widget(aimed), nullptr) << "an outside Refresh closes no row up";
  EXPECT_EQ(page.widget(aimed)->get_rect().center(), at);
  EXPECT_FALSE(page.enabled(aimed));
  if (c.press != Press::TwoClicks) {
    EXPECT_EQ(page.focused_id(), aimed);
    page.window->press(orvo_ui::NamedKey::Space);
    page.settle();
    EXPECT_EQ(page.backend->changes(), std::vector<std::string>{c.change});
  }
  page.window->click(*page.widget(std::string(kRefreshKey)));
  page.settle();
  EXPECT_EQ(page.widget(aimed), nullptr) << "the person's Refresh settles the service's list";
  EXPECT_FALSE(shows_text(*page.pane, said));
  EXPECT_EQ(page.backend->changes(), std::vector<std::string>{c.change});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintersOnePress,
    ::testing::Values(
        OnePressCase{"CancelTwoClicksJobGone", Target::JobCancel, Press::TwoClicks, After::Gone, "cancel 13"},
        OnePressCase{"CancelTwoClicksJobListedCanceled", Target::JobCancel, Press::TwoClicks, After::StillListed,
                     "cancel 13"},
        OnePressCase{"CancelSpaceTwice", Target::JobCancel, Press::SpaceTwice, After::Gone, "cancel 13"},
        OnePressCase{"CancelSpaceThenEnter", Target::JobCancel, Press::SpaceThenEnter, After::StillListed,
                     "cancel 13"},
        OnePressCase{"RemovePrinterTwoClicks", Target::RemovePrinter, Press::TwoClicks, After::Gone, "remove Photo"},
        OnePressCase{"RemovePrinterSpaceTwice", Target::RemovePrinter, Press::SpaceTwice, After::Gone, "remove Photo"},
        OnePressCase{"RemovePrinterSpaceThenEnter", Target::RemovePrinter, Press::SpaceThenEnter, After::Gone,
                     "remove Photo"}),
    [](const ::testing::TestParamInfo<OnePressCase>& info) { return std::string(info.param.name); });

// A change that fails leaves the row live again, with the failure in the attention card; a row the
// service stops listing while the page reads by itself keeps its place, saying so, and an outside
// request for it is answered that it is no longer available.
TEST(PrintersRowsRest, AFailedCancelIsLiveAgainAndARowThatWentKeepsItsPlace) {
  Page page;
  page.backend->fail_changes(printing::Failure(printing::FailureKind::Other, "the job is busy", "the print job"));
  page.window->click(*page.widget(job_key("cancel", "13")));
  page.settle();
  EXPECT_TRUE(page.enabled(job_key("cancel", "13")));
  EXPECT_FALSE(page.pane->job_rests().contains("13"));
  ASSERT_TRUE(page.pane->notice().has_value());

  const orvo_ui::Point lab = page.widget(queue_key("enabled", "Lab"))->get_rect().center();
  page.backend->set_queues(queues_but(std::string("Photo")));
  page.clock->at += kRefreshInterval;
  page.settle();
  EXPECT_EQ(page.widget(queue_key("enabled", "Lab"))->get_rect().center(), lab) << "Lab stays where it was";
  EXPECT_FALSE(page.enabled(queue_key("enabled", "Photo")));
  EXPECT_TRUE(shows_text(*page.pane, "No longer available"));
  const std::string key =
      page.harness.hand_over(panes::PaneOperation(actions::PrinterOperation(actions::PrinterOperation::SetEnabled{"Photo", false})));
  page.settle();
  EXPECT_EQ(page.harness.status(), OperationStatus(OperationStatus::Failed{key, std::string(kQueueGone)}));
}

}  // namespace
}  // namespace settings::panes::printers
