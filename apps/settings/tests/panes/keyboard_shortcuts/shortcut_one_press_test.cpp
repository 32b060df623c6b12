// Space or Enter pressed twice on a focused recorder starts recording once: the second press is
// the same key again, not the new shortcut, so the shortcut shown and saved stays until a chord comes.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "orvo_ui/event.h"
#include "orvo_ui/widgets/shortcut_recorder.h"
#include "panes/keyboard_shortcuts/shortcut_pane.h"

namespace settings::panes::keyboard_shortcuts {
namespace one_press {

using namespace std::chrono_literals;
using testing::find_widget;
using testing::PaneHarness;
using testing::PaneInALoop;

TEST(ShortcutOnePress, SpaceOrEnterTwiceOnAFocusedRecorderKeepsItsShortcut) {
  for (const auto key : {orvo_ui::NamedKey::Enter, orvo_ui::NamedKey::Space}) {
    SCOPED_TRACE(key == orvo_ui::NamedKey::Enter ? "Enter" : "Space");
    PaneHarness harness;
    auto pane = ShortcutPane::load();
    PaneInALoop ui(*pane, 1280, 800);
    const auto recorder = [&] { return dynamic_cast<orvo_ui::ShortcutRecorder*>(find_widget(*pane, "shortcuts.lock")); };
    ASSERT_NE(recorder(), nullptr);
    ASSERT_EQ(recorder()->cell().snapshot(), "Super+Escape");
    for (int stops = 0; stops < 60 && !recorder()->has_focus(); ++stops) ui.press(orvo_ui::NamedKey::Tab);
    ASSERT_TRUE(recorder()->has_focus());

    ui.press(key);
    ASSERT_TRUE(recorder()->is_capturing());
    for (int i = 0; i < 15; ++i) {
      ui.frame();
      std::this_thread::sleep_for(10ms);
    }
    ui.press(key);
    for (int i = 0; i < 5; ++i) ui.frame();
    EXPECT_TRUE(recorder()->is_capturing()) << "still waiting for the shortcut";
    EXPECT_EQ(recorder()->cell().snapshot(), "Super+Escape");
    EXPECT_FALSE(pane->refusal("shortcuts.lock").has_value()) << "nothing was refused either";
    EXPECT_EQ(pane->saves(), 0u);

    // Escape ends recording with the shortcut as it was.
    ui.press(orvo_ui::NamedKey::Escape);
    ui.frame();
    EXPECT_FALSE(recorder()->is_capturing());
    EXPECT_EQ(recorder()->cell().snapshot(), "Super+Escape");
  }
}

}  // namespace one_press
}  // namespace settings::panes::keyboard_shortcuts
