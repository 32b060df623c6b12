// The control last used keeps its place only while its answer is awaited: once the answer has come
// (its sentence, or it is live again after resting) or the person did something else, a later
// change of the page in the service's order lays the page out as it comes, without scrolling the
// view to keep a control used long ago.
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/card.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/scrollable.h"
#include "orvo_ui/widgets/text.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

constexpr const char* kBoundAnswer = "Zed Speaker is paired and connected.";
constexpr const char* kBoundWaiting = "Waiting for the service\u2026";

// Thirteen device rows, each a card with its button, in the order the page shows them, in a 250-high
// view at the top of a 300-high window; the row "d5" answers beside its button.
struct DeviceList {
  std::vector<std::string> order = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11", "d12"};
  const char* answer = nullptr;
  bool resting = false;
  bool rebuild = false;

  std::unique_ptr<Widget> content() {
    auto page = std::make_unique<Column>(Column().with_gap(12));
    for (const auto& id : order) {
      auto row = std::make_unique<Column>(Column().with_gap(4));
      row->push(Button(id, "Pair").enabled(!(id == "d5" && resting)));
      if (id == "d5" && answer) row->push(Text(answer).with_wrap(true).with_size(12));
      page->push(std::make_unique<Card>(std::move(row)));
    }
    return page;
  }
  std::unique_ptr<Widget> build() {
    auto rebuilt = std::make_unique<RebuiltContent>([this] { return content(); }, rebuild);
    return std::make_unique<Container>(Container(Scrollable(std::move(rebuilt))).with_height(250));
  }
  // The service's order: the three rows after d5 come first.
  void read_in_service_order() {
    order = {"d6", "d7", "d8", "d0", "d1", "d2", "d3", "d4", "d5", "d9", "d10", "d11", "d12"};
    rebuild = true;
  }
};

Scrollable& bound_view(Harness& h) { return *static_cast<Scrollable*>(static_cast<Container&>(h.page.body()).child()); }

const Widget* bound_widget(const Widget& widget, std::string_view id) {
  if (widget.widget_id() == id) return &widget;
  for (const Widget* child : widget.children()) {
    if (const Widget* found = bound_widget(*child, id)) return found;
  }
  return nullptr;
}

Rect bound_rect(Harness& h, std::string_view id) {
  const Widget* widget = bound_widget(h.page.body(), id);
  return widget ? widget->get_rect() : Rect{};
}

void bound_click(Harness& h, Point at) {
  h.press(event::PointerButton{MouseButton::Primary, true, at});
  h.press(event::PointerButton{MouseButton::Primary, false, at});
}

enum class Since { Nothing, AnsweredBeside, RestedAndLiveAgain, Scrolled, PressedElsewhere, ActedFromOutside };

struct BoundCase {
  const char* name;
  Since since;
  // Whether d5 still holds its place when the page reads the list again.
  bool holds;
};

void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }

class UsedControlBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(UsedControlBound, HoldsThePageOnlyWhileItsAnswerIsAwaited) {
  const BoundCase c = GetParam();
  DeviceList page;
  Harness h([&page] { return page.build(); }, 300, 300);
  Scrollable& view = bound_view(h);
  // Scrolled so that d5 is in the middle of the view, then pressed.
  h.press(event::Wheel{{10, 10}, 0, bound_rect(h, "d5").y0 - 100});
  bound_click(h, bound_rect(h, "d5").center());
  ASSERT_EQ(h.focused_id(), "d5");

  switch (c.since) {
    case Since::Nothing: break;
    case Since::AnsweredBeside:
      page.answer = kBoundAnswer;
      page.rebuild = true;
      h.frame();
      break;
    case Since::RestedAndLiveAgain:
      page.resting = true;
      page.answer = kBoundWaiting;
      page.rebuild = true;
      h.frame();
      page.resting = false;
      page.answer = nullptr;
      page.rebuild = true;
      h.frame();
      break;
    case Since::Scrolled: h.press(event::Wheel{{10, 10}, 0, 20}); break;
    case Since::PressedElsewhere: bound_click(h, {10, 290}); break;
    case Since::ActedFromOutside:
      h.loop.host().submit({{"settings.section:bluetooth", "refresh"}, "{}", {}});
      h.frame();
      break;
  }
  const Rect before = bound_rect(h, "d5");
  const double offset = view.offset();

  page.read_in_service_order();
  h.frame();
  if (c.holds) {
    EXPECT_EQ(bound_rect(h, "d5"), before) << "the awaited control left its place";
  } else {
    EXPECT_EQ(view.offset(), offset) << "the view scrolled to keep a control whose answer had come";
    EXPECT_GT(bound_rect(h, "d5").y0, before.y0) << "d5 kept its place";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Since, UsedControlBound,
    ::testing::Values(BoundCase{"AnswerStillAwaited", Since::Nothing, true},
                      BoundCase{"AnsweredBeside", Since::AnsweredBeside, false},
                      BoundCase{"RestedAndLiveAgain", Since::RestedAndLiveAgain, false},
                      BoundCase{"ScrolledSince", Since::Scrolled, false},
                      BoundCase{"PressedElsewhere", Since::PressedElsewhere, false},
                      BoundCase{"ActedFromOutside", Since::ActedFromOutside, false}),
    [](const auto& info) { return std::string(info.param.name); });

// While the control rests for its answer, the page reading itself again keeps it where it is.
TEST(UsedControlBound, ARestingControlHoldsItsPlaceUntilLiveAgain) {
  DeviceList page;
  Harness h([&page] { return page.build(); }, 300, 300);
  h.press(event::Wheel{{10, 10}, 0, bound_rect(h, "d5").y0 - 100});
  bound_click(h, bound_rect(h, "d5").center());
  page.resting = true;
  page.answer = kBoundWaiting;
  page.rebuild = true;
  h.frame();
  const Rect before = bound_rect(h, "d5");
  page.read_in_service_order();
  h.frame();
  EXPECT_EQ(bound_rect(h, "d5"), before);
}

}  // namespace
}  // namespace orvo_ui
