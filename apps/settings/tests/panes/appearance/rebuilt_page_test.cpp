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

namespace settings::panes::appearance {
namespace {

// What a control shows as chosen ("Light", "on"); "(unset)" when it shows nothing chosen.
std::string shown_value(settings_app::SettingsApp& root, std::string_view id) {
  orvo_ui::Widget* control = testing::find_widget(root, id);
  if (!control) return "(no control)";
  const auto node = control->accessibility();
  return node && node->value ? *node->value : "(unset)";
}

TEST(PageMadeAgain, ItsControlsShowTheirValuesInTheFrameThatDrawsThem) {
  testing::PaneHome home;
  home.write("config/orvo/settings.json",
             R"({"appearance":{"theme":"Light","high_contrast":false,"reduce_motion":true,)"
             R"("text_scale":1.15,"ui_scale":1.0}})");
  settings_app::testing::RootInALoop run;
  run.frame();
  run.run(run.click_row(sections::SettingsSection::Appearance));
  const auto* page = run.root().shell()->content();

  // From outside, as a client sets it: the window grows by a tenth and its shell is made again.
  ASSERT_TRUE(run.loop().document().put(orvo_doc::kRoot, "appearance.ui_scale", orvo_doc::ScalarValue::str("110%")));
  run.frame();
  ASSERT_NE(run.root().shell()->content(), page) << "the page is made again";
  EXPECT_EQ(shown_value(run.root(), "appearance.theme"), "Light");
  EXPECT_EQ(shown_value(run.root(), "appearance.ui_scale"), "110%");
  EXPECT_EQ(shown_value(run.root(), "appearance.text_size"), "Large");
  EXPECT_EQ(shown_value(run.root(), "appearance.reduce_motion"), "on");
}

}  // namespace
}  // namespace settings::panes::appearance
