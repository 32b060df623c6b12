// One press acts once. A person double-clicks and presses keys twice: when the first press changes
// the page under a still pointer (a question takes the asking button's place, the next row moves into
// a removed one's place) or the page gives the focus to another control, the second press does
// nothing; a moment later, once the person can have seen the change, the same press acts.
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

using namespace std::chrono_literals;

event::Key settle_key(NamedKey named) {
  event::Key k;
  k.key = named;
  return k;
}

// A list of rows, each with a "Remove…" button that asks before removing, and the presses each
// button got: the first press of a double-click asks, the second must not confirm or touch the next
// row.
struct Rows {
  std::vector<std::string> names{"a", "b", "c"};
  // The row whose question shows (Remove and Cancel in its Remove…'s place), if any.
  std::string asking;
  // Whether Remove… asks first, or removes at once (as a quick removal does).
  bool asks = true;
  std::vector<std::string> acted;

  std::unique_ptr<Widget> build() {
    auto column = std::make_unique<Column>(Column().with_gap(8));
    for (const std::string& name : names) {
      if (name == asking) {
        column->push(Button("confirm." + name, "Remove").on_press([this, name] { remove(name); }));
        column->push(Button("cancel." + name, "Cancel").cancels_on_escape().on_press([this] { asking.clear(); }));
        continue;
      }
      column->push(Button("remove." + name, "Remove…").on_press([this, name] {
        acted.push_back("remove…" + name);
        if (asks) {
          asking = name;
        } else {
          remove(name);
        }
      }));
    }
    return column;
  }
  void remove(const std::string& name) {
    acted.push_back("removed " + name);
    std::erase(names, name);
    asking.clear();
  }
};

struct GuardedPage {
  explicit GuardedPage(bool asks) : h([this] { return rows.build(); }) { rows.asks = asks; }
  Rows rows;
  Harness h;

  Widget& control(std::size_t at) { return *static_cast<Column&>(h.page.body()).child(at); }
  // A click at a point, and the frame in which the page answers it.
  void click_at(Point at) {
    h.press(event::PointerButton{MouseButton::Primary, true, at});
    h.press(event::PointerButton{MouseButton::Primary, false, at});
    h.page.rebuild();
    h.frame();
  }
  void key(NamedKey named) {
    h.press(settle_key(named));
    h.page.rebuild();
    h.frame();
  }
};

// Whether the second press came within the moment of the first: a machine too busy to give it
// sooner makes it a press after the moment, and such a try says nothing about the guard.
bool within_the_moment(std::chrono::steady_clock::time_point first) {
  return std::chrono::steady_clock::now() - first < std::chrono::milliseconds(kSettleMillis - 50);
}

struct DoubleCase {
  const char* name;
  bool asks;
  std::chrono::milliseconds gap;
  std::vector<std::string> after_double;
};

void PrintTo(const DoubleCase& c, std::ostream* out) { *out << c.name; }

class DoubleClick : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleClick, TheSecondClickLeavesWhatCameUnderThePointerAlone) {
  const DoubleCase c = GetParam();
  // A pair whose second click came only after the moment is clicked again on a fresh page.
  for (int attempt = 0;; ++attempt) {
    GuardedPage page(c.asks);
    page.h.frame();
    const Point first_row = page.control(0).get_rect().center();
    const auto first = std::chrono::steady_clock::now();
    page.click_at(first_row);
    std::this_thread::sleep_for(c.gap);
    page.click_at(first_row);
    if (!within_the_moment(first) && attempt < 4) continue;
    EXPECT_EQ(page.rows.acted, c.after_double);
    break;
  }
  GuardedPage page(c.asks);
  page.h.frame();
  const Point first_row = page.control(0).get_rect().center();
  page.click_at(first_row);

  // A moment later the person has seen what is there, and a click acts on it.
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMillis + 50));
  page.click_at(first_row);
  EXPECT_GT(page.rows.acted.size(), c.after_double.size()) << "a click after a moment did nothing";
}

