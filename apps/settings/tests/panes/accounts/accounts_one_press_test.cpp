// A double-click or a key pressed twice on "Remove from this device" removes one account: the
// answered question keeps its place with its buttons at rest and the focus on the one pressed, and
// the removed account's row stays where it was, saying so, so the second press opens no form and
// reaches no other account.
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "pane_fixture.h"

namespace accounts_pane_test {
namespace {

using settings::panes::testing::find_widget;
using settings::panes::testing::PaneInALoop;
using settings::panes::testing::shows_text;
namespace key = settings::panes::accounts::key;

// The three ways the confirm button receives its second press, each run as one instance of the
// parameterised test.
enum class Press { TwoClicks, SpaceTwice, EnterTwice };

struct RemovalCase {
  const char* name;
  Press press;
};

void PrintTo(const RemovalCase& c, std::ostream* out) { *out << c.name; }

class AccountsOnePress : public AccountsPaneTest, public ::testing::WithParamInterface<RemovalCase> {};

// The id of the widget that has focus, or nullopt when no widget has it.
std::optional<std::string> focused_id(const PaneInALoop& loop) {
  const orvo_ui::Widget* focused = loop.focused();
  return focused ? focused->widget_id() : std::nullopt;
}

// Also false when no widget has that id, which is why the confirm button's presence is asserted
// separately.
bool enabled(AccountsPane& pane, std::string_view id) {
  auto* widget = find_widget(pane, id);
  return widget && widget->is_enabled();
}

TEST_P(AccountsOnePress, TheSecondPressOpensNoFormAndRemovesNothingElse) {
  // Three accounts, so if removing dav-2 shifted the rows, a second press could land on dav-3's
  // row.
  store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Other"), webdav_account("dav-3", "Third")});
  save_vault({{"dav-1", "one"}, {"dav-2", "two"}, {"dav-3", "three"}});
  auto pane = make_pane();
  PaneInALoop loop(*pane, 1280, 1000);
  loop.click(*find_widget(*pane, key::remove("dav-2")));
  settled_frame(loop, *pane);
  ASSERT_TRUE(pane->pending_removal());
  auto* confirm = find_widget(*pane, key::kRemoveConfirm);
  ASSERT_NE(confirm, nullptr);
  // Positions are taken before the answer. The second click aims where the confirm button was, and
  // dav-3's remove button must not have moved.
  const orvo_ui::Point at = confirm->get_rect().center();
  const orvo_ui::Point third_asked = find_widget(*pane, key::remove("dav-3"))->get_rect().center();

  const auto second_press = [&] {
    switch (GetParam().press) {
      case Press::TwoClicks: loop.click_at(at); break;
      case Press::SpaceTwice: loop.press(orvo_ui::NamedKey::Space); break;
      case Press::EnterTwice: loop.press(orvo_ui::NamedKey::Enter); break;
    }
  };
  // A click needs no focus. For keys, Tab is pressed up to 60 times until the confirm button has
  // focus, and the assert stops the test if it never gets there. The first key press then answers
  // the question.
  if (GetParam().press == Press::TwoClicks) {
    loop.click_at(at);
  } else {
    for (int i = 0; i < 60 && focused_id(loop) != key::kRemoveConfirm; ++i) loop.press(orvo_ui::NamedKey::Tab);
    ASSERT_EQ(focused_id(loop), std::string(key::kRemoveConfirm));
    second_press();
  }
  settled_frame(loop, *pane);
  // dav-2 must already be gone before the second press, so any later change comes from that press
  // alone.
  ASSERT_FALSE(stored("dav-2"));
  second_press();
  settled_frame(loop, *pane);

  EXPECT_FALSE(pane->form().is_open()) << "no add form";
  EXPECT_FALSE(pane->reauth_id());
  EXPECT_FALSE(pane->pending_removal()) << "no question about another account";
  EXPECT_TRUE(stored("dav-1"));
  EXPECT_TRUE(stored("dav-3"));
  EXPECT_EQ(saved_secret("dav-3"), "three");
  // removed_ids holds exactly one id, so the second press removed no other account.
  EXPECT_EQ(pane->removed_ids(), std::vector<std::string>{"dav-2"});
  EXPECT_TRUE(shows_text(*pane, "Other was removed from this device."));
  EXPECT_TRUE(shows_text(*pane, "Removed from this device."));
  ASSERT_NE(find_widget(*pane, key::kRemoveConfirm), nullptr) << "the answered question keeps its place";
  EXPECT_EQ(find_widget(*pane, key::kRemoveConfirm)->get_rect().center(), at);
  EXPECT_FALSE(enabled(*pane, key::kRemoveConfirm));
  EXPECT_FALSE(enabled(*pane, key::kRemoveCancel));
  EXPECT_FALSE(enabled(*pane, key::remove("dav-2"))) << "the removed row rests";
  EXPECT_FALSE(enabled(*pane, key::edit("dav-2")));
  EXPECT_TRUE(enabled(*pane, key::remove("dav-3")));
  EXPECT_EQ(find_widget(*pane, key::remove("dav-3"))->get_rect().center(), third_asked)
      << "the row below stays where it was";
  // Focus is checked only in the key cases.
  if (GetParam().press != Press::TwoClicks) {
    EXPECT_EQ(focused_id(loop), std::string(key::kRemoveConfirm)) << "the focus stays on the button pressed";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AccountsOnePress,
                         ::testing::Values(RemovalCase{"TwoClicks", Press::TwoClicks},
                                           RemovalCase{"SpaceTwice", Press::SpaceTwice},
                                           RemovalCase{"EnterTwice", Press::EnterTwice}),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

using AccountsRemovalAnswer = AccountsPaneTest;

// A removal that fails says so in the answered question and leaves the account's row live.
TEST_F(AccountsRemovalAnswer, AFailedRemovalIsSaidInItsQuestionAndTheRowIsLiveAgain) {
  store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Other")});
  auto pane = make_pane();
  PaneInALoop loop(*pane, 1280, 1000);
  loop.click(*find_widget(*pane, key::remove("dav-1")));
  settled_frame(loop, *pane);
  // The store is rewritten between the question and the answer, so the confirmed removal no longer
  // matches what is stored. The test then expects a message and dav-1 still stored.
  store_accounts({::accounts::Account::make("dav-1", "nextcloud")});
  loop.click(*find_widget(*pane, key::kRemoveConfirm));
  settled_frame(loop, *pane);
  ASSERT_TRUE(pane->form().message);
  EXPECT_TRUE(stored("dav-1"));
  const auto texts = settings::panes::testing::texts_of(*pane);
  // The failure message is counted among all the pane's texts and must appear exactly once, inside
  // the answered question.
  EXPECT_EQ(std::ranges::count(texts, *pane->form().message), 1) << "said once, in the question";
  EXPECT_FALSE(enabled(*pane, key::kRemoveConfirm));
  EXPECT_TRUE(enabled(*pane, key::remove("dav-1")));
}

}  // namespace
}  // namespace accounts_pane_test
