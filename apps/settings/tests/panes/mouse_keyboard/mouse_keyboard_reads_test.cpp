// The Mouse & Keyboard page opened while the XKB rules are a FIFO: the page is built at once, its
// controls that need no layout work, and it says it is reading the layouts; the sources can be
// changed once the worker answers, and a later page takes the process's catalogue without a worker.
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
#include "orvo_ui/widgets/dropdown.h"
#include "panes/mouse_keyboard/mouse_keyboard_pane.h"

namespace settings::panes::mouse_keyboard {
namespace {

TEST(MouseKeyboardPageReads, AFifoForTheRulesLeavesThePageReadingUntilItsWorkerAnswers) {
  testing::PaneHarness harness;
  const auto rules = harness.home().system("/usr/share/X11/xkb/rules");
  std::filesystem::create_directories(rules);
  ASSERT_EQ(::mkfifo((rules / "evdev.xml").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((rules / "base.xml").c_str(), 0600), 0);
  testing::HeldWorkers workers;
  const auto held = [&](std::string name, std::function<void()> work) {
    return workers.start(std::move(name), std::move(work));
  };

  auto pane = MouseKeyboardPane::load(held);
  testing::PaneInALoop ui(pane, 1280, 800);
  EXPECT_EQ(workers.names(), std::vector<std::string>{std::string(kLayoutsThread)});
  auto texts = testing::texts_of(pane);
  EXPECT_NE(std::ranges::find(texts, kReadingLayouts), texts.end());
  EXPECT_EQ(testing::find_widget(pane, "input.source.add_picker"), nullptr);
  const auto bound = [&](std::string_view id) {
    auto* dropdown = dynamic_cast<orvo_ui::Dropdown*>(testing::find_widget(pane, id));
    EXPECT_NE(dropdown, nullptr) << id;
    return dropdown && dropdown->emitter().has_value();
  };
  EXPECT_TRUE(bound("input.compose_key"));
  // The active source is shown by its id and offered alone until its name is known.
  EXPECT_FALSE(bound("input.layout"));
  EXPECT_EQ(dynamic_cast<orvo_ui::Dropdown*>(testing::find_widget(pane, "input.layout"))->choices(),
            std::vector<std::string>{"us"});

  // Rules that cannot be read give the built-in catalogue.
  EXPECT_EQ(workers.run_all(), 1);
  ui.frame();
  texts = testing::texts_of(pane);
  EXPECT_EQ(std::ranges::find(texts, kReadingLayouts), texts.end());
  EXPECT_NE(std::ranges::find(texts, "English (US)"), texts.end());
  EXPECT_NE(testing::find_widget(pane, "input.source.add_picker"), nullptr);
  EXPECT_TRUE(bound("input.layout"));

  // The process read the catalogue once: the next page opens whole, with no worker.
  auto again = MouseKeyboardPane::load(held);
  EXPECT_EQ(workers.held(), 0u);
  EXPECT_FALSE(again.reading_layouts());
}

TEST(MouseKeyboardPageReads, AReaderThatCannotStartIsSaid) {
  testing::PaneHarness harness;
  testing::HeldWorkers workers;
  workers.refuse(std::string(kLayoutsThread));
  auto pane = MouseKeyboardPane::load(
      [&](std::string name, std::function<void()> work) { return workers.start(std::move(name), std::move(work)); });
  testing::PaneInALoop ui(pane, 1280, 800);
  const auto texts = testing::texts_of(pane);
  EXPECT_NE(std::ranges::find(texts, kLayoutsUnread), texts.end());
}

}  // namespace
}  // namespace settings::panes::mouse_keyboard
