// A network card's answer stands on the line of the button that asked it: the controls below it,
// in the card and in the cards after it, stay where the person saw them.
#include <string>

#include <gtest/gtest.h>

#include "mounted_pane.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace {

using panes::testing::answered_beside;
using panes::testing::find_widget;
using panes::testing::PaneInALoop;
using panes::testing::PlacesBelow;

TEST(NetworkAnswerInPlace, AButtonsAnswerMovesNoControlBelowIt) {
  for (const std::string& button : {std::string(kVpnToolOpenKey), ipv4_key("abcdef01-2345", "apply")}) {
    SCOPED_TRACE(button);
    Mounted mounted([](FakeMachine& m) { m.sharing = false; });
    NetworkPane& pane = *mounted.pane;
    PaneInALoop ui(pane, 1280, 3200);
    ui.frame();
    ASSERT_NE(find_widget(pane, button), nullptr);
    const orvo_ui::Rect pressed = find_widget(pane, button)->get_rect();
    const PlacesBelow below(pane, button);
    ASSERT_GT(below.size(), 0u);

    ui.click(*find_widget(pane, button));
    ASSERT_TRUE(ui.frames_until([&] { return pane.status_message().has_value(); }));
    ui.frame();
    EXPECT_TRUE(answered_beside(pane, button, *pane.status_message()));
    EXPECT_EQ(find_widget(pane, button)->get_rect(), pressed);
    EXPECT_TRUE(below.unmoved(pane));
  }
}

}  // namespace
}  // namespace settings::panes::network::testing
