// The Displays page follows the display service while it stays open: the service starting wakes
// the window and brings the page's layout controls to life, the service ending brings the caption
// back, and a layout request from outside asks whether the service runs now.
#include <atomic>

#include <gtest/gtest.h>

#include "display_fixture.h"
#include "display_stand_in.h"
#include "orvo_ui/wake.h"
#include "panes/service_presence.h"

namespace settings::panes::display::testing {
namespace {

using panes::testing::find_widget;

constexpr std::string_view kCaption = "The display service is not running, so displays cannot be arranged or changed here.";

// Counts the window's wakes, as the frame loop would be woken.
class CountedWakes final : public orvo_ui::LoopSignal {
 public:
  CountedWakes() { orvo_ui::wake::install(this); }
  ~CountedWakes() override { orvo_ui::wake::install(nullptr); }
  void signal() override {
    ++count;
    orvo_ui::wake::clear_pending();
  }
  // Waits, with no pass of the page, until the window is woken; at most two seconds.
  bool woken() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (count == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return count.exchange(0) > 0;
  }
  std::atomic<int> count{0};
};

// A pane on the machine's own display service watch, in the harness's home.
Mounted mounted_with_watch() {
  return Mounted(kTwoOutputs, true, [](Mounted&, DisplayServices& services) {
    const DisplayServices real = real_display_services();
    services.service_running = real.service_running;
    services.watch_service = real.watch_service;
  });
}

// Whether a frame of the page opens with the caption. A frame loop that ends shuts the process's
// wakes down: a test looks at a frame only after its last wake.
bool shows_caption(DisplayPane& pane) {
  panes::testing::PaneInALoop window(pane, 1280, 800);
  window.frame();
  return find_widget(pane, kServiceMissingId) != nullptr;
}

TEST(DisplaysFollowTheService, StartingAndStoppingTheServiceIsSeenWithoutInput) {
  Mounted page = mounted_with_watch();
  ASSERT_TRUE(page.pane->display_service().missing());
  CountedWakes wakes;

  {
    StandIn stand_in;
    stand_in.start(page.harness.home());
    EXPECT_TRUE(wakes.woken()) << "the window is woken when the service starts";
    page.pass();
    EXPECT_FALSE(page.pane->display_service().missing());
  }
  // The stand-in has ended.
  EXPECT_TRUE(wakes.woken()) << "the window is woken when the service ends";
  page.pass();
  EXPECT_TRUE(page.pane->display_service().missing());
  EXPECT_TRUE(shows_caption(*page.pane));
}

TEST(DisplaysFollowTheService, ALayoutRequestAsksWhetherTheServiceRunsNow) {
  Mounted page = mounted_with_watch();
  ASSERT_TRUE(page.pane->display_service().missing());
  StandIn stand_in;
  stand_in.start(page.harness.home());
  // No pass in between: the page has not looked since the service started.
  (void)page.run(actions::DisplayOperation::SetHdr{"HDMI-A-1", true});
  const auto status = page.harness.status();
  const auto* failed = std::get_if<panes::OperationStatus::Failed>(&status);
  EXPECT_TRUE(!failed || failed->message != kCaption) << "not refused from the page's last look";
  EXPECT_FALSE(page.pane->display_service().missing());
}

}  // namespace
}  // namespace settings::panes::display::testing
