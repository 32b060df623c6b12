// A long dropdown list: its popup stays inside the window, opens at the current entry, scrolls
// under the wheel instead of the page, and jumps to what the user types.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/scrollable.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

// The window size the harness is built with, so popup edges are checked directly against these
// bounds.
constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;

// Zone-like names: a few real ones among many made up, in order.
std::vector<std::string> zones() {
  // 160 entries in all: four real names, 150 made-up ones, then six more, which puts Europe/Berlin
  // at index 155 and UTC last at 159.
  std::vector<std::string> out{"Africa/Abidjan", "Africa/Accra", "America/New_York", "America/Sao_Paulo"};
  for (int i = 0; i < 150; ++i) out.push_back("Antarctica/Station_" + std::to_string(100 + i));
  for (const char* z : {"Asia/Tokyo", "Europe/Berlin", "Europe/Lisbon", "Europe/Paris", "Pacific/Auckland", "UTC"}) {
    out.emplace_back(z);
  }
  return out;
}

// Where the dropdown sits: top is the height of a spacer above it, left the width of a spacer
// before it in its row, and chosen the value the cell starts with.
struct Placed {
  float top;
  float left;
  std::vector<std::string> choices;
  std::string chosen;
};

// dropdown_of depends on this exact shape: the column's second child is the row, and the row's
// second child is the dropdown.
std::unique_ptr<Widget> placed(const Placed& p, const PublishedCell<std::string>& cell) {
  auto column = std::make_unique<Column>();
  column->push(Container().with_height(p.top));
  Row row;
  row.push(Container().with_width(p.left).with_height(1));
  row.push(Dropdown::from_state(cell, p.choices).with_id("list"));
  column->push(std::move(row));
  return column;
}

// Casts follow the shape built by placed; changing that layout breaks these casts silently.
Dropdown& dropdown_of(Harness& h) {
  auto& column = static_cast<Column&>(h.page.body());
  return *static_cast<Dropdown*>(static_cast<Row*>(column.child(1))->child(1));
}

event::Key key(NamedKey named) {
  event::Key k;
  k.key = named;
  return k;
}

// A full click is a press followed by a release at the same point.
void click(Harness& h, Point at) {
  h.press(event::PointerButton{MouseButton::Primary, true, at});
  h.press(event::PointerButton{MouseButton::Primary, false, at});
}

// upwards means the popup ends at or above the dropdown's top edge; scrolls means fewer whole
// entries fit in the popup than there are choices.
struct FitCase {
  const char* name;
  Placed placed;
  bool upwards;
  bool scrolls;
};

class PopupFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(PopupFit, StaysInsideTheWindowWithTheCurrentEntryInView) {
  const FitCase& c = GetParam();
  PublishedCell<std::string> cell{c.placed.chosen};
  Harness h([&] { return placed(c.placed, cell); }, kWidth, kHeight);
  Dropdown& list = dropdown_of(h);
  click(h, list.get_rect().center());
  ASSERT_TRUE(list.is_open());
  const Rect popup = *list.popup_rect();
  EXPECT_GE(popup.x0, 0);
  EXPECT_GE(popup.y0, 0);
  EXPECT_LE(popup.x1, kWidth);
  EXPECT_LE(popup.y1, kHeight);
  // Opening upwards is judged only by the popup's bottom not passing the dropdown's top.
  EXPECT_EQ(popup.y1 <= list.get_rect().y0, c.upwards);
  // Truncating division counts whole entries only: a popup 3.5 entries high shows 3.
  const std::size_t shown = static_cast<std::size_t>(popup.height() / Dropdown::kEntryHeight);
  EXPECT_EQ(shown < c.placed.choices.size(), c.scrolls);
  // Open at the current entry, which is in view.
  const auto chosen = std::find(c.placed.choices.begin(), c.placed.choices.end(), c.placed.chosen);
  // The highlight opens on the chosen entry's index, e.g. 155 for Europe/Berlin in the zones list.
  EXPECT_EQ(list.highlighted(), static_cast<std::size_t>(chosen - c.placed.choices.begin()));
  const Rect entry = list.entry_rect(list.highlighted());
  EXPECT_GE(entry.y0, popup.y0);
  EXPECT_LE(entry.y1, popup.y1);
  // A click on the highlighted entry chooses it.
  const std::string other = c.placed.choices.front() == c.placed.chosen ? c.placed.choices[1] : c.placed.choices.front();
  (void)cell.publish(other);
  // The cell was just set to another entry, so finding the chosen value afterwards shows the click
  // wrote it back; other is the second choice when the chosen one is first.
  click(h, entry.center());
  EXPECT_FALSE(list.is_open());
  EXPECT_EQ(cell.snapshot(), c.placed.chosen);
}

