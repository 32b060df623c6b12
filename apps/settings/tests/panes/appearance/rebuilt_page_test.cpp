// A page made anew while it is shown: a change of the interface's scale (chosen from outside, say)
// makes the window's shell again, and the new page's controls must show the document's values in
// the frame that first draws them, not look unset until the next input.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "../../settings_app/root_support.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "orvo_doc/document.h"
#include "panes/appearance/appearance_pane.h"

namespace settings::panes::appearance {
namespace {

// What a control shows as chosen ("Light", "on"); "(unset)" when it shows nothing chosen.
std::string shown_value(settings_app::SettingsApp& root, std::string_view id) {
  orvo_ui::Widget* control = testing::find_widget(root, id);
  if (!control) return "(no control)";
  const auto node = control->accessibility();
  return node && node->value ? *node->value : "(unset)";
}

// The Appearance pane the window shows; null when it shows none.
const AppearancePane* shown_pane(orvo_ui::Widget& root) {
  if (const auto* pane = dynamic_cast<const AppearancePane*>(&root)) return pane;
  for (orvo_ui::Widget* child : root.children_mut()) {
    if (const AppearancePane* pane = shown_pane(*child)) return pane;
  }
  return nullptr;
}

TEST(PageMadeAgain, ItsControlsShowTheirValuesInTheFrameThatDrawsThem) {
  testing::PaneHome home;
  home.write("config/orvo/settings.json",
             R"({"appearance":{"theme":"Light","high_contrast":false,"reduce_motion":true,)"
             R"("text_scale":1.15,"ui_scale":1.0}})");
  settings_app::testing::RootInALoop run;
  run.frame();
  run.run(run.click_row(sections::SettingsSection::Appearance));
  ASSERT_EQ(run.root().scale(), 1.0f);

  // From outside, as a client sets it: the window grows by a tenth and its shell is made again. The
  // root makes its shell for each scale it lays the window out at: frames run until it has made one
  // at the new scale, and that frame, the first to draw the new page, is the one looked at.
  ASSERT_TRUE(run.loop().document().put(orvo_doc::kRoot, "appearance.ui_scale", orvo_doc::ScalarValue::str("110%")));
  ASSERT_TRUE(run.frames_until([&] { return run.root().scale() == 1.1f; }));
  // The page shown is a new one: its pane is not the one that took the new scale and saved it. (An
  // address cannot tell: a page made again may take the memory of the one it replaces.)
  const AppearancePane* pane = shown_pane(run.root());
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->saves(), 0u) << "the page is made again";
  EXPECT_EQ(shown_value(run.root(), "appearance.theme"), "Light");
  EXPECT_EQ(shown_value(run.root(), "appearance.ui_scale"), "110%");
  EXPECT_EQ(shown_value(run.root(), "appearance.text_size"), "Large");
  EXPECT_EQ(shown_value(run.root(), "appearance.reduce_motion"), "on");
}

}  // namespace
}  // namespace settings::panes::appearance
