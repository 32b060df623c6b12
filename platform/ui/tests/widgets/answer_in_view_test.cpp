// The control a person uses stays where it is when the page lays itself out again, and the sentence
// it answers with is scrolled into view: just enough, and never so far that the control leaves it.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/card.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/scrollable.h"
#include "orvo_ui/widgets/single_child.h"
#include "orvo_ui/widgets/text.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

constexpr const char* kEarlier = "Could not refresh the list: the service did not answer in time.";
constexpr const char* kShortAnswer = "The settings were applied.";
constexpr const char* kLongAnswer =
    "The settings were not applied: the service refused the address because another device on this network "
    "already uses it, and the gateway given is outside the network the address belongs to. Choose another "
    "address, or let the network give one, then apply again. Nothing was changed on this device, and the "
    "connection that was active before stays as it was. Ask the network's keeper for a free address if "
    "this keeps happening, or turn automatic addressing back on and apply once more.";

// A card with an earlier sentence at the top, filler, the card of "Apply" with its caption and its
// answer, and more filler under it, in a 250-high view at the top of a 300-high window.
struct ApplyPage {
  bool earlier = true;
  const char* answer = nullptr;
  bool rebuild = false;
  int applied = 0;
  // What a press of Apply changes at once (the page clears its earlier sentence, and may answer).
  std::function<void()> on_apply;

  std::unique_ptr<Widget> content() {
    auto page = std::make_unique<Column>(Column().with_gap(12));
    auto first = std::make_unique<Column>(Column().with_gap(4));
    first->push(Button("refresh", "Refresh"));
    if (earlier) first->push(Text(kEarlier).with_wrap(true).with_size(12));
    page->push(std::make_unique<Card>(std::move(first)));
    for (int i = 0; i < 8; ++i) page->push(Button("fill" + std::to_string(i), "Filler"));
    auto apply = std::make_unique<Column>(Column().with_gap(4));
    apply->push(Button("apply", "Apply").on_press([this] {
      ++applied;
      if (on_apply) on_apply();
      rebuild = true;
    }));
    apply->push(Text("Applies the address settings.").with_wrap(true).with_size(12).with_id("caption"));
    if (answer) apply->push(Text(answer).with_wrap(true).with_size(12).with_id("answer"));
    page->push(std::make_unique<Card>(std::move(apply)));
    for (int i = 8; i < 12; ++i) page->push(Button("fill" + std::to_string(i), "Filler"));
    return page;
  }

  std::unique_ptr<Widget> build() {
    auto rebuilt = std::make_unique<RebuiltContent>([this] { return content(); }, rebuild);
    return std::make_unique<Container>(Container(Scrollable(std::move(rebuilt))).with_height(250));
  }
};

Scrollable& view_in(Harness& h) { return *static_cast<Scrollable*>(static_cast<Container&>(h.page.body()).child()); }

// The laid-out widget with this id under `widget`.
const Widget* widget_with_id(const Widget& widget, std::string_view id) {
  if (widget.widget_id() == id) return &widget;
  for (const Widget* child : widget.children()) {
    if (const Widget* found = widget_with_id(*child, id)) return found;
  }
  return nullptr;
}

Rect rect_of(Harness& h, std::string_view id) {
  const Widget* widget = widget_with_id(h.page.body(), id);
  return widget ? widget->get_rect() : Rect{};
}

event::Key key_named(NamedKey named) {
  event::Key key;
  key.key = named;
  return key;
}

enum class UsedBy { Click, Enter };
enum class Answer { AtOnce, Later };

