// The account check's outcome shown on the page: beside the row's buttons, on their line, whether the
// window or another program asked for it, and after a save (which checks) in the row and its badge.
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "orvo_ui/widgets/badge.h"
#include "orvo_ui/widgets/text.h"
#include "root_on_door.h"

namespace accounts_pane_test {
namespace {

using settings::accounts::AccountKind;
using settings::panes::testing::find_widget;
using settings::panes::testing::PaneInALoop;
namespace key = settings::panes::accounts::key;

// The first text or badge in the tree that reads `content`; null when none does.
const orvo_ui::Widget* find_text(orvo_ui::Widget& root, std::string_view content) {
  // Checks the node itself before its children, so the first match in depth-first, pre-order order
  // wins. A widget that is neither Text nor Badge never matches, but its children are still
  // searched.
  if (auto* text = dynamic_cast<orvo_ui::Text*>(&root); text && text->text() == content) return text;
  if (auto* badge = dynamic_cast<orvo_ui::Badge*>(&root); badge && badge->text() == content) return badge;
  for (orvo_ui::Widget* child : root.children_mut()) {
    if (const auto* found = find_text(*child, content)) return found;
  }
  return nullptr;
}

// Window means the test clicks the row's test button; Door means another program invokes "test" on
// the account resource.
enum class Asker { Window, Door };

// answer and badge are exact texts; find_text compares them with ==, so no prefix or partial match
// counts.
struct CheckCase {
  const char* name;
  Asker asker;
  bool succeeds;
  std::string answer;  // what the row says
  std::string badge;
};

// Lets gtest name a failing case by its name field instead of dumping the struct.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class AccountCheckAnswer : public AccountsRootOnDoor, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(AccountCheckAnswer, ShowsBesideTheButtonAndMovesNothingBelow) {
  const CheckCase& c = GetParam();
  store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Photos")});
  save_vault({{"dav-1", "one"}, {"dav-2", "two"}});
  start_root();
  ASSERT_NE(page(), nullptr);
  ASSERT_NE(find_text(*page(), "Not checked yet"), nullptr);
  // Both rects are taken before the check so they can be compared exactly afterwards: the answer
  // must not shift the button or push the next row down.
  const orvo_ui::Rect button = find_widget(*page(), key::test("dav-1"))->get_rect();
  const orvo_ui::Rect next_row = find_widget(*page(), key::test("dav-2"))->get_rect();

  // Stays empty in the Window case; it is read only when the asker is Door.
  std::future<DoorAnswer> door;
  if (c.asker == Asker::Window) {
    // The click command takes whole pixels, so the button's centre is rounded with lround.
    run(fmt::format("click {} {}", std::lround(button.center().x), std::lround(button.center().y)));
  } else {
    door = invoke(account_resource("dav-1"), "test");
  }
  // The fake must have received the check before respond is called.
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() >= 1; })) << "the check never started";
  EXPECT_EQ(fake_->last_account, "dav-1");
  fake_->respond(c.succeeds ? AccountCheckOutcome::success("Server accepted the signed-in DAV request")
                            : AccountCheckOutcome::failure("the server refused the sign-in"));
  ASSERT_TRUE(frames_until([&] { return page() && find_text(*page(), c.answer); })) << "no answer on the page";
  if (c.asker == Asker::Door) EXPECT_EQ(answer(door).status, c.succeeds ? "succeeded" : "failed");
  // One more frame runs before the rects below are read.
  frame();

  const orvo_ui::Rect shown = find_text(*page(), c.answer)->get_rect();
  EXPECT_GE(shown.x0, button.x1) << "beside the button";
  // Less than half the button's height apart counts as the same line: a 32-high button allows
  // centres up to 15.x apart.
  EXPECT_LT(std::abs(shown.center().y - button.center().y), button.height() / 2) << "on the buttons' line";
  EXPECT_EQ(find_widget(*page(), key::test("dav-1"))->get_rect(), button);
  EXPECT_EQ(find_widget(*page(), key::test("dav-2"))->get_rect(), next_row) << "the row below did not move";
  // The checked account's badge tells the outcome; the other's still reads unchecked.
  const orvo_ui::Widget* badge = find_text(*page(), c.badge);
  ASSERT_NE(badge, nullptr);
  // The badge's bottom edge must lie above the next row's top edge, which places it on dav-1's
  // row.
  EXPECT_LT(badge->get_rect().y1, next_row.y0) << "on the checked account's row";
  // Only dav-1 was checked, so dav-2 must still show this text.
  EXPECT_NE(find_text(*page(), "Not checked yet"), nullptr);
}

// The two cases cover both askers and both outcomes; the failing answer is the fake's message
// after "Check failed: ".
INSTANTIATE_TEST_SUITE_P(
    Askers, AccountCheckAnswer,
    ::testing::Values(CheckCase{"WindowPressSucceeds", Asker::Window, true, "Server accepted the signed-in DAV request",
                                "Checked"},
                      CheckCase{"DoorRequestFails", Asker::Door, false, "Check failed: the server refused the sign-in",
                                "Check failed"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

class SavedAccountAnswer : public AccountsPaneTest {};

TEST_F(SavedAccountAnswer, SaysTheSaveAndItsBadgeShowsTheSavesCheck) {
  auto pane = make_pane();
  PaneInALoop loop(*pane, 1280, 1000);
  // The form opens only after the next frame, so it is filled after loop.frame().
  press(*pane, key::add(AccountKind::WebDav));
  loop.frame();
  fill_webdav(*pane);
  press(*pane, key::kFormSave);
  // Each try runs a frame; the save waits on the fake's check before it can finish.
  ASSERT_TRUE(orvo_testing::wait_until([&] {
    loop.frame();
    return fake_->call_count() >= 1;
  })) << "the save checks the account";
  fake_->respond(AccountCheckOutcome::success("Server accepted the signed-in DAV request"));
  // The form closes only once the fake has answered the check.
  ASSERT_TRUE(orvo_testing::wait_until([&] {
    settled_frame(loop, *pane);
    return !pane->form().is_open();
  }));
  loop.frame();
  ASSERT_EQ(pane->shown_rows().size(), 1U);
  // The new account's id is read from the only shown row.
  const std::string id = pane->shown_rows().front().id;
  // The badge shows the save's check, so no row reads unchecked.
  EXPECT_EQ(find_text(*pane, "Not checked yet"), nullptr);
  ASSERT_NE(find_text(*pane, "Checked"), nullptr);
  const orvo_ui::Widget* said = find_text(*pane, settings::panes::accounts::sentence::kSavedAfterCheck);
  ASSERT_NE(said, nullptr) << "the save is said";
  const orvo_ui::Rect button = find_widget(*pane, key::test(id))->get_rect();
  // Uses the same half-height test as the check answer above.
  EXPECT_LT(std::abs(said->get_rect().center().y - button.center().y), button.height() / 2) << "on the row's buttons' line";
}

}  // namespace
}  // namespace accounts_pane_test