// Tops of 20 and 200 leave more room below; at 420 in the 480-high window the popup goes up; at
// left 440 the wide entry would pass 640 unless the popup moves left.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupFit,
    ::testing::Values(FitCase{"short_list_opens_below", {20, 20, {"One", "Two", "Three"}, "Two"}, false, false},
                      FitCase{"near_the_bottom_it_opens_upwards", {420, 20, {"One", "Two", "Three", "Four"}, "Four"},
                              true, false},
                      FitCase{"a_long_list_scrolls_on_the_roomier_side", {200, 20, zones(), "Europe/Berlin"}, false, true},
                      FitCase{"a_wide_entry_at_the_right_edge_moves_left",
                              {20, 440, {"Short", "A rather long entry that needs more room than the box"}, "Short"},
                              false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each string in typed is sent as its own text input, in order, and highlighted is the entry
// expected afterwards.
struct TypeCase {
  const char* name;
  std::vector<std::string> typed;
  std::string highlighted;
};

class TypeToJump : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeToJump, TypingMovesTheHighlightAndEnterChooses) {
  const TypeCase& c = GetParam();
  // Starting on UTC, the last entry, means every expected match lies elsewhere in the list from
  // the start.
  PublishedCell<std::string> cell{std::string("UTC")};
  const Placed where{20, 20, zones(), "UTC"};
  Harness h([&] { return placed(where, cell); }, kWidth, kHeight);
  Dropdown& list = dropdown_of(h);
  // Focus without opening: typing opens the list itself.
  h.press(key(NamedKey::Tab));
  ASSERT_TRUE(list.has_focus());
  ASSERT_FALSE(list.is_open());
  for (const auto& text : c.typed) h.press(event::TextInput{text});
  const auto& choices = list.choices();
  ASSERT_TRUE(list.is_open());
  EXPECT_EQ(choices[list.highlighted()], c.highlighted);
  EXPECT_GE(list.highlighted(), list.first_visible());
  // The half-pixel allowance absorbs rounding where the highlighted entry's bottom meets the
  // popup's bottom.
  EXPECT_LT(list.entry_rect(list.highlighted()).y1, list.popup_rect()->y1 + 0.5);
  h.press(key(NamedKey::Enter));
  EXPECT_EQ(cell.snapshot(), c.highlighted);
}

// Three presses of a end on America/New_York, the third entry beginning with a; after eu matches
// Europe/Berlin, adding q matches nothing and the highlight stays there.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeToJump,
    ::testing::Values(TypeCase{"a_prefix", {"eu"}, "Europe/Berlin"},
                      TypeCase{"letters_add_up", {"e", "u", "r", "o", "p", "e", "/", "p"}, "Europe/Paris"},
                      TypeCase{"letter_case_aside", {"PAC"}, "Pacific/Auckland"},
                      TypeCase{"the_start_of_a_later_word", {"lisb"}, "Europe/Lisbon"},
                      TypeCase{"inside_a_word", {"uckl"}, "Pacific/Auckland"},
                      TypeCase{"a_space_inside_a_search", {"new", " ", "y"}, "America/New_York"},
                      TypeCase{"the_same_letter_steps_on", {"a", "a", "a"}, "America/New_York"},
                      TypeCase{"no_match_leaves_the_highlight", {"e", "u", "q"}, "Europe/Berlin"}),
    [](const auto& info) { return std::string(info.param.name); });

// The 100-high spacer and 900-high filler make the page itself scrollable, so a wheel event could
// move either the list or the page.
TEST(DropdownPopup, TheWheelScrollsTheListNotThePage) {
  PublishedCell<std::string> cell{std::string("Africa/Abidjan")};
  Harness h(
      [&] {
        auto column = std::make_unique<Column>();
        column->push(Container().with_height(100));
        column->push(Dropdown::from_state(cell, zones()).with_id("list"));
        column->push(Container().with_height(900));
        return std::make_unique<Scrollable>(std::move(column));
      },
      kWidth, kHeight);
  auto& scroll = static_cast<Scrollable&>(h.page.body());
  auto& list = *static_cast<Dropdown*>(static_cast<Column*>(scroll.child())->child(1));
  click(h, list.get_rect().center());
  ASSERT_TRUE(list.is_open());
  ASSERT_EQ(list.first_visible(), 0u);
  const Point inside = list.popup_rect()->center();
  // A wheel delta of three entry heights scrolls the list by exactly three entries and leaves the
  // page offset at 0.
  h.press(event::Wheel{inside, 0, 3 * Dropdown::kEntryHeight});
  EXPECT_EQ(list.first_visible(), 3u);
  EXPECT_EQ(scroll.offset(), 0);
  // Page Down moves the highlight a page on and keeps it in view.
  h.press(key(NamedKey::PageDown));
  EXPECT_GT(list.highlighted(), 3u);
  // Page Down must carry the list along so the new highlight still ends inside the popup.
  EXPECT_LE(list.entry_rect(list.highlighted()).y1, list.popup_rect()->y1 + 0.5);
  // Closed again, the wheel scrolls the page as before.
  h.press(key(NamedKey::Escape));
  h.press(event::Wheel{{10, 10}, 0, 40});
  EXPECT_EQ(scroll.offset(), 40);
}

}  // namespace
}  // namespace orvo_ui
