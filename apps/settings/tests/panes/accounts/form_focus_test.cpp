// Closed by Save or Cancel, the account form gives the focus back to the control that opened it (its
// kind's Add account, or the account's Edit), never to the Email card's Add account above them, which
// the next Space would open.
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "orvo_testing/wait.h"
#include "pane_fixture.h"

namespace accounts_pane_test {
namespace {

using settings::accounts::AccountKind;
using settings::panes::testing::find_widget;
using settings::panes::testing::PaneInALoop;
namespace key = settings::panes::accounts::key;

// Which control opens the form: the WebDAV kind's Add account, or dav-1's Edit.
enum class Opener { AddFiles, EditRow };
// Save needs a filled form and an answered check; Cancel is tried by click and by Space from the
// keyboard.
enum class Close { SaveClick, CancelClick, CancelSpace };

struct FocusCase {
  const char* name;
  Opener opener;
  Close close;
};

void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.name; }

class AccountsFormFocus : public AccountsPaneTest, public ::testing::WithParamInterface<FocusCase> {};

// Reads the focused widget's id, or nullopt when nothing has focus.
std::optional<std::string> focus_of(const PaneInALoop& loop) {
  const orvo_ui::Widget* focused = loop.focused();
  return focused ? focused->widget_id() : std::nullopt;
}

TEST_P(AccountsFormFocus, TheClosedFormGivesTheFocusBackToWhatOpenedIt) {
  const FocusCase& c = GetParam();
  store_accounts({webdav_account("dav-1", "Files")});
  save_vault({{"dav-1", "one"}});
  auto pane = make_pane();
  PaneInALoop loop(*pane, 1280, 1000);
  // This id is both the control clicked and where the focus must land after closing.
  const std::string opener = c.opener == Opener::AddFiles ? key::add(AccountKind::WebDav) : key::edit("dav-1");
  loop.click(*find_widget(*pane, opener));
  settled_frame(loop, *pane);
  ASSERT_TRUE(pane->form().is_open());
  // If the form never took the focus, the final check would pass without the focus being handed
  // back.
  ASSERT_NE(focus_of(loop), opener) << "the opened form takes the focus";

  switch (c.close) {
    case Close::SaveClick:
      fill_webdav(*pane);
      loop.click(*find_widget(*pane, key::kFormSave));
      // Frames keep running until the fake holds the save's check, which is then answered.
      ASSERT_TRUE(orvo_testing::wait_until([&] {
        loop.frame();
        return fake_->call_count() >= 1;
      })) << "the save checks the account";
      fake_->respond(AccountCheckOutcome::success("signed in"));
      break;
    case Close::CancelClick: loop.click(*find_widget(*pane, key::kFormCancel)); break;
    case Close::CancelSpace:
      // Tabs at most 30 times, stopping once Cancel has focus; if it never does, the assert below
      // fails instead of the loop running forever.
      for (int i = 0; i < 30 && focus_of(loop) != key::kFormCancel; ++i) loop.press(orvo_ui::NamedKey::Tab);
      ASSERT_EQ(focus_of(loop), std::string(key::kFormCancel));
      loop.press(orvo_ui::NamedKey::Space);
      break;
  }
  // Closing can take several frames.
  ASSERT_TRUE(orvo_testing::wait_until([&] {
    settled_frame(loop, *pane);
    return !pane->form().is_open();
  }));
  EXPECT_EQ(focus_of(loop), opener);
}

// Covers both closes for Add, and the keyboard Cancel for Edit.
INSTANTIATE_TEST_SUITE_P(Cases, AccountsFormFocus,
                         ::testing::Values(FocusCase{"AddThenSave", Opener::AddFiles, Close::SaveClick},
                                           FocusCase{"AddThenCancel", Opener::AddFiles, Close::CancelClick},
                                           FocusCase{"EditThenCancelBySpace", Opener::EditRow, Close::CancelSpace}),
                         [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace accounts_pane_test
