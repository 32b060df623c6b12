// A save of the accounts page's forms asked from outside, through the door of the running root: the
// caller waits while the page checks and saves, and hears the page's own outcome (succeeded once
// saved, else failed with the sentence the page shows); requests that arrive together are carried
// out in the order they came, none replacing another, a save waiting for the check before it; a
// save given up ends all the same.
#include <vector>

#include "root_on_door.h"

namespace accounts_pane_test {
namespace {

using settings::panes::testing::shows_text;

class AccountSavesFromOutside : public AccountsRootOnDoor {
 protected:
  void SetUp() override {
    store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Photos")});
    save_vault({{"dav-1", "one"}, {"dav-2", "two"}});
    start_root();
  }

  // Opens the form on a stored account from outside and waits until the shown page has it open.
  void edit_from_outside(const std::string& id) {
    ASSERT_EQ(invoke_now(account_resource(id), "edit").status, "completed");
    ASSERT_TRUE(frames_until([&] { return page()->form().editing_id == id; }));
  }

  // The sentence under the shown page's form is `message`.
  ::testing::AssertionResult page_shows(const std::string& message) {
    if (shows_text(*page(), message)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page does not show \"" << message << "\"";
  }
};

// What the page refuses before any check: the caller hears the page's sentence, and nothing is stored.
struct RefusalCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> before;  // resource, action
  std::string save;
  std::string sentence;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusedBeforeTheCheck : public AccountSavesFromOutside, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedBeforeTheCheck, EndsFailedWithThePagesSentence) {
  const RefusalCase& c = GetParam();
  for (const auto& [resource, action] : c.before) ASSERT_EQ(invoke_now(resource, action).status, "completed") << action;
  const auto metadata = snapshot(root_);

  const DoorAnswer answer = invoke_now(kAccountsSection, c.save);
  EXPECT_EQ(answer.start, "in-flight");
  EXPECT_EQ(answer.status, "failed");
  EXPECT_EQ(answer.message, c.sentence);
  frame();
  EXPECT_TRUE(page_shows(c.sentence));
  EXPECT_EQ(fake_->call_count(), 0);
  EXPECT_EQ(snapshot(root_), metadata) << "a refused save wrote to the stores";
}

INSTANTIATE_TEST_SUITE_P(
    AFieldOrAPassword, RefusedBeforeTheCheck,
    ::testing::Values(RefusalCase{"EmptyAddForm",
                                  {{std::string(kAccountsSection), "add-webdav"}},
                                  "save-form",
                                  "Could not save: enter a display name"},
                      RefusalCase{"ReplacementWithoutPassword",
                                  {{"settings.account:dav-1", "reauthenticate"}},
                                  "save-reauthentication",
                                  "Could not update credential: enter a password or app password"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountSavesFromOutside, AFailedServerCheckEndsFailedWithThePagesSentence) {
  edit_from_outside("dav-1");
  auto save = invoke(kAccountsSection, "save-form");
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; }));
  EXPECT_FALSE(answered(save)) << "answered while the server check ran";

  fake_->respond(AccountCheckOutcome::failure("the server refused the sign-in"));
  const DoorAnswer answer = this->answer(save);
  EXPECT_EQ(answer.status, "failed");
  EXPECT_EQ(answer.message, "Could not save: the server refused the sign-in");
  EXPECT_TRUE(page_shows(answer.message));
  EXPECT_TRUE(page()->form().is_open());
}

// A second save of the same form waits for the first; that one saved the form and closed it, so
// the second has nothing of its own left to save.
TEST_F(AccountSavesFromOutside, ASecondSaveOfTheFormWaitsForTheFirst) {
  edit_from_outside("dav-1");
  auto first = invoke(kAccountsSection, "save-form");
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; }));

  auto second = invoke(kAccountsSection, "save-form");
  ASSERT_TRUE(frames_until([&] { return loop().host().in_flight_count() == 2; }));
  EXPECT_FALSE(answered(second)) << "the second save did not wait for the running check";
  EXPECT_FALSE(answered(first));
  EXPECT_EQ(fake_->call_count(), 1);

  fake_->respond(AccountCheckOutcome::success("signed in"));
  EXPECT_EQ(answer(first).status, "succeeded");
  const DoorAnswer later = answer(second);
  EXPECT_EQ(later.status, "failed");
  EXPECT_EQ(later.message, "Could not save: the form was closed before the account was saved");
  EXPECT_EQ(fake_->call_count(), 1);
}

