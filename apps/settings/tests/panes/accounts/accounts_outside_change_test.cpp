// A removal from outside while the page has its forms open: the rows follow the stores, the forms
// and what was typed in them stay, and a submission from outside that no open form can carry out is
// refused with its reason instead of answered as done.
#include <chrono>
#include <thread>

#include "actions/operation_payload.h"
#include "pane_fixture.h"

namespace accounts_pane_test {
namespace {

using settings::actions::AccountOperation;
using settings::panes::AccountsRequest;

class AccountsOutsideChange : public AccountsPaneTest {
 protected:
  void SetUp() override {
    store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Photos")});
    save_vault({{"dav-1", "one"}, {"dav-2", "two"}});
    // The section shown before the pane is made, as in the window: selecting it later would make a
    // second pane.
    app().select_section(settings::sections::SettingsSection::ExternalAccounts);
    pane_ = make_pane();
  }

  settings::settings_app::SettingsApp& app() { return harness_.app(); }

  void request(AccountsRequest request) {
    settings::panes::queue_accounts_request(app().accounts_request(), std::move(request));
    pass(*pane_);
  }

  // Removes an account as another program does, and passes the pane until the removal has ended.
  void remove_from_outside(const std::string& id) {
    const orvo_ui::RequestId request_id{7};
    const auto payload = settings::actions::encode_payload(AccountOperation{AccountOperation::Remove{id}});
    const auto started = app().start_resource_operation_with_document(
        request_id, orvo_ui::OperationClass::Effect, AccountOperation::kKind, payload, nullptr);
    ASSERT_TRUE(std::holds_alternative<orvo_ui::start::InFlight>(started));
    std::optional<orvo_ui::OperationCompletion> ended;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !ended && std::chrono::steady_clock::now() < deadline;) {
      ended = app().poll_operation_results(request_id, false);
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ended.has_value()) << "the removal never ended";
    ASSERT_TRUE(std::holds_alternative<orvo_ui::completion::Succeeded>(*ended));
    pass(*pane_);
  }

  // The root's answer to a submission from outside: none when it reaches the pane.
  std::optional<std::string> submit(AccountOperation operation) {
    const auto answer = app().invoke_resource_operation(orvo_ui::OperationClass::Effect, AccountOperation::kKind,
                                                        settings::actions::encode_payload(operation), nullptr);
    if (const auto* error = std::get_if<orvo_ui::InvokeError>(&answer)) return error->message;
    return std::nullopt;
  }

  std::unique_ptr<AccountsPane> pane_;
};

TEST_F(AccountsOutsideChange, OpenFormsKeepWhatWasTypedWhenAnotherAccountIsRemoved) {
  request(AccountsRequest::Open{"dav-1"});
  pane_->form().display_name.publish("Typed name");
  request(AccountsRequest::Reauthenticate{"dav-1"});
  pane_->reauth_password()->assign("typed password");

  remove_from_outside("dav-2");

  EXPECT_FALSE(stored("dav-2"));
  EXPECT_FALSE(saved_secret("dav-2").has_value());
  std::vector<std::string> rows;
  for (const auto& row : settings::accounts::account_rows(pane_->lists(), settings::accounts::AccountKind::WebDav)) {
    rows.push_back(row.id);
  }
  EXPECT_EQ(rows, std::vector<std::string>{"dav-1"});
  ASSERT_TRUE(pane_->form().is_open());
  EXPECT_EQ(pane_->form().editing_id, "dav-1");
  EXPECT_EQ(pane_->form().display_name.snapshot(), "Typed name");
  EXPECT_EQ(pane_->reauth_id(), "dav-1");
  EXPECT_EQ(pane_->reauth_password()->copy().view(), "typed password");
  EXPECT_EQ(submit(AccountOperation{AccountOperation::SubmitForm{}}), std::nullopt);
  EXPECT_EQ(submit(AccountOperation{AccountOperation::SubmitReauthentication{}}), std::nullopt);
}

TEST_F(AccountsOutsideChange, ASubmissionNoOpenFormCanCarryOutIsRefusedWithItsReason) {
  const AccountOperation form{AccountOperation::SubmitForm{}};
  const AccountOperation replacement{AccountOperation::SubmitReauthentication{}};
  EXPECT_EQ(submit(form), "no account form is open");
  EXPECT_EQ(submit(replacement), "no password replacement form is open");

  // Forms asked for and not yet opened by the pane take the submission.
  settings::panes::queue_accounts_request(app().accounts_request(), AccountsRequest::Open{"dav-2"});
  EXPECT_EQ(submit(form), std::nullopt);
  pass(*pane_);

  request(AccountsRequest::Open{"dav-2"});
  request(AccountsRequest::Reauthenticate{"dav-2"});
  remove_from_outside("dav-2");
  EXPECT_EQ(submit(form), "account no longer exists");
  EXPECT_EQ(submit(replacement), "account no longer exists");
  EXPECT_TRUE(stored("dav-1"));
  EXPECT_FALSE(stored("dav-2"));
}

}  // namespace
}  // namespace accounts_pane_test
