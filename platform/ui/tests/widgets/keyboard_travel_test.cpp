// Keyboard travel the loop keeps: a list that is one Tab stop, where focus goes when the focused
// control disappears, and the Cancel that Escape presses.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvo_ui/widgets/app_shell.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/dropdown.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

// Builds a key event for a named key. With `shift` set, Tab moves focus backwards, as the
// Shift+Tab steps below use it.
event::Key key(NamedKey named, bool shift = false) {
  event::Key k;
  k.key = named;
  k.modifiers.shift = shift;
  return k;
}

// Builds a key event that carries only text. Member compares this text with its id, so pressing
// "c" stands in for the arrow key that would move to member c.
event::Key letter(std::string text) {
  event::Key k;
  k.text = std::move(text);
  return k;
}

// Members of one list share a Tab stop: the focused member, else the entry member. A member asks
// for focus when the letter of its id is pressed, as arrow keys move within a list.
struct SharedStop {
  // entry: the member that holds the list's stop while no member is focused. focused: the member
  // that has focus now, or null.
  const Widget* entry = nullptr;
  const Widget* focused = nullptr;
};

// A 30-point-high focusable leaf. Members built with the same SharedStop form one list, and
// whether each is a Tab stop is decided through that shared record.
class Member final : public Widget {
 public:
  Member(std::string id, std::shared_ptr<SharedStop> stop) : id_(std::move(id)), stop_(std::move(stop)) {}
  std::string_view type_name() const override { return "Member"; }
  std::string_view name() const override { return "Member"; }
  std::optional<std::string> widget_id() const override { return id_; }
  void sync(SyncContext&) override {}
  NodeId build_layout(LayoutTree& tree, LayoutContext&, NodeMap& nodes) override {
    Style style;
    style.height = Dimension::points(30);
    NodeId node = *tree.new_leaf(style);
    nodes[node] = this;
    return node;
  }
  void apply_layout(const LayoutTree& tree, NodeId node, double x, double y) override {
    auto l = tree.layout(node);
    rect_ = Rect::from_origin_size(x + l->x, y + l->y, l->size.width, l->size.height);
  }
  void draw(Scene&, Affine, TextRenderer&, const Theme&, const PresenceContext&) override {}
  void handle_event(const Event& event, EventContext& context) override {
    // Asks for focus on its own layout node only when the key text equals its id. Every other key
    // leaves the focus request untouched.
    if (auto* k = std::get_if<event::Key>(&event); k && k->text == id_) context.focus_request = context.node;
  }
  bool is_focusable() const override { return true; }
  // The focused member is always a stop. While no member of the list is focused, only the entry is
  // a stop. So a list of three never offers more than one stop.
  bool is_tab_stop() const override { return focused_ || (!stop_->focused && stop_->entry == this); }
  // The record is cleared only if it still names this member. If the loop focuses the new member
  // before unfocusing the old one, the newer record is not wiped out.
  void set_focus(bool focused) override {
    focused_ = focused;
    if (focused) stop_->focused = this;
    else if (stop_->focused == this) stop_->focused = nullptr;
  }
  bool has_focus() const override { return focused_; }
  Rect get_rect() const override { return rect_; }

 private:
  std::string id_;
  std::shared_ptr<SharedStop> stop_;
  bool focused_ = false;
  Rect rect_;
};

// Traced: the first Tab reaches "before". The next lands on b, the entry, not on a, the list's
// first member. Then "after". Shift+Tab re-enters the list at b, because no member is focused.
TEST(KeyboardTravel, AListIsOneTabStopEnteredAtItsEntry) {
  Harness h([] {
    auto stop = std::make_shared<SharedStop>();
    auto column = std::make_unique<Column>();
    column->push(Button("before", "Before"));
    for (const char* id : {"a", "b", "c"}) {
      auto member = std::make_unique<Member>(id, stop);
      // b is chosen as the entry so that entering the list at its entry can be told apart from
      // entering it at its first member.
      if (std::string(id) == "b") stop->entry = member.get();
      column->push(std::move(member));
    }
    column->push(Button("after", "After"));
    return column;
  });
  std::vector<std::string> seen;
  for (const auto& step : {key(NamedKey::Tab), key(NamedKey::Tab), key(NamedKey::Tab), key(NamedKey::Tab, true)}) {
    h.press(step);
    seen.push_back(h.focused_id());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "b", "after", "b"}));
  // Moved within the list, focus leaves it with one Tab either way.
  h.press(letter("c"));
  EXPECT_EQ(h.focused_id(), "c");
  h.press(key(NamedKey::Tab));
  EXPECT_EQ(h.focused_id(), "after");
  // Focus moves to a, which becomes the list's only stop. Shift+Tab therefore leaves the list for
  // "before" instead of stopping at b or c.
  h.press(letter("a"));
  h.press(key(NamedKey::Tab, true));
  EXPECT_EQ(h.focused_id(), "before");
}

// before: the button ids shown first. focused: the index in before that gets focus. after: the ids
// once the page is rebuilt.
struct RemovalCase {
  const char* name;
  std::vector<std::string> before;
  std::size_t focused;
  std::vector<std::string> after;
  // Where focus goes in `after`.
  std::size_t expected;
};

