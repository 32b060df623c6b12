// A removal from outside while the page the root shows has its forms open: the rows follow the
// stores, the forms and what was typed in them stay on that same page, and a submission from outside
// that no open form can carry out is refused with its reason instead of answered as done. Everything
// goes through the running root's door, and every look is at the page its shell shows.
#include "root_on_door.h"

namespace accounts_pane_test {
namespace {

class AccountsOutsideChange : public AccountsRootOnDoor {
 protected:
  void SetUp() override {
    store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Photos")});
    save_vault({{"dav-1", "one"}, {"dav-2", "two"}});
    start_root();
  }

  // Removes an account as another program does, and waits until the shown page no longer lists it.
  void remove_from_outside(const std::string& id) {
    const DoorAnswer removed = invoke_now(account_resource(id), "remove");
    ASSERT_EQ(removed.status, "succeeded") << removed.message;
    ASSERT_TRUE(frames_until([&] { return !lists(id); })) << "the shown page still lists " << id;
  }

  // Whether the shown page lists the account.
  bool lists(const std::string& id) {
    for (const auto& row : settings::accounts::account_rows(page()->lists(), settings::accounts::AccountKind::WebDav)) {
      if (row.id == id) return true;
    }
    return false;
  }

  void open_both_forms(const std::string& id) {
    ASSERT_EQ(invoke_now(account_resource(id), "edit").status, "completed");
    ASSERT_EQ(invoke_now(account_resource(id), "reauthenticate").status, "completed");
    ASSERT_TRUE(frames_until([&] { return page()->form().editing_id == id && page()->reauth_id() == id; }));
  }
};

TEST_F(AccountsOutsideChange, OpenFormsKeepWhatWasTypedWhenAnotherAccountIsRemoved) {
  open_both_forms("dav-1");
  page()->form().display_name.publish("Typed name");
  page()->reauth_password()->assign("typed password");

  remove_from_outside("dav-2");

  EXPECT_FALSE(stored("dav-2"));
  EXPECT_FALSE(saved_secret("dav-2").has_value());
  EXPECT_TRUE(lists("dav-1"));
  AccountsPane& shown = *page();
  ASSERT_TRUE(shown.form().is_open()) << "the page was built again: its form is gone";
  EXPECT_EQ(shown.form().editing_id, "dav-1");
  EXPECT_EQ(shown.form().display_name.snapshot(), "Typed name");
  EXPECT_EQ(shown.reauth_id(), "dav-1");
  EXPECT_EQ(shown.reauth_password()->copy().view(), "typed password");

  // Both forms still take a save from outside, and save what was typed.
  fake_->respond(AccountCheckOutcome::success("signed in"));
  EXPECT_EQ(invoke_now(kAccountsSection, "save-form").status, "succeeded");
  EXPECT_EQ(invoke_now(kAccountsSection, "save-reauthentication").status, "succeeded");
  const auto store = settings::accounts::load_account_store(over_);
  const auto* account = store.get("dav-1");
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->display_name, "Typed name");
  EXPECT_EQ(saved_secret("dav-1"), "typed password");
}

TEST_F(AccountsOutsideChange, ASubmissionNoOpenFormCanCarryOutIsRefusedWithItsReason) {
  auto refusal = [&](std::string_view action) {
    const DoorAnswer answer = invoke_now(kAccountsSection, action);
    EXPECT_EQ(answer.status, "rejected") << action;
    return answer.message;
  };
  EXPECT_EQ(refusal("save-form"), "no account form is open");
  EXPECT_EQ(refusal("save-reauthentication"), "no password replacement form is open");

  open_both_forms("dav-2");
  remove_from_outside("dav-2");
  EXPECT_EQ(refusal("save-form"), "account no longer exists");
  EXPECT_EQ(refusal("save-reauthentication"), "account no longer exists");
  EXPECT_TRUE(stored("dav-1"));
  EXPECT_FALSE(stored("dav-2"));
  EXPECT_EQ(fake_->call_count(), 0);
}

}  // namespace
}  // namespace accounts_pane_test
