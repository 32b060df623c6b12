// How the loop follows the user's text and interface scales and keeps its minimum size.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/text.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

std::unique_ptr<Widget> labelled_row() {
  auto column = std::make_unique<Column>();
  Row row;
  row.push(Text("Remove the old provider").with_wrap(true));
  row.push(Button("remove", "Remove"));
  column->push(std::move(row));
  return column;
}

TEST(Scales, TextAndRowsGrowWithTheThemeAndStayApart) {
  Harness h(labelled_row, 800, 300);
  auto& column = static_cast<Column&>(h.page.body());
  const auto& row = *static_cast<const Row*>(column.child(0));
  const Rect text_before = row.child(0)->get_rect();
  const Rect button_before = row.child(1)->get_rect();

  h.page.theme = Theme::dark().with_text_scale(1.5f).with_ui_scale(1.25f);
  h.frame();
  const Rect text_after = row.child(0)->get_rect();
  const Rect button_after = row.child(1)->get_rect();
  // Text grows by both scales in window pixels; layout points grow by the text scale alone.
  EXPECT_NEAR(text_after.height(), text_before.height() * 1.5, 0.5);
  EXPECT_GT(button_after.height(), button_before.height());
  EXPECT_LE(text_after.x1, button_after.x0);
  // The window's 800 pixels are 640 points at the interface scale.
  EXPECT_FLOAT_EQ(h.page.viewport.width, 640);
  EXPECT_FLOAT_EQ(h.page.get_rect().width(), 640);

  // A click lands where the scaled button is drawn.
  const Point centre{(button_after.x0 + button_after.x1) / 2 * 1.25, (button_after.y0 + button_after.y1) / 2 * 1.25};
  h.press(event::PointerButton{MouseButton::Primary, true, centre});
  EXPECT_EQ(h.focused_id(), "remove");
}

TEST(Scales, ValuesOutsideTheBoundsAreHeldToThem) {
  Harness h(labelled_row, 800, 300);
  h.page.theme = Theme::dark().with_ui_scale(40.0f).with_text_scale(0.0f);
  h.frame();
  EXPECT_FLOAT_EQ(h.page.viewport.width, 800 / 3.0f);
  h.page.theme = Theme::dark().with_ui_scale(std::nanf(""));
  h.frame();
  EXPECT_FLOAT_EQ(h.page.viewport.width, 800);
}

TEST(MinimumSize, TheLayoutNeverGoesBelowItAndGrowsWithTheInterfaceScale) {
  Harness h(labelled_row, 300, 200);
  h.loop.set_minimum_size({480, 400});
  h.backend.resize(300, 200);
  h.frame();
  EXPECT_EQ(h.page.viewport, (Size{480, 400}));
  h.page.theme = Theme::dark().with_ui_scale(1.5f);
  h.backend.resize(900, 900);
  h.frame();
  EXPECT_EQ(h.page.viewport, (Size{600, 600}));
}

}  // namespace
}  // namespace orvo_ui