class FocusAfterRemoval : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(FocusAfterRemoval, GoesToTheNeighbourOfTheRemovedControl) {
  const RemovalCase& c = GetParam();
  // The build lambda holds `ids` by reference. Reassigning it before rebuild() makes the next
  // build produce the `after` buttons.
  std::vector<std::string> ids = c.before;
  Harness h([&ids] {
    auto column = std::make_unique<Column>();
    for (const auto& id : ids) column->push(Button(id, id));
    return column;
  });
  // Every Button is one stop, and travel starts before the first. So focused + 1 Tabs reach index
  // `focused`: for index 2, three Tabs land on "remove-b".
  for (std::size_t i = 0; i <= c.focused; ++i) h.press(key(NamedKey::Tab));
  ASSERT_EQ(h.focused_id(), c.before[c.focused]);
  ids = c.after;
  h.page.rebuild();
  h.frame();
  // The cast holds because the build lambda always returns a Column.
  const auto& column = static_cast<Column&>(h.page.body());
  EXPECT_EQ(h.loop.focused(), column.child(c.expected));
  EXPECT_TRUE(column.child(c.expected)->has_focus());
  // And Tab goes on from there, not from the window's start.
  h.press(key(NamedKey::Tab));
  // The modulo expects Tab to wrap around. In the second case, index 1 of two leads back to index
  // 0.
  EXPECT_EQ(h.loop.focused(), column.child((c.expected + 1) % c.after.size()));
}

// The third case has identical ids, so focus must follow the position and not an id match. In the
// fourth, no old id survives and focus falls to index 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusAfterRemoval,
    ::testing::Values(
        RemovalCase{"the_next_control_takes_its_place", {"add", "remove-a", "remove-b", "remove-c"}, 2,
                    {"add", "remove-a", "remove-c"}, 2},
        RemovalCase{"the_last_goes_to_the_one_before", {"add", "remove-a", "remove-b"}, 2, {"add", "remove-a"}, 1},
        RemovalCase{"alike_controls_keep_the_place", {"remove", "remove", "remove", "done"}, 1,
                    {"remove", "remove", "done"}, 1},
        RemovalCase{"nothing_left_near_it_goes_to_the_first", {"gone-a", "gone-b"}, 1, {"fresh", "other"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two Tabs focus "remove". The confirming build puts the Danger "confirm" at that index, but focus
// goes to the escape-cancelling "keep" one place further on.
TEST(KeyboardTravel, AStepThatReplacesTheFocusedButtonTakesFocusAtItsCancel) {
  bool confirming = false;
  Harness h([&confirming] {
    auto column = std::make_unique<Column>();
    column->push(Button("rename", "Rename"));
    if (confirming) {
      column->push(Button("confirm", "Remove").with_style(ButtonStyle::Danger));
      column->push(Button("keep", "Cancel").cancels_on_escape());
    } else {
      column->push(Button("remove", "Remove…"));
    }
    column->push(Button("share", "Share"));
    return column;
  });
  h.press(key(NamedKey::Tab));
  h.press(key(NamedKey::Tab));
  ASSERT_EQ(h.focused_id(), "remove");
  confirming = true;
  h.page.rebuild();
  h.frame();
  EXPECT_EQ(h.focused_id(), "keep");
  // Cancelled, the step goes and its button comes back where focus was.
  confirming = false;
  h.page.rebuild();
  h.frame();
  EXPECT_EQ(h.focused_id(), "remove");
}

TEST(KeyboardTravel, AControlRemovedFromThePageStaysInThePage) {
  bool removed = false;
  Harness h(
      [&removed] {
        auto nav = std::make_unique<Column>();
        nav->push(Button("nav", "Nav"));
        auto page = std::make_unique<Column>();
        page->push(Button(removed ? "undo" : "remove-provider", removed ? "Undo" : "Remove provider"));
        return std::make_unique<AppShell>(std::move(nav), std::move(page));
      },
      800, 300);
  // The first Tab lands on the navigation's button, the second on the page's button.
  h.press(key(NamedKey::Tab));
  h.press(key(NamedKey::Tab));
  ASSERT_EQ(h.focused_id(), "remove-provider");
  removed = true;
  h.page.rebuild();
  h.frame();
  // Its only neighbour is in the navigation: the page's first control takes focus instead.
  EXPECT_EQ(h.focused_id(), "undo");
}

// Escape with nothing focused still presses the Cancel once, which the counter records.
TEST(KeyboardTravel, EscapePressesTheCancelUnlessAnOpenPopupUsesIt) {
  int cancels = 0;
  PublishedCell<std::string> choice{std::string("One")};
  Harness h([&] {
    auto column = std::make_unique<Column>();
    column->push(Dropdown::from_state(choice, {"One", "Two"}).with_id("choice"));
    column->push(Button("remove", "Remove").with_style(ButtonStyle::Danger));
    column->push(Button("cancel", "Cancel").cancels_on_escape().on_press([&cancels] { ++cancels; }));
    return column;
  });
  h.press(key(NamedKey::Escape));
  EXPECT_EQ(cancels, 1);

  // Child 0 is the dropdown. A primary press and release at its centre opens it.
  auto& dropdown = *static_cast<Dropdown*>(static_cast<Column&>(h.page.body()).child(0));
  const Point centre = dropdown.get_rect().center();
  h.press(event::PointerButton{MouseButton::Primary, true, centre});
  h.press(event::PointerButton{MouseButton::Primary, false, centre});
  ASSERT_TRUE(dropdown.is_open());
  h.press(key(NamedKey::Escape));
  EXPECT_FALSE(dropdown.is_open());
  EXPECT_EQ(cancels, 1);
}

}  // namespace
}  // namespace orvo_ui
