// A click acts on the control under the pointer wherever it sits in its scroll view: the press that
// focuses it does not scroll it away before the release. Keys still bring what they focus into view.
// What lies under a pointer that stays is known again after every layout.
#include <array>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "../test_widget.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/scrollable.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

constexpr int kRows = 20;
constexpr float kViewHeight = 250;

// Twenty buttons that count their presses, in a 250-high scroll view at the top of a 300-high window
// (so there is window below the view, where the hidden part of a button at its bottom edge lies).
struct ClickPage {
  std::array<int, kRows> presses{};

  std::unique_ptr<Widget> build() {
    auto list = std::make_unique<Column>(Column().with_gap(12));
    for (int i = 0; i < kRows; ++i) {
      list->push(Button("row" + std::to_string(i), "Row " + std::to_string(i)).on_press([this, i] { ++presses[i]; }));
    }
    return std::make_unique<Container>(Container(Scrollable(std::move(list))).with_height(kViewHeight));
  }
};

Scrollable& edge_view(Harness& h) { return *static_cast<Scrollable*>(static_cast<Container&>(h.page.body()).child()); }

Rect edge_row_rect(Harness& h, int row) { return static_cast<const Column*>(edge_view(h).child())->child(row)->get_rect(); }

event::Key tab_key(bool shift = false) {
  event::Key key;
  key.key = NamedKey::Tab;
  key.modifiers.shift = shift;
  return key;
}

::testing::AssertionResult shown_with_margin(const Rect& inner, const Rect& outer) {
  const double margin = Scrollable::kRevealMargin;
  if (inner.y0 - margin >= outer.y0 - 1e-9 && inner.y1 + margin <= outer.y1 + 1e-9) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "y " << inner.y0 << ".." << inner.y1 << " not inside " << outer.y0 << ".."
                                       << outer.y1 << " with margin " << margin;
}

enum class Edge { Top, Bottom };

struct EdgeCase {
  const char* name;
  Edge edge;
  // How much of the button shows inside the view at that edge (its whole height: all of it, but
  // closer to the edge than the margin a focused control is given).
  double shown;
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class ClickAtTheEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ClickAtTheEdge, ActsOnceAndKeysStillRevealTheControl) {
  const EdgeCase c = GetParam();
  constexpr int kRow = 9;
  ClickPage page;
  Harness h([&page] { return page.build(); }, 300, 300);
  const Rect view = edge_view(h).get_rect();
  const Rect at_rest = edge_row_rect(h, kRow);
  const double shown = std::min(c.shown, at_rest.height());
  // Scroll with the wheel until the button shows `shown` of itself at the edge.
  const double wanted = c.edge == Edge::Bottom ? at_rest.y0 - (view.y1 - shown) : at_rest.y1 - (view.y0 + shown);
  h.press(event::Wheel{{10, 10}, 0, wanted});
  ASSERT_DOUBLE_EQ(edge_view(h).offset(), wanted);
  const Rect before = edge_row_rect(h, kRow);
  const double offset = edge_view(h).offset();

  // A press and release on the hidden part of the button, outside the view, do nothing.
  const double hidden_y = c.edge == Edge::Bottom ? view.y1 + 2 : view.y0 - 2;
  if (shown < before.height() && hidden_y >= 0) {
    h.press(event::PointerButton{MouseButton::Primary, true, {before.center().x, hidden_y}});
    h.press(event::PointerButton{MouseButton::Primary, false, {before.center().x, hidden_y}});
    EXPECT_EQ(page.presses[kRow], 0);
  }

  // The press on its visible part focuses it and leaves it where it is: the release lands on it.
  const Point on_it{before.center().x, c.edge == Edge::Bottom ? view.y1 - shown / 2 : view.y0 + shown / 2};
  h.press(event::PointerButton{MouseButton::Primary, true, on_it});
  EXPECT_EQ(h.focused_id(), "row9");
  EXPECT_DOUBLE_EQ(edge_view(h).offset(), offset);
  EXPECT_EQ(edge_row_rect(h, kRow), before);
  h.press(event::PointerButton{MouseButton::Primary, false, on_it});
  EXPECT_EQ(page.presses[kRow], 1);
  EXPECT_EQ(page.presses[kRow - 1] + page.presses[kRow + 1], 0);

  // Tab on and back: each control the keys focus is scrolled whole into view with its margin.
  h.press(tab_key());
  ASSERT_EQ(h.focused_id(), "row10");
  EXPECT_TRUE(shown_with_margin(edge_row_rect(h, kRow + 1), view));
  h.press(tab_key(true));
  ASSERT_EQ(h.focused_id(), "row9");
  EXPECT_TRUE(shown_with_margin(edge_row_rect(h, kRow), view));
  EXPECT_EQ(page.presses[kRow], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ClickAtTheEdge,
    ::testing::Values(EdgeCase{"WholeAtTheBottomWithinTheMargin", Edge::Bottom, 1000},
                      EdgeCase{"PartlyShownAtTheBottom", Edge::Bottom, 6},
                      EdgeCase{"WholeAtTheTopWithinTheMargin", Edge::Top, 1000},
                      EdgeCase{"PartlyShownAtTheTop", Edge::Top, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Says whether the pointer was last told to be over it.
class PointerProbe : public testing::TestWidget {
 public:
  void handle_event(const Event& event, EventContext& context) override {
    if (const auto* moved = std::get_if<event::PointerMoved>(&event)) {
      under_pointer =
          rect.contains({moved->position.x / context.scale_factor, moved->position.y / context.scale_factor});
    }
  }
  bool under_pointer = false;
};

TEST(PointerAfterLayout, AWidgetThatMovesFromUnderAStillPointerIsToldSo) {
  PointerProbe* probe = nullptr;
  Harness h(
      [&probe] {
        auto made = std::make_unique<PointerProbe>();
        probe = made.get();
        return std::make_unique<Container>(Container(std::move(made)).with_max_width(100).with_centered(true));
      },
      400, 300);
  ASSERT_NE(probe, nullptr);
  const Rect before = probe->get_rect();
  h.press(event::PointerMoved{before.center()});
  ASSERT_TRUE(probe->under_pointer);
  // A wider window centres it further right; the pointer has not moved.
  h.backend.resize(800, 300);
  h.frame();
  ASSERT_NE(probe->get_rect().center().x, before.center().x);
  EXPECT_EQ(probe->under_pointer, probe->get_rect().contains(before.center()));
  EXPECT_FALSE(probe->under_pointer);
}

}  // namespace
}  // namespace orvo_ui