struct AnswerCase {
  const char* name;
  UsedBy use;
  Answer when;
  const char* sentence;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class AnswerInView : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerInView, TheControlStaysAndItsAnswerShows) {
  const AnswerCase c = GetParam();
  ApplyPage page;
  Harness h([&page] { return page.build(); }, 300, 300);
  Scrollable& view = view_in(h);
  const Rect shown = view.get_rect();

  // Apply at the bottom edge of the view: by the wheel for a click, by Tab for the keys (which
  // brings it into view with its margin).
  if (c.use == UsedBy::Click) {
    const Rect at_rest = rect_of(h, "apply");
    h.press(event::Wheel{{10, 10}, 0, at_rest.y1 - shown.y1 + 2});
  } else {
    while (h.focused_id() != "apply") h.press(key_named(NamedKey::Tab));
  }
  const Rect before = rect_of(h, "apply");
  // Apply at the bottom edge (Tab showed it with its caption and margin), and nothing under it.
  const Rect lowest = c.use == UsedBy::Click ? before : rect_of(h, "caption");
  ASSERT_GT(lowest.y1, shown.y1 - Scrollable::kRevealMargin - 1);
  ASSERT_LE(lowest.y1, shown.y1);

  // The press clears the sentence of the first card above; the answer comes with it or later.
  page.on_apply = [&] {
    page.earlier = false;
    if (c.when == Answer::AtOnce) page.answer = c.sentence;
  };
  if (c.use == UsedBy::Click) {
    h.press(event::PointerButton{MouseButton::Primary, true, before.center()});
    h.press(event::PointerButton{MouseButton::Primary, false, before.center()});
  } else {
    h.press(key_named(NamedKey::Enter));
  }
  ASSERT_EQ(page.applied, 1);
  ASSERT_EQ(h.focused_id(), "apply");
  if (c.when == Answer::Later) {
    // The sentence above went: Apply has not moved.
    EXPECT_EQ(rect_of(h, "apply"), before);
    page.answer = c.sentence;
    page.rebuild = true;
    h.frame();
  }

  const Rect after = rect_of(h, "apply");
  const Rect answer = rect_of(h, "answer");
  ASSERT_GT(answer.height(), 0);
  // Apply stays whole in view; it moved up only to make room for its answer.
  EXPECT_GE(after.y0, shown.y0);
  EXPECT_LE(after.y1, shown.y1);
  EXPECT_LE(after.y0, before.y0);
  if (answer.y1 + Scrollable::kRevealMargin <= shown.y1 + 1e-6 && answer.y0 >= shown.y0) {
    // The whole answer is in view with the margin, and the view moved no further than that.
    EXPECT_NEAR(answer.y1 + Scrollable::kRevealMargin, shown.y1, 1e-6) << "scrolled just enough";
  } else {
    // An answer taller than the room under Apply: Apply keeps its place at the top of the view.
    EXPECT_NEAR(after.y0, shown.y0 + Scrollable::kRevealMargin, 1e-6);
    EXPECT_LT(answer.y0, shown.y1);
  }
  EXPECT_EQ(page.applied, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Uses, AnswerInView,
    ::testing::Values(AnswerCase{"ClickAnsweredAtOnce", UsedBy::Click, Answer::AtOnce, kShortAnswer},
                      AnswerCase{"ClickAnsweredLater", UsedBy::Click, Answer::Later, kShortAnswer},
                      AnswerCase{"EnterAnsweredAtOnce", UsedBy::Enter, Answer::AtOnce, kShortAnswer},
                      AnswerCase{"EnterAnsweredLater", UsedBy::Enter, Answer::Later, kShortAnswer},
                      AnswerCase{"ClickAnsweredAtLength", UsedBy::Click, Answer::AtOnce, kLongAnswer}),
    [](const auto& info) { return std::string(info.param.name); });

// What the page changes by itself while nothing was pressed moves nothing the person reached, and
// a sentence that appears then is no answer: the view stays.
TEST(AnswerInView, ARereadWithoutAPressMovesNothing) {
  ApplyPage page;
  Harness h([&page] { return page.build(); }, 300, 300);
  while (h.focused_id() != "apply") h.press(key_named(NamedKey::Tab));
  const Rect before = rect_of(h, "apply");
  page.earlier = false;
  page.answer = kShortAnswer;
  page.rebuild = true;
  h.frame();
  EXPECT_EQ(rect_of(h, "apply"), before);
}

}  // namespace
}  // namespace orvo_ui