INSTANTIATE_TEST_SUITE_P(
    SettleGuard, DoubleClick,
    ::testing::Values(DoubleCase{"QuestionAt150ms", true, 150ms, {"remove…a"}},
                      DoubleCase{"QuestionAt300ms", true, 300ms, {"remove…a"}},
                      DoubleCase{"NextRowAt150ms", false, 150ms, {"remove…a", "removed a"}},
                      DoubleCase{"NextRowAt300ms", false, 300ms, {"remove…a", "removed a"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettleGuard, AClickAimedElsewhereActsAtOnce) {
  GuardedPage page(true);
  page.click_at(page.control(0).get_rect().center());
  ASSERT_EQ(page.rows.acted, std::vector<std::string>{"remove…a"});
  // The question's Cancel is below the pointer; the person moves to it and presses.
  page.click_at(page.control(1).get_rect().center());
  EXPECT_TRUE(page.rows.asking.empty()) << "Cancel took no click";
}

TEST(SettleGuard, KeysOnAControlThePageFocusedWaitAMoment) {
  for (const NamedKey named : {NamedKey::Space, NamedKey::Enter}) {
    SCOPED_TRACE(named == NamedKey::Space ? "Space" : "Enter");
    for (int attempt = 0;; ++attempt) {
      GuardedPage page(true);
      page.h.press(settle_key(NamedKey::Tab));
      ASSERT_EQ(page.h.focused_id(), "remove.a");

      // The question takes the button's place and the focus goes to its safe choice; the key
      // pressed again neither confirms nor cancels.
      const auto first = std::chrono::steady_clock::now();
      page.key(named);
      page.key(named);
      if (!within_the_moment(first) && attempt < 4) continue;
      EXPECT_EQ(page.h.focused_id(), "cancel.a");
      EXPECT_EQ(page.rows.asking, "a");
      EXPECT_EQ(page.rows.acted, std::vector<std::string>{"remove…a"});

      // Once seen, the key acts on the focused Cancel.
      std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMillis + 50));
      page.key(named);
      EXPECT_TRUE(page.rows.asking.empty());
      break;
    }
  }
}

TEST(SettleGuard, ARowRemovedAtOnceLeavesTheFocusedNeighbourUntouchedByTheSecondKey) {
  for (int attempt = 0;; ++attempt) {
    GuardedPage page(false);
    page.h.press(settle_key(NamedKey::Tab));
    const auto first = std::chrono::steady_clock::now();
    page.key(NamedKey::Space);
    ASSERT_EQ(page.rows.names, (std::vector<std::string>{"b", "c"}));
    page.key(NamedKey::Space);
    if (!within_the_moment(first) && attempt < 4) continue;
    EXPECT_EQ(page.rows.names, (std::vector<std::string>{"b", "c"})) << "the second Space removed the next row";

    // The person's own Tab is theirs: what it reaches acts at once.
    page.h.press(settle_key(NamedKey::Tab));
    page.key(NamedKey::Space);
    EXPECT_EQ(page.rows.names.size(), 1u);
    break;
  }
}

// A row that went by others' hands rests, keeping the focus of the person on its button; when a
// Refresh the person did not press then drops it (alone, or while a newcomer sorts in between its old
// neighbours), the focus goes to no other row's button, so a key meant for the gone row acts on
// nothing, however long the person takes, and Tab goes on from where the row stood.
TEST(SettleGuard, TheFocusOfARestedRowThatIsDroppedGoesToNoOtherRow) {
  for (const std::vector<std::string>& after :
       {std::vector<std::string>{"a", "c"}, std::vector<std::string>{"a", "ab", "c"}}) {
    SCOPED_TRACE(after.size() == 2 ? "dropped" : "dropped while a newcomer sorts in its place");
    std::vector<std::string> rows{"a", "b", "c"};
    std::string gone;
    std::vector<std::string> joined;
    Harness h([&] {
      auto column = std::make_unique<Column>(Column().with_gap(8));
      for (const std::string& name : rows) {
        column->push(Button("join." + name, "Join").enabled(name != gone).on_press([&joined, name] {
          joined.push_back(name);
        }));
      }
      return column;
    });
    h.press(settle_key(NamedKey::Tab));
    h.press(settle_key(NamedKey::Tab));
    ASSERT_EQ(h.focused_id(), "join.b");
    gone = "b";
    h.page.rebuild();
    h.frame();
    ASSERT_EQ(h.focused_id(), "join.b") << "the rested row keeps the focus";

    rows = after;
    h.page.rebuild();
    h.frame();
    EXPECT_EQ(h.focused_id(), "(none)");
    h.loop.let_controls_settle();
    h.press(settle_key(NamedKey::Space));
    EXPECT_TRUE(joined.empty()) << "the key meant for the gone row joined " << joined.front();
    h.press(settle_key(NamedKey::Tab));
    EXPECT_EQ(h.focused_id(), "join.c");
  }
}

}  // namespace
}  // namespace orvo_ui
