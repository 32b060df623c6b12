// The account connection check and account removal started through the intake, with a stand-in
// check function in place of the real server check.
#include <future>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "intake_support.h"

namespace settings::settings_app {
namespace {

using namespace testing;
using account_probe::AccountCheckOutcome;

using CheckFunction = std::function<AccountCheckOutcome(const ::accounts::Account&, const orvo_secret::SecretString&)>;

// Wraps the callable in a shared, const function object, so whatever it captures lives as long as
// the app keeps the check.
account_probe::AccountCheck check_of(CheckFunction function) {
  return std::make_shared<const CheckFunction>(std::move(function));
}

// Stores three accounts of different types but saves credentials only for m1 and x1. This lets w1
// reach the missing-credential ending, and lets x1's jabber type exercise the unsupported-removal
// refusal.
class AccountIntake : public RootIntake {
 protected:
  void SetUp() override {
    RootIntake::SetUp();
    ::accounts::AccountStore store;
    store.upsert(accounts_test::account("m1", "email"));
    store.upsert(accounts_test::account("w1", "webdav"));
    store.upsert(accounts_test::account("x1", "jabber"));
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs against
    // a store that was never written.
    ASSERT_TRUE(
        settings::accounts::save_account_store(settings::accounts::StoresWriteLock{}, over_, store).has_value());
    save_vault({{"m1", "mail secret"}, {"x1", "chat secret"}});
  }

  // The id is pasted into the JSON unescaped, so it must hold no quote or backslash. The request
  // id is what wait_for and poll_operation_results are later asked about.
  orvo_ui::StartAnswer test_account(std::string_view id, std::uint8_t request_id = 1) {
    return account(kEffect, R"({"Test":{"id":")" + std::string(id) + R"("}})", request_id);
  }
};

// One ending of a check: the function the app calls, and the completion the request must finish
// with.
struct CheckCase {
  std::string name;
  CheckFunction check;
  orvo_ui::OperationCompletion completion;
};

// gtest prints parameters through PrintTo in its failure output, so a failing case shows only its
// name.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class AccountCheckOutcomes : public AccountIntake, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(AccountCheckOutcomes, CompleteTheRequestOnce) {
  // This must be the first app() call in the test; otherwise the case's check would be ignored and
  // the app built without it.
  EXPECT_EQ(app(check_of(GetParam().check)).section(), sections::SettingsSection::Network);
  ASSERT_EQ(test_account("m1", 7), orvo_ui::StartAnswer{orvo_ui::start::InFlight{}});
  EXPECT_TRUE(app().account_check_running());
  // The check is tracked separately from device-local operations, so only account_check_running
  // reports it.
  EXPECT_FALSE(app().operation_running()) << "a check is no device-local operation";
  EXPECT_EQ(app().section(), sections::SettingsSection::ExternalAccounts);

  EXPECT_EQ(wait_for(7), GetParam().completion);
  EXPECT_FALSE(app().account_check_running());
  // A second poll after the completion has been taken answers nothing, so each completion is
  // handed out once.
  EXPECT_EQ(app().poll_operation_results(request(7), false), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    EachEnding, AccountCheckOutcomes,
    ::testing::Values(
        CheckCase{"Succeeded",
                  [](const ::accounts::Account& account, const orvo_secret::SecretString& password) {
                    // The check gets the stored record and its saved credential.
                    if (account.id != "m1" || password.view() != "mail secret") return AccountCheckOutcome::failure("");
                    return AccountCheckOutcome::success("Connected to the mail server.");
                  },
                  orvo_ui::completion::Succeeded{"Connected to the mail server."}},
        CheckCase{"Failed", [](auto&, auto&) { return AccountCheckOutcome::failure("IMAP sign-in was refused"); },
                  orvo_ui::completion::Failed{"account_connection_failed", "IMAP sign-in was refused"}},
        // A check that dies without answering must not leave the request in flight forever.
        CheckCase{"DiedWithoutAnswer",
                  [](auto&, auto&) -> AccountCheckOutcome { throw std::runtime_error("worker died"); },
                  orvo_ui::completion::Failed{"account_connection_failed",
                                              "the connection check ended without a result"}}),
    [](const auto& info) { return info.param.name; });

// A check that waits until the test lets it finish.
class HeldCheck {
 public:
  // A promise gives out its future only once, so it is taken here and shared; every copy of the
  // check waits on the same gate.
  HeldCheck() : released_(gate_->get_future().share()) {}
  // Opening the gate on destruction wakes any worker still blocked in the check, even when the
  // test never called release.
  ~HeldCheck() { release(); }
  account_probe::AccountCheck check() {
    // The lambda captures the shared future and counter by value, so a worker can still run it
    // after this HeldCheck is gone.
    return check_of([released = released_, calls = calls_](auto&, auto&) {
      ++*calls;
      released.wait();
      return AccountCheckOutcome::success("late answer");
    });
  }
  void release() {
    // set_value on a satisfied promise throws, and both the test and the destructor call release;
    // call_once lets only the first call through.
    std::call_once(once_, [&] { gate_->set_value(); });
  }

