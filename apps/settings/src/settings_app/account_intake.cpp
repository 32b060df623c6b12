// Account operations addressed to the root: the form requests for the accounts pane, the removal
// of an account and the account connection check.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "accounts/remove_account.h"
#include "accounts/store_access.h"
#include "actions/operation_payload.h"
#include "orvo_json/json.h"
#include "orvo_log/log.h"
#include "orvo_ui/wake.h"
#include "panes/workers/account_check_worker.h"
#include "settings_app/settings_app.h"

namespace settings::settings_app {
namespace {

using orvo_ui::OperationClass;
using AccountCheckOutcome = account_probe::AccountCheckOutcome;

constexpr std::string_view kAccountOperationKind = actions::AccountOperation::kKind;
constexpr std::string_view kClassMismatch = "operation kind does not match account operation";
constexpr std::string_view kCheckEndedWithoutResult = "the connection check ended without a result";
constexpr std::string_view kCheckFailedCode = "account_connection_failed";
constexpr std::string_view kNoSavedCredential = "this account has no saved credential; sign in again first";

// Opening and closing forms are navigation; submitting a form, testing and removing change state.
OperationClass required_class(const actions::AccountOperation& operation) {
  namespace op = actions::account_operation;
  const bool effect = std::holds_alternative<op::SubmitForm>(operation) ||
                      std::holds_alternative<op::SubmitReauthentication>(operation) ||
                      std::holds_alternative<op::Test>(operation) || std::holds_alternative<op::Remove>(operation);
  return effect ? OperationClass::Effect : OperationClass::Navigation;
}

std::optional<settings::accounts::AccountKind> kind_of_type(std::string_view stored_type) {
  for (const auto kind : settings::accounts::kAccountKinds) {
    if (settings::accounts::type_id(kind) == stored_type) return kind;
  }
  return std::nullopt;
}

// A removal asked for from outside goes the way of the row's Remove button: the account is marked
// on the page, and only the page's "Remove from this device" removes it.
orvo_ui::StartAnswer ask_for_removal(const std::vector<::accounts::Account>& accounts,
                                     const AccountsRequestCell& requests, const std::string& account_id) {
  const auto stored = std::find_if(accounts.begin(), accounts.end(),
                                   [&](const ::accounts::Account& account) { return account.id == account_id; });
  if (stored == accounts.end()) return orvo_ui::start::Rejected{"account no longer exists"};
  if (!kind_of_type(stored->type_id.as_str())) return orvo_ui::start::Rejected{"unsupported account type"};
  (void)requests.publish(AccountsRequest{AccountsRequest::Remove{account_id}});
  const std::string& title = stored->display_name.empty() ? account_id : stored->display_name;
  orvo_ui::OperationOutcome outcome;
  outcome.value = orvo_json::encode(
      fmt::format("{} is marked for removal; confirm with Remove from this device on its page.", title));
  return orvo_ui::start::Completed{std::move(outcome)};
}

}  // namespace

orvo_ui::StartAnswer SettingsApp::start_account_operation(const orvo_ui::RequestId& id, OperationClass cls,
                                                          std::string_view payload) {
  auto operation = actions::decode_payload<actions::AccountOperation>(payload);
  if (!operation) return orvo_ui::start::Rejected{operation.error().text()};
  select_section(SettingsSection::ExternalAccounts);
  if (cls != required_class(*operation)) return orvo_ui::start::Rejected{std::string(kClassMismatch)};

  if (const auto* test = std::get_if<actions::AccountOperation::Test>(&*operation)) {
    return start_account_check(id, test->id);
  }
  if (const auto* remove = std::get_if<actions::AccountOperation::Remove>(&*operation)) {
    return ask_for_removal(accounts_, accounts_request_, remove->id);
  }
  const std::string json = actions::encode_payload(*operation);
  const orvo_ui::InvokeAnswer answer = invoke_resource_operation(cls, kAccountOperationKind, json, nullptr);
  if (const auto* error = std::get_if<orvo_ui::InvokeError>(&answer)) return orvo_ui::start::Rejected{error->message};
  return orvo_ui::start::Completed{};
}

orvo_ui::InvokeAnswer SettingsApp::invoke_account_operation(OperationClass cls, std::string_view payload) {
  auto operation = actions::decode_payload<actions::AccountOperation>(payload);
  if (!operation) return orvo_ui::InvokeError{operation.error().text()};
  select_section(SettingsSection::ExternalAccounts);
  // Tests and removals are carried out by the intake itself, never through a form request.
  const bool form_operation = !std::holds_alternative<actions::AccountOperation::Test>(*operation) &&
                              !std::holds_alternative<actions::AccountOperation::Remove>(*operation);
  if (!form_operation || cls != required_class(*operation)) return orvo_ui::InvokeError{std::string(kClassMismatch)};

  auto request = accounts_request_for(*operation);
  if (!request) return orvo_ui::InvokeError{request.error()};
  accounts_request_.publish(std::move(*request));
  return orvo_ui::Handled{true};
}

orvo_ui::StartAnswer SettingsApp::start_account_check(const orvo_ui::RequestId& id, const std::string& account_id) {
  if (running_account_check_) return orvo_ui::start::Rejected{"an account connection check is already running"};

  const ::accounts::AccountStore store = settings::accounts::load_account_store(accounts_root_);
  const ::accounts::Account* stored = store.get(account_id);
  if (!stored) return orvo_ui::start::Rejected{"account no longer exists"};

  auto [sender, receiver] = orvo_runtime::make_channel<AccountCheckOutcome>(1);
  // The credential is read on the worker: opening the vault asks the desktop keyring for its key,
  // which may take seconds or wait for the user to unlock it. A check that throws ends without an
  // answer; the poll reports the closed channel as a failure.
  auto started = panes::workers::start_check_thread(
      [sender = std::move(sender), check = account_check_, account = *stored,
       root = accounts_root_](std::stop_token stop) mutable {
        std::optional<::accounts::vault::Credential> credential;
        try {
          credential = settings::accounts::open_secret_vault(root).get(account.id);
        } catch (...) {
          orvo_log::warn("account connection check stopped", {{"account", account.id}});
          orvo_ui::WakeHandle{}.wake();
          return;
        }
        if (!credential) {
          (void)sender.send(AccountCheckOutcome::failure(std::string(kNoSavedCredential)));
          orvo_ui::WakeHandle{}.wake();
          return;
        }
        panes::workers::account_check_worker(std::move(sender), check, account, credential->secret, std::move(stop),
                                             orvo_ui::WakeHandle{});
      });
  if (!started) return orvo_ui::start::Rejected{"could not start the connection check: " + started.error()};
  running_account_check_.emplace(RunningAccountCheck{id, std::move(receiver), std::move(*started)});
  return orvo_ui::start::InFlight{};
}

std::optional<orvo_ui::OperationCompletion> SettingsApp::poll_account_check(const orvo_ui::RequestId& id,
                                                                           bool cancel) {
  if (!running_account_check_ || running_account_check_->id != id) return std::nullopt;
  if (cancel) {
    // Dropping the receiving end makes the thread's later send go nowhere.
    running_account_check_.reset();
    return orvo_ui::completion::Cancelled{"connection check cancelled"};
  }
  auto received = running_account_check_->result.try_recv();
  if (const auto* error = std::get_if<orvo_runtime::TryRecvError>(&received)) {
    if (*error == orvo_runtime::TryRecvError::Empty) return std::nullopt;
    running_account_check_.reset();
    return orvo_ui::completion::Failed{std::string(kCheckFailedCode), std::string(kCheckEndedWithoutResult)};
  }
  AccountCheckOutcome outcome = std::move(std::get<AccountCheckOutcome>(received));
  running_account_check_.reset();
  if (outcome.succeeded()) return orvo_ui::completion::Succeeded{std::move(outcome.message)};
  return orvo_ui::completion::Failed{std::string(kCheckFailedCode), std::move(outcome.message)};
}

}  // namespace settings::settings_app