TEST_F(AccountSavesFromOutside, AnAcceptedSaveSucceedsOnlyOnceSaved) {
  edit_from_outside("dav-1");
  page()->form().display_name.publish("Work files");
  auto save = invoke(kAccountsSection, "save-form");
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; }));
  EXPECT_EQ(fake_->last_account, "dav-1");
  EXPECT_FALSE(answered(save)) << "answered before the account was checked and saved";

  fake_->respond(AccountCheckOutcome::success("signed in"));
  const DoorAnswer answer = this->answer(save);
  EXPECT_EQ(answer.status, "succeeded") << answer.message;
  // Saved by the time the caller hears it.
  const auto store = settings::accounts::load_account_store(over_);
  const auto* stored = store.get("dav-1");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->display_name, "Work files");
  EXPECT_FALSE(page()->form().is_open());
}

// Two callers' requests taken by the loop in one frame, as two clients' requests through the door
// are when they arrive together: each is carried out, in the order it came.
TEST_F(AccountSavesFromOutside, RequestsThatArriveTogetherAreCarriedOutInOrder) {
  std::vector<orvo_ui::RequestReport> reports;
  auto submit = [&](std::string resource, std::string action) {
    (void)loop().host().submit(orvo_ui::ActionRequest{
        {std::move(resource), std::move(action)}, "{}", [&](const orvo_ui::RequestReport& r) { reports.push_back(r); }});
  };
  submit(account_resource("dav-1"), "edit");
  submit(std::string(kAccountsSection), "save-form");
  submit(account_resource("dav-2"), "reauthenticate");
  frame();
  ASSERT_EQ(reports.size(), 3U) << "the three were not started in one frame";

  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; })) << "the save did not reach the opened form";
  EXPECT_EQ(fake_->last_account, "dav-1");
  EXPECT_TRUE(frames_until([&] { return page()->reauth_id() == "dav-2"; })) << "the replacement form never opened";

  fake_->respond(AccountCheckOutcome::success("signed in"));
  ASSERT_TRUE(frames_until([&] { return reports.size() == 4; }));
  const auto* finished = std::get_if<orvo_ui::RequestFinished>(&reports.back());
  ASSERT_NE(finished, nullptr);
  EXPECT_TRUE(std::holds_alternative<orvo_ui::completion::Succeeded>(finished->completion));
  EXPECT_FALSE(page()->form().is_open());
  EXPECT_EQ(page()->reauth_id(), "dav-2");
}

// Every save ends: also when its form is closed, its page goes, or its caller stops waiting.
TEST_F(AccountSavesFromOutside, ASaveGivenUpStillEnds) {
  struct Closer {
    std::string resource;
    std::string action;
    std::string sentence;
  };
  const std::vector<Closer> closers{
      {std::string(kAccountsSection), "cancel-form", "Could not save: the form was closed before the account was saved"},
      {"settings.section:bluetooth", "open", "Could not save: the page was closed before the account was saved"},
  };
  for (const Closer& closer : closers) {
    SCOPED_TRACE(closer.action);
    if (!page()) {
      ASSERT_EQ(invoke_now(kAccountsSection, "open").status, "completed");
    }
    edit_from_outside("dav-1");
    const int checks = fake_->call_count();
    auto save = invoke(kAccountsSection, "save-form");
    ASSERT_TRUE(frames_until([&] { return fake_->call_count() == checks + 1; }));
    ASSERT_EQ(invoke_now(closer.resource, closer.action).status, "completed");
    const DoorAnswer answer = this->answer(save);
    EXPECT_EQ(answer.status, "failed");
    EXPECT_EQ(answer.message, closer.sentence);
  }

  // A caller that goes while the check runs: its operation ends, and the next save is answered.
  ASSERT_EQ(invoke_now(kAccountsSection, "open").status, "completed");
  edit_from_outside("dav-1");
  const int checks = fake_->call_count();
  auto gone = invoke(kAccountsSection, "save-form", std::chrono::milliseconds(300));
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == checks + 1; }));
  EXPECT_EQ(answer(gone).status, "no-answer");
  EXPECT_TRUE(frames_until([&] { return loop().host().in_flight_count() == 0; })) << "the abandoned save never ended";
  fake_->respond(AccountCheckOutcome::success("signed in"));
  ASSERT_TRUE(frames_until([&] { return !page()->form().is_open(); }));
  edit_from_outside("dav-2");
  EXPECT_EQ(invoke_now(kAccountsSection, "save-form").status, "succeeded");
}

}  // namespace
}  // namespace accounts_pane_test