 private:
  std::shared_ptr<std::promise<void>> gate_ = std::make_shared<std::promise<void>>();
  std::shared_future<void> released_;
  std::shared_ptr<std::atomic<int>> calls_ = std::make_shared<std::atomic<int>>(0);
  std::once_flag once_;
};

// Request 1 stays blocked in the held check, so request 2 is refused. Cancelling request 1 ends it
// at once. After the gate opens, the old worker's answer reaches no request, and a fresh check is
// allowed.
TEST_F(AccountIntake, ASecondCheckIsRefusedAndACancelledOneAnswersOnce) {
  HeldCheck held;
  app(held.check());
  ASSERT_EQ(test_account("m1", 1), orvo_ui::StartAnswer{orvo_ui::start::InFlight{}});
  EXPECT_EQ(test_account("m1", 2), rejected("an account connection check is already running"));
  EXPECT_EQ(app().poll_operation_results(request(1), false), std::nullopt) << "still running";

  // True asks for cancellation. The Cancelled completion arrives even though the worker is still
  // blocked on the gate.
  EXPECT_EQ(app().poll_operation_results(request(1), true),
            orvo_ui::OperationCompletion{orvo_ui::completion::Cancelled{"connection check cancelled"}});
  // Once the cancellation has been taken, further polls of request 1, cancelling or not, answer
  // nothing.
  EXPECT_EQ(app().poll_operation_results(request(1), true), std::nullopt);
  EXPECT_EQ(app().poll_operation_results(request(1), false), std::nullopt);

  // The cancelled thread's late answer goes nowhere, and a new check may start.
  held.release();
  // The gate is already open, so this check passes its wait at once and succeeds with the held
  // check's sentence.
  ASSERT_EQ(test_account("m1", 3), orvo_ui::StartAnswer{orvo_ui::start::InFlight{}});
  EXPECT_EQ(wait_for(3), orvo_ui::OperationCompletion{orvo_ui::completion::Succeeded{"late answer"}});
}

// The held check is installed so that a call to the check function would block. The ending
// expected for w1 is therefore the credential failure, not the late answer.
TEST_F(AccountIntake, ChecksWithoutAnAccountOrCredentialEndWithTheirSentence) {
  HeldCheck held;
  app(held.check());
  // An id with no stored record is refused at start and never becomes a request.
  EXPECT_EQ(test_account("gone"), rejected("account no longer exists"));
  // The vault is read on the check's worker, so a missing credential ends the request.
  ASSERT_EQ(test_account("w1", 2), orvo_ui::StartAnswer{orvo_ui::start::InFlight{}});
  EXPECT_EQ(wait_for(2), orvo_ui::OperationCompletion(orvo_ui::completion::Failed{
                             "account_connection_failed", "this account has no saved credential; sign in again first"}));
  // The failed credential read also clears the running flag, so a new check could start.
  EXPECT_FALSE(app().account_check_running());
}

// Removing m1 shrinks the list from three to two, clears both the store and the vault, and queues
// nothing for the accounts pane. Removing m1 again is refused, and x1 is refused by type with its
// secret kept.
TEST_F(AccountIntake, RemovalTakesTheAccountOutOfTheStoresAndTheList) {
  ASSERT_EQ(app().accounts().size(), 3U);
  // The vault may wait on the desktop keyring: the removal runs on a worker and ends the request.
  ASSERT_EQ(account(kEffect, R"({"Remove":{"id":"m1"}})", 4), orvo_ui::StartAnswer{orvo_ui::start::InFlight{}});
  EXPECT_EQ(wait_for(4), orvo_ui::OperationCompletion{orvo_ui::completion::Succeeded{}});
  ASSERT_EQ(app().accounts().size(), 2U);
  EXPECT_EQ(app().accounts()[0].id, "w1");
  EXPECT_EQ(settings::accounts::load_account_store(over_).get("m1"), nullptr);
  EXPECT_FALSE(settings::accounts::open_secret_vault(over_).get("m1").has_value());
  EXPECT_TRUE(app().accounts_request().snapshot().empty()) << "the page is not asked";

  EXPECT_EQ(account(kEffect, R"({"Remove":{"id":"m1"}})"), rejected("account no longer exists"));
  // A refused removal leaves the in-memory list at two.
  EXPECT_EQ(app().accounts().size(), 2U);
  EXPECT_EQ(account(kEffect, R"({"Remove":{"id":"x1"}})"), rejected("unsupported account type"));
  EXPECT_TRUE(settings::accounts::open_secret_vault(over_).get("x1").has_value());
}

}  // namespace
}  // namespace settings::settings_app
