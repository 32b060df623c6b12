// The Accessibility page opened while the on-screen keyboard's desktop entry is a FIFO: the page is
// built at once, says it is checking, and takes the worker's answer when it comes.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/held_workers.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "orvo_testing/scoped_env.h"
#include "panes/accessibility/accessibility_pane.h"

namespace settings::panes::accessibility {
namespace {

using orvo_testing::ScopedEnv;

constexpr std::string_view kNotInstalled = "Not installed — add the signed so.orvo.osk system package";

struct FifoEntry {
  testing::PaneHarness harness;
  ScopedEnv data{"XDG_DATA_HOME", (harness.home().root() / "xdg-data").string()};
  ScopedEnv dirs{"XDG_DATA_DIRS", (harness.home().root() / "no-system-data").string()};
  testing::HeldWorkers workers;

  FifoEntry() {
    const auto applications = harness.home().root() / "xdg-data/applications";
    std::filesystem::create_directories(applications);
    EXPECT_EQ(::mkfifo((applications / "so.orvo.osk.desktop").c_str(), 0600), 0);
  }
  std::unique_ptr<AccessibilityPane> open() {
    return AccessibilityPane::load(
        [this](std::string name, std::function<void()> work) { return workers.start(std::move(name), std::move(work)); });
  }
};

long count(const std::vector<std::string>& texts, std::string_view text) { return std::ranges::count(texts, text); }

TEST(AccessibilityPageReads, AFifoForTheKeyboardEntryLeavesThePageCheckingUntilItsWorkerAnswers) {
  FifoEntry f;
  auto pane = f.open();
  testing::PaneInALoop ui(*pane, 1280, 800);
  // Built with the look held: nothing was read for it on this thread.
  EXPECT_EQ(f.workers.names(), std::vector<std::string>{std::string(kProgramsThread)});
  auto shown = testing::texts_of(*pane);
  EXPECT_EQ(count(shown, kChecking), 2);
  EXPECT_EQ(count(shown, kNotInstalled), 0);
  EXPECT_EQ(testing::find_widget(*pane, "a11y.on_screen_keyboard"), nullptr);

  // The FIFO is no entry that can be started; the page shows the answer and looks no further.
  EXPECT_EQ(f.workers.run_all(), 1);
  ui.frame();
  shown = testing::texts_of(*pane);
  EXPECT_EQ(count(shown, kChecking), 0);
  EXPECT_EQ(count(shown, kNotInstalled), 1);
  EXPECT_EQ(f.workers.held(), 0u);
  ASSERT_TRUE(pane->programs().has_value());
  EXPECT_FALSE(pane->programs()->on_screen_keyboard);
}

TEST(AccessibilityPageReads, ALookThatCannotStartIsSaidAndNeverRunInline) {
  FifoEntry f;
  f.workers.refuse(std::string(kProgramsThread));
  auto pane = f.open();
  testing::PaneInALoop ui(*pane, 1280, 800);
  ui.frame();
  EXPECT_EQ(count(testing::texts_of(*pane), kNotChecked), 2);
  EXPECT_FALSE(pane->programs().has_value());
}

}  // namespace
}  // namespace settings::panes::accessibility
