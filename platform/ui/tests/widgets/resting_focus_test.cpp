// A control that rests (the page builds it anew disabled while its answer is awaited) keeps the
// focus of the person who used it: the keys they press meanwhile do nothing, neither on it nor on
// the control after it, and once it is live again they act on it.
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "orvo_ui/published_cell.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/text_input.h"
#include "orvo_ui/widgets/toggle.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

enum class RestingKind { Button, Toggle, Dropdown, TextInput };
enum class RestingFocusBy { Tab, Click };

struct RestCase {
  const char* name;
  RestingKind kind;
  RestingFocusBy by;
};

void PrintTo(const RestCase& c, std::ostream* out) { *out << c.name; }

event::Key resting_key(NamedKey named) {
  event::Key k;
  k.key = named;
  return k;
}

// Two controls of one kind, "used" and "next" after it, each with what the keys change on it: a
// press count, a switch, an open popup or a text.
struct RestingPair {
  explicit RestingPair(RestingKind kind) : kind(kind) {}

  RestingKind kind;
  bool resting = false;
  int presses[2] = {0, 0};
  PublishedCell<bool> switches[2] = {PublishedCell<bool>(false), PublishedCell<bool>(false)};
  PublishedCell<std::string> texts[2] = {PublishedCell<std::string>(std::string("One")),
                                         PublishedCell<std::string>(std::string("One"))};

  std::unique_ptr<Widget> control(int at) {
    const std::string id = at == 0 ? "used" : "next";
    const bool enabled = at != 0 || !resting;
    switch (kind) {
      case RestingKind::Button:
        return std::make_unique<Button>(
            Button(id, id).enabled(enabled).on_press([this, at] { ++presses[at]; }));
      case RestingKind::Toggle:
        return std::make_unique<Toggle>(Toggle::from_state(switches[at]).with_id(id).enabled(enabled));
      case RestingKind::Dropdown:
        return std::make_unique<Dropdown>(Dropdown::from_state(texts[at], {"One", "Two"}).with_id(id).enabled(enabled));
      case RestingKind::TextInput:
        return std::make_unique<TextInput>(TextInput::from_state(texts[at]).with_id(id).disabled(!enabled));
    }
    return nullptr;
  }

  std::unique_ptr<Widget> build() {
    auto column = std::make_unique<Column>(Column().with_gap(8));
    column->push(control(0));
    column->push(control(1));
    return column;
  }

  // Whether the keys changed the control at `at` (a dropdown: opened it).
  bool changed(Harness& h, int at) const {
    switch (kind) {
      case RestingKind::Button: return presses[at] > 0;
      case RestingKind::Toggle: return switches[at].snapshot();
      case RestingKind::Dropdown: return static_cast<const Dropdown*>(static_cast<Column&>(h.page.body()).child(at))->is_open();
      case RestingKind::TextInput: return texts[at].snapshot() != "One";
    }
    return false;
  }
};

// Keys as a person presses them on a control they think they are still on (`both`: Space and Enter,
// else Space alone).
void press_resting_keys(Harness& h, RestingKind kind, bool both) {
  if (kind == RestingKind::TextInput) {
    h.press(event::TextInput{"x"});
    return;
  }
  h.press(resting_key(NamedKey::Space));
  if (both) h.press(resting_key(NamedKey::Enter));
}

class RestingFocus : public ::testing::TestWithParam<RestCase> {};

