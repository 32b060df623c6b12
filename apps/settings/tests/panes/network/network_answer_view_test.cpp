// The network page in a scroll view as the window shows it: a press of "Apply IP settings" at the
// bottom edge of the view answers in view, and the Wi-Fi card's sentence that the answer clears does
// not move the button.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "mounted_pane.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/scrollable.h"
#include "orvo_ui/widgets/text.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace {

using panes::testing::answered_beside;
using panes::testing::find_widget;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;

constexpr std::string_view kWiredProfile = "abcdef01-2345";
constexpr std::string_view kAskedForPassword = "Enter the password for Home.";
constexpr std::string_view kApplied = "Applied IP settings to Wired connection 1.";

const orvo_ui::Text* text_showing(orvo_ui::Widget& root, std::string_view sentence) {
  if (auto* text = dynamic_cast<orvo_ui::Text*>(&root); text && text->text() == sentence) return text;
  for (orvo_ui::Widget* child : root.children_mut()) {
    if (const auto* found = text_showing(*child, sentence)) return found;
  }
  return nullptr;
}

// Where "Apply IP settings" sits in the view when it is pressed: at the bottom edge its answer is
// brought into view; higher up the answer fits as it is and the button keeps its place although the
// Wi-Fi card's sentence above it goes at the same time.
enum class Placement { BottomEdge, MidView };

void apply_and_look(Placement placement) {
  // Without the continuity service, Connect on a secured network asks for its password at once:
  // a sentence in the Wi-Fi card, above the wired card.
  Mounted mounted([](FakeMachine& m) { m.sharing = false; });
  NetworkPane* pane = mounted.pane.get();
  auto view_box = std::make_unique<orvo_ui::Scrollable>(std::move(mounted.pane));
  orvo_ui::Scrollable* view = view_box.get();
  orvo_ui::Container root = orvo_ui::Container(std::move(view_box)).with_fill(true);
  PaneInALoop ui(root, 1280, 800);

  ui.click(*find_widget(root, connect_key("Home")));
  ASSERT_TRUE(ui.frames_until([&] { return shows_text(root, kAskedForPassword); }));

  const std::string apply = ipv4_key(kWiredProfile, "apply");
  const orvo_ui::Rect shown = view->get_rect();
  ASSERT_NE(find_widget(root, apply), nullptr);
  const double wanted_bottom = placement == Placement::BottomEdge ? shown.y1 - 2 : shown.center().y;
  view->scroll_to(view->offset() + find_widget(root, apply)->get_rect().y1 - wanted_bottom);
  ui.frame();
  const orvo_ui::Rect before = find_widget(root, apply)->get_rect();
  ASSERT_NEAR(before.y1, wanted_bottom, 1e-6);

  ui.click(*find_widget(root, apply));
  ASSERT_TRUE(ui.frames_until([&] { return shows_text(root, kApplied); }));
  EXPECT_EQ(pane->status_message(), kApplied);
  EXPECT_FALSE(shows_text(root, kAskedForPassword));

  const orvo_ui::Rect after = find_widget(root, apply)->get_rect();
  const orvo_ui::Text* answer = text_showing(root, kApplied);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answered_beside(root, apply, kApplied, 200));
  EXPECT_GE(answer->get_rect().y0, shown.y0);
  EXPECT_LE(answer->get_rect().y1 + orvo_ui::Scrollable::kRevealMargin, shown.y1 + 1e-6);
  if (placement == Placement::MidView) {
    EXPECT_EQ(after, before);
    return;
  }
  // The button is whole in view and went up only as far as its answer needed: the answer's last
  // line sits the reveal margin above the view's bottom edge.
  EXPECT_GE(after.y0, shown.y0);
  EXPECT_LE(after.y1, shown.y1);
  EXPECT_NEAR(answer->get_rect().y1 + orvo_ui::Scrollable::kRevealMargin, shown.y1, 1e-6);
}

TEST(NetworkAnswerInView, ApplyAtTheBottomEdgeAnswersInView) { apply_and_look(Placement::BottomEdge); }

TEST(NetworkAnswerInView, ApplyHigherUpKeepsItsPlaceWhenTheWifiSentenceGoes) { apply_and_look(Placement::MidView); }

}  // namespace
}  // namespace settings::panes::network::testing
