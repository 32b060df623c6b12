// Document-bound controls through the offscreen frame loop.
#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "lib/settings_document.h"
#include "orvo_ui/widgets/toggle.h"
#include "test_pane.h"

namespace settings::panes::testing {
namespace {

using panes::OperationStatus;

// The test checks three things right after one click. The pane's own pass already saw the new
// value, the platform was told, and the document holds it. The status cell's version is unchanged,
// so a plain control edit publishes no operation status.
TEST(DocumentControls, AToggleClickIsInTheDocumentBeforeThePanesNextPass) {
  PaneHarness harness;
  auto pane = make_test_pane(harness.app());
  PaneInALoop ui(*pane);
  auto* toggle = dynamic_cast<orvo_ui::Toggle*>(find_widget(*pane, kEnabledKey));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(pane->seen_enabled, false) << "seeded from the platform";
  // Captured before the click so the later check proves that nothing was published, not merely
  // that the status still reads Idle.
  const auto status_version = harness.status_cell().version();

  ui.click(*toggle);
  EXPECT_EQ(pane->seen_enabled, true);
  EXPECT_TRUE(pane->platform_enabled);
  EXPECT_EQ(lib::read_bool(*pane->own_document(), orvo_doc::kRoot, kEnabledKey), true);
  EXPECT_EQ(harness.status_cell().version(), status_version) << "a click with no operation publishes nothing";
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Idle{}));
}

TEST(DocumentControls, ARefusedSwitchShowsTheWrittenBackValueInThatFrame) {
  PaneHarness harness;
  auto pane = make_test_pane(harness.app());
  // Set before PaneInALoop is built, so the very first click meets a platform that keeps its old
  // state.
  pane->platform_refuses = true;
  PaneInALoop ui(*pane);
  auto* toggle = dynamic_cast<orvo_ui::Toggle*>(find_widget(*pane, kEnabledKey));
  ASSERT_NE(toggle, nullptr);

  // The pass sees true, yet the toggle and the document read false after this same click, with no
  // extra frame. So the written-back value reaches the widget inside the frame that handled the
  // click.
  ui.click(*toggle);
  EXPECT_EQ(pane->seen_enabled, true) << "the pass saw the click";
  EXPECT_FALSE(toggle->value()) << "and the toggle shows the state the platform kept";
  EXPECT_EQ(lib::read_bool(*pane->own_document(), orvo_doc::kRoot, kEnabledKey), false);
}

TEST(DocumentControls, APressIsActedOnOnceAndATextFieldEditsItsTextObject) {
  PaneHarness harness;
  auto pane = make_test_pane(harness.app());
  PaneInALoop ui(*pane);
  orvo_ui::Widget* button = find_widget(*pane, "test.refresh.button");
  ASSERT_NE(button, nullptr);
  ui.click(*button);
  // Two more frames after the click show the press is acted on once: refreshes stays 1 and the
  // refresh key is back to false.
  ui.frame();
  ui.frame();
  EXPECT_EQ(pane->refreshes, 1);
  EXPECT_EQ(lib::read_bool(*pane->own_document(), orvo_doc::kRoot, kRefreshKey), false);

  orvo_ui::Widget* field = find_widget(*pane, kNameKey);
  ASSERT_NE(field, nullptr);
  ui.click(*field);
  // Two type calls append to each other, so the stored text is "Ada L", not just the last piece.
  ui.type("Ada");
  ui.type(" L");
  ui.frame();
  const orvo_doc::Document& document = *pane->own_document();
  auto stored = document.get(orvo_doc::kRoot, kNameKey);
  ASSERT_TRUE(stored.has_value() && stored->has_value());
  // stored is an optional holding an optional value, so the double dereference reaches the value
  // variant before asking for an ObjectRef.
  const auto* object = std::get_if<orvo_doc::ObjectRef>(&**stored);
  ASSERT_NE(object, nullptr) << "a Text object, not a string";
  EXPECT_EQ(object->type, orvo_doc::ObjType::Text);
  EXPECT_EQ(document.text(object->id).value_or(""), "Ada L");
  // Clicks and typing rebuild views, yet the control count stays 4, one per key.
  EXPECT_EQ(pane->controls().size(), 4u) << "rebuilt views share their keys' cells";
}

}  // namespace
}  // namespace settings::panes::testing