TEST_P(RestingFocus, StaysOnTheRestingControlWhichTakesNoKeysUntilItIsLiveAgain) {
  const RestCase c = GetParam();
  RestingPair page(c.kind);
  Harness h([&page] { return page.build(); });
  if (c.by == RestingFocusBy::Tab) {
    h.press(resting_key(NamedKey::Tab));
  } else {
    const Point centre = static_cast<Column&>(h.page.body()).child(0)->get_rect().center();
    h.press(event::PointerButton{MouseButton::Primary, true, centre});
    h.press(event::PointerButton{MouseButton::Primary, false, centre});
    // A click opens a dropdown: the choice closes it, as a person's does.
    if (c.kind == RestingKind::Dropdown) h.press(resting_key(NamedKey::Escape));
  }
  ASSERT_EQ(h.focused_id(), "used");

  // The page rests the control while its answer is awaited.
  page.resting = true;
  h.page.rebuild();
  h.frame();
  EXPECT_EQ(h.focused_id(), "used") << "focus left the resting control";
  ASSERT_NE(h.loop.focused(), nullptr);
  EXPECT_FALSE(h.loop.focused()->is_focusable());
  EXPECT_TRUE(h.loop.focused()->has_focus());
  page.presses[0] = 0;
  press_resting_keys(h, c.kind, true);
  EXPECT_FALSE(page.changed(h, 0)) << "a key acted on the resting control";
  EXPECT_FALSE(page.changed(h, 1)) << "a key acted on the control after it";
  EXPECT_EQ(h.focused_id(), "used");

  // Live again, it takes the keys.
  page.resting = false;
  h.page.rebuild();
  h.frame();
  ASSERT_EQ(h.focused_id(), "used");
  EXPECT_TRUE(h.loop.focused()->is_focusable());
  press_resting_keys(h, c.kind, false);
  EXPECT_TRUE(page.changed(h, 0));
  EXPECT_FALSE(page.changed(h, 1));
}

INSTANTIATE_TEST_SUITE_P(Controls, RestingFocus,
                         ::testing::Values(RestCase{"ButtonByTab", RestingKind::Button, RestingFocusBy::Tab},
                                           RestCase{"ButtonByClick", RestingKind::Button, RestingFocusBy::Click},
                                           RestCase{"ToggleByTab", RestingKind::Toggle, RestingFocusBy::Tab},
                                           RestCase{"DropdownByTab", RestingKind::Dropdown, RestingFocusBy::Tab},
                                           RestCase{"DropdownByClick", RestingKind::Dropdown, RestingFocusBy::Click},
                                           RestCase{"TextInputByClick", RestingKind::TextInput, RestingFocusBy::Click}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tab leaves a resting control for the one after it, and does not come back to it while it rests.
TEST(RestingFocus, TabGoesOnFromTheRestingControl) {
  RestingPair page(RestingKind::Button);
  Harness h([&page] { return page.build(); });
  h.press(resting_key(NamedKey::Tab));
  ASSERT_EQ(h.focused_id(), "used");
  page.resting = true;
  h.page.rebuild();
  h.frame();
  h.press(resting_key(NamedKey::Tab));
  EXPECT_EQ(h.focused_id(), "next");
  h.press(resting_key(NamedKey::Tab));
  EXPECT_EQ(h.focused_id(), "next") << "the resting control is no Tab stop";
}

// A button that goes with its answer (a Join that closes its form) hands focus to the control it
// names, resting or not, rather than to the next row's.
TEST(RestingFocus, AButtonThatGoesHandsFocusToItsHeir) {
  bool expanded = true;
  bool joining = false;
  int presses = 0;
  Harness h([&] {
    auto column = std::make_unique<Column>(Column().with_gap(8));
    column->push(Button("connect.a", joining ? "Connecting…" : "Cancel").enabled(!joining).on_press([&] { ++presses; }));
    if (expanded) column->push(Button("join.a", "Join").hands_focus_to("connect.a"));
    column->push(Button("connect.b", "Connect").on_press([&] { ++presses; }));
    return column;
  });
  h.press(resting_key(NamedKey::Tab));
  h.press(resting_key(NamedKey::Tab));
  ASSERT_EQ(h.focused_id(), "join.a");
  expanded = false;
  joining = true;
  h.page.rebuild();
  h.frame();
  EXPECT_EQ(h.focused_id(), "connect.a");
  h.press(resting_key(NamedKey::Space));
  EXPECT_EQ(presses, 0) << "the key acted on a network while its join rests";
  joining = false;
  h.page.rebuild();
  h.frame();
  EXPECT_EQ(h.focused_id(), "connect.a");
}

}  // namespace
}  // namespace orvo_ui
