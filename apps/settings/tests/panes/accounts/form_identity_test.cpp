// What the person types in a form is theirs: a caller from outside that the door does not know the
// form of (forgotten after 64 others, or never named) saves none of it; a form another program
// opens in its place while they type starts afresh, takes none of their keys and names its
// account; and the password replacement form is known by its opening as the account form is, so
// that two programs replacing passwords at once each hear their own outcome.
#include <future>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "orvo_ui/widgets/text_input.h"
#include "root_on_door.h"

namespace accounts_pane_test {
namespace {

namespace sentence = settings::panes::accounts::sentence;
namespace key = settings::panes::accounts::key;
using settings::panes::testing::shows_text;

class FormIdentity : public AccountsRootOnDoor {
 protected:
  void SetUp() override {
    store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Photos")});
    save_vault({{"dav-1", "one"}, {"dav-2", "two"}});
    start_root();
  }

  static std::string on_account(std::string_view id, std::string_view action) {
    return invoke_line(account_resource(id), action);
  }
  static std::string on_section(std::string_view action) { return invoke_line(kAccountsSection, action); }

  // The person presses Edit on the account's row; the form opens with its first field focused.
  void person_opens(std::string_view id) {
    press(*page(), key::edit(id));
    ASSERT_TRUE(frames_until([&] { return page()->form().editing_id == id && focused_field() != nullptr; }));
    ASSERT_EQ(page()->form().opened_by, 0U);
  }
  const orvo_ui::TextInput* focused_field() {
    return dynamic_cast<const orvo_ui::TextInput*>(loop().focused());
  }
  std::string stored_name(std::string_view id) const {
    const auto store = settings::accounts::load_account_store(over_);
    const auto* account = store.get(id);
    return account ? account->display_name : "(none)";
  }
};

// Program A opened dav-1, 64 other callers opened forms since, and the person opened dav-1 in the
// window and typed a name. Neither A (forgotten) nor a program that names no caller saves it: each
// is refused saying why, nothing is checked, and the form keeps the person's text for them to save.
TEST_F(FormIdentity, ThePersonsTypingIsSavedByNoCallerTheDoorDoesNotKnow) {
  ASSERT_EQ(ask(on_account("dav-1", "edit"), "program-a").status, "completed");
  for (int other = 0; other < 64; ++other) {
    ASSERT_EQ(ask(on_account("dav-2", "edit"), "other-" + std::to_string(other)).status, "completed");
  }
  ASSERT_TRUE(requests_taken());
  person_opens("dav-1");
  run("key ctrl+a\ntext Person typing");
  ASSERT_EQ(page()->form().display_name.snapshot(), "Person typing");

  for (const std::optional<std::string>& caller : {std::optional<std::string>("program-a"), std::optional<std::string>()}) {
    const DoorAnswer refused = ask(on_section("save-form"), caller);
    const std::string who = caller.value_or("no caller");
    EXPECT_EQ(refused.status, "failed") << who;
    EXPECT_EQ(refused.message, "Could not save: " + std::string(sentence::kPersonsTyping)) << who;
  }
  ASSERT_TRUE(requests_taken());
  EXPECT_EQ(fake_->call_count(), 0) << "the person's unsaved form was checked for another program";
  EXPECT_EQ(page()->form().editing_id, "dav-1");
  EXPECT_EQ(page()->form().display_name.snapshot(), "Person typing");
  EXPECT_EQ(stored_name("dav-1"), "Files");

  // The person saves it themselves.
  press(*page(), key::kFormSave);
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; }));
  fake_->respond(AccountCheckOutcome::success("signed in"));
  ASSERT_TRUE(frames_until([&] { return !page()->form().is_open(); }));
  EXPECT_EQ(stored_name("dav-1"), "Person typing");
}

