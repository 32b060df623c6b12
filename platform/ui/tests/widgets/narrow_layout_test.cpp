// A narrow window: rows of buttons that do not fit go on in further lines, a wrapping text keeps
// its words whole, and a long single line gives way (with an ellipsis) to the buttons beside it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/spacer.h"
#include "orvo_ui/widgets/text.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

const Row& row_of(Harness& h) { return *static_cast<const Row*>(static_cast<Column&>(h.page.body()).child(0)); }

std::unique_ptr<Widget> column_with(Row row) {
  auto column = std::make_unique<Column>();
  column->push(std::move(row));
  return column;
}

TEST(NarrowLayout, ButtonsThatDoNotFitGoOnInFurtherLines) {
  for (const std::uint32_t width : {800u, 300u, 160u}) {
    Harness h(
        [] {
          Row row = Row().with_gap(8);
          for (const char* label : {"Use OpenAI-compatible", "Disable", "Remove provider"}) row.push(Button(label, label));
          row.push(Spacer::flexible());
          return column_with(std::move(row));
        },
        width, 400);
    const Row& row = row_of(h);
    std::vector<Rect> boxes;
    for (std::size_t i = 0; i < 3; ++i) boxes.push_back(row.child(i)->get_rect());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_LE(boxes[i].x1, std::max<double>(width, boxes[i].width()) + 0.01) << width << " " << i;
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_TRUE(boxes[i].intersect(boxes[j]).area() == 0) << width << " " << i << " overlaps " << j;
      }
    }
    // Wide enough, one line; narrower, each line below the one before.
    const bool one_line = width == 800;
    EXPECT_EQ(boxes[2].y0 == boxes[0].y0, one_line) << width;
    EXPECT_GE(row.get_rect().height(), boxes[2].y1 - boxes[0].y0);
  }
}

TEST(NarrowLayout, AWrappingTextKeepsItsWidestWordWhole) {
  Harness h(
      [] {
        Row row;
        row.push(Text("Remove the unreachable provider").with_wrap(true));
        row.push(Button("remove", "Remove"));
        return column_with(std::move(row));
      },
      160, 400);
  const Row& row = row_of(h);
  // "unreachable" is 11 characters of 7 points at the fixed metrics' 14-point text.
  EXPECT_GE(row.child(0)->get_rect().width(), 11 * 7.0);
  EXPECT_LE(row.child(1)->get_rect().x1, 160);
}

TEST(NarrowLayout, ALongNameGivesWayToItsButtons) {
  Harness h(
      [] {
        Row row = Row().with_gap(8);
        row.push(Text(std::string(200, 'W')).with_size(13));
        row.push(Spacer::flexible());
        row.push(Button("connect", "Connect"));
        row.push(Button("details", "Details"));
        return column_with(std::move(row));
      },
      480, 400);
  const Row& row = row_of(h);
  const Rect name = row.child(0)->get_rect();
  const Rect details = row.child(3)->get_rect();
  EXPECT_LE(details.x1, 480);
  EXPECT_EQ(details.y0, row.child(2)->get_rect().y0);
  EXPECT_LE(name.x1, row.child(2)->get_rect().x0);
  EXPECT_GE(name.width(), 3 * 13.0 * 0.5);
}

}  // namespace
}  // namespace orvo_ui
