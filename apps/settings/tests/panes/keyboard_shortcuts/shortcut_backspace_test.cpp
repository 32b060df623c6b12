// Backspace while a recorder records asks to clear its shortcut; every desktop shortcut keeps a key,
// so the page says so beside the recorder, names the shortcut, and keeps the chord shown and saved.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "orvo_ui/widgets/shortcut_recorder.h"
#include "panes/keyboard_shortcuts/shortcut_pane.h"

namespace settings::panes::keyboard_shortcuts {
namespace {

using testing::answered_beside;
using testing::find_widget;
using testing::PaneHarness;
using testing::PaneInALoop;

// Each case clicks the recorder to start capture, then presses Backspace and waits for the pane to
// publish a refusal. The test then checks that the sentence is shown beside the recorder, that the
// chord is unchanged, and that nothing was saved.
TEST(ShortcutBackspace, ClearingAShortcutIsRefusedWithAWholeSentenceBesideItsRecorder) {
  // `chord` is the starting chord that the test asserts before the press and expects again after
  // the refusal. `sentence` is the exact refusal text, with curly quotes around the shortcut's
  // title.
  const struct {
    std::string_view id;
    std::string_view chord;
    std::string_view sentence;
  } cases[] = {
      {"shortcuts.lock", "Super+Escape",
       "Could not clear the shortcut for \u201cLock the screen\u201d: every desktop shortcut keeps a key. Record "
       "another shortcut to change it."},
      {"shortcuts.resize_wider", "Super+=",
       "Could not clear the shortcut for \u201cMake window wider\u201d: every desktop shortcut keeps a key. Record "
       "another shortcut to change it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The harness is built inside the loop, so each case starts from its own home; the file check
    // at the end depends on this.
    PaneHarness harness;
    auto pane = ShortcutPane::load();
    PaneInALoop ui(*pane, 1280, 800);
    auto* recorder = dynamic_cast<orvo_ui::ShortcutRecorder*>(find_widget(*pane, c.id));
    ASSERT_NE(recorder, nullptr);
    ASSERT_EQ(recorder->cell().snapshot(), c.chord);
    ui.click(*recorder);
    ASSERT_TRUE(recorder->is_capturing());
    ui.press(orvo_ui::NamedKey::Backspace);

    // The refusal arrives over later frames, not during the press, so the test keeps drawing
    // frames until the pane reports one.
    ASSERT_TRUE(ui.frames_until([&] { return pane->refusal(c.id).has_value(); }));
    EXPECT_EQ(pane->refusal(c.id), c.sentence);
    ui.frame();
    EXPECT_TRUE(answered_beside(*pane, c.id, c.sentence));
    // The recorder is found again instead of reusing the earlier pointer, in case the view was
    // rebuilt while the refusal was shown.
    recorder = dynamic_cast<orvo_ui::ShortcutRecorder*>(find_widget(*pane, c.id));
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->cell().snapshot(), c.chord) << "the recorder shows the chord that still holds";
    EXPECT_EQ(pane->saves(), 0u) << "nothing was written";
    // The file must not exist at all, so not even a rewrite of the same chord took place.
    EXPECT_FALSE(harness.home().read("config/orvo/shortcuts.json").has_value());
  }
}

}  // namespace
}  // namespace settings::panes::keyboard_shortcuts