// The person selects the whole display name of dav-1 and goes on typing while a program opens
// dav-2's form in its place: the new form starts afresh (no caret, no selection, no focus carried
// over), so the typing reaches none of dav-2's fields, and its title names dav-2. The program's own
// save then keeps dav-2's name.
TEST_F(FormIdentity, AFormOpenedFromOutsideWhileThePersonTypesTakesNoneOfTheirTyping) {
  person_opens("dav-1");
  run("key ctrl+a");
  const orvo_ui::TextInput* selected = focused_field();
  ASSERT_NE(selected, nullptr);
  ASSERT_EQ(selected->widget_id(), "accounts.form.name");
  ASSERT_EQ(selected->anchor(), 0U);
  ASSERT_EQ(selected->caret(), std::string("Files").size());

  ASSERT_EQ(ask(on_account("dav-2", "edit"), "program-b").status, "completed");
  ASSERT_TRUE(requests_taken());
  ASSERT_EQ(page()->form().editing_id, "dav-2");
  run("text Typed\nkey backspace\ntext x");
  const orvo_ui::TextInput* now = focused_field();
  EXPECT_TRUE(now == nullptr || now->widget_id() != "accounts.form.name") << "the focus went into dav-2's name";
  EXPECT_EQ(page()->form().display_name.snapshot(), "Photos");
  EXPECT_EQ(page()->form().login_name.snapshot(), "ada");
  EXPECT_TRUE(shows_text(*page(), "Edit Files (WebDAV) account: Photos"));

  auto save = send(on_section("save-form"), "program-b");
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; }));
  EXPECT_EQ(fake_->last_account, "dav-2");
  fake_->respond(AccountCheckOutcome::success("signed in"));
  EXPECT_EQ(answer(save).status, "succeeded");
  EXPECT_EQ(stored_name("dav-2"), "Photos");
  EXPECT_EQ(stored_name("dav-1"), "Files");
}

// A opens dav-1's replacement form, B opens dav-2's in its place and the person types the new
// password there. A's save is refused as its form was opened again, replacing nothing; B's
// replaces dav-2's password and is told so.
TEST_F(FormIdentity, TwoProgramsReplacingPasswordsEachHearTheirOwnOutcome) {
  ASSERT_EQ(ask(on_account("dav-1", "reauthenticate"), "program-a").status, "completed");
  ASSERT_EQ(ask(on_account("dav-2", "reauthenticate"), "program-b").status, "completed");
  ASSERT_TRUE(requests_taken());
  ASSERT_EQ(page()->reauth_id(), "dav-2");
  page()->reauth_password()->assign("two again");

  const DoorAnswer refused = ask(on_section("save-reauthentication"), "program-a");
  EXPECT_EQ(refused.status, "failed");
  EXPECT_EQ(refused.message, "Could not update credential: " + std::string(sentence::kReplacementReplaced));
  ASSERT_TRUE(requests_taken());
  EXPECT_EQ(fake_->call_count(), 0) << "A's save checked B's replacement";

  auto own = send(on_section("save-reauthentication"), "program-b");
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; }));
  EXPECT_EQ(fake_->last_account, "dav-2");
  fake_->respond(AccountCheckOutcome::success("signed in"));
  EXPECT_EQ(answer(own).status, "succeeded");
  EXPECT_EQ(saved_secret("dav-2"), "two again");
  EXPECT_EQ(saved_secret("dav-1"), "one");
}

// A replacement the person opened and typed a password in is replaced only from the window; one
// they opened and left empty is still theirs to have saved from outside, and says what it lacks.
TEST_F(FormIdentity, APasswordThePersonTypedIsReplacedOnlyFromTheWindow) {
  press(*page(), key::reauth("dav-1"));
  ASSERT_TRUE(frames_until([&] { return page()->reauth_id() == "dav-1"; }));
  page()->reauth_password()->assign("typed");
  const DoorAnswer refused = ask(on_section("save-reauthentication"), std::nullopt);
  EXPECT_EQ(refused.message, "Could not update credential: " + std::string(sentence::kPersonsPassword));
  ASSERT_TRUE(requests_taken());
  EXPECT_EQ(fake_->call_count(), 0);
  EXPECT_EQ(page()->reauth_id(), "dav-1");

  page()->reauth_password()->clear();
  const DoorAnswer empty = ask(on_section("save-reauthentication"), std::nullopt);
  EXPECT_EQ(empty.message, "Could not update credential: " + std::string(sentence::kEnterPassword));
}

}  // namespace
}  // namespace accounts_pane_test
