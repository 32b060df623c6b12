// Account operations addressed to the root: the form requests for the accounts pane, the saves of
// its forms (answered once the page has decided), the removal of an account (on a worker) and the
// account connection check.
#include <algorithm>
#include <expected>
#include <utility>

#include "accounts/remove_account.h"
#include "accounts/store_access.h"
#include "actions/operation_payload.h"
#include "orvo_log/log.h"
#include "orvo_ui/action_host.h"
#include "orvo_ui/wake.h"
#include "panes/accounts/accounts_pane.h"
#include "panes/workers/account_check_worker.h"
#include "panes/workers/worker_start.h"
#include "settings_app/settings_app.h"

namespace settings::settings_app {
namespace {

using orvo_ui::OperationClass;
using AccountCheckOutcome = account_probe::AccountCheckOutcome;

constexpr std::string_view kClassMismatch = "operation kind does not match account operation";
constexpr std::string_view kCheckEndedWithoutResult = "the connection check ended without a result";
constexpr std::string_view kCheckFailedCode = "account_connection_failed";
constexpr std::string_view kNoFormOpen = panes::accounts::sentence::kNoFormOpen;
constexpr std::string_view kNoReplacementOpen = panes::accounts::sentence::kNoReplacementOpen;
constexpr std::string_view kAccountSaveFailedCode = "account_save_failed";
constexpr std::string_view kCredentialUpdateFailedCode = "credential_update_failed";
constexpr std::string_view kSaveNotWaitedFor =
    "stopped waiting for the accounts page; the save goes on and may still be applied";
constexpr std::string_view kSaveWithdrawn = "the save was withdrawn before the accounts page took it; nothing changed";
// How many callers' latest forms are remembered, besides those whose form can still be saved.
constexpr std::size_t kRememberedCallers = 64;
// The door cannot tell this caller's form: it opened none, it was forgotten, or its runs reach the
// door as several callers. Whoever opened the form open now, it is not saved for this caller.
constexpr std::string_view kCallerNotKnownForm =
    "the application does not know which account form this caller opened; open the account again, then save";
constexpr std::string_view kCallerNotKnownReplacement =
    "the application does not know which password replacement form this caller opened; open it again, then save";
constexpr std::string_view kNoSavedCredential = "this account has no saved credential; sign in again first";

bool opens_account_form(const panes::AccountsRequest& request) {
  return std::holds_alternative<panes::AccountsRequest::Add>(request) ||
         std::holds_alternative<panes::AccountsRequest::Open>(request);
}

bool opens_form(const panes::AccountsRequest& request, FormKind kind) {
  if (kind == FormKind::Replacement) return std::holds_alternative<panes::AccountsRequest::Reauthenticate>(request);
  return opens_account_form(request);
}

bool is_submission(const actions::AccountOperation& operation) {
  return std::holds_alternative<actions::AccountOperation::SubmitForm>(operation) ||
         std::holds_alternative<actions::AccountOperation::SubmitReauthentication>(operation);
}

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

constexpr std::string_view kAccountRemovalFailedCode = "account_removal_failed";
constexpr std::string_view kAccountRemovalEndedWithoutResult = "the account removal ended without a result";
constexpr std::string_view kAccountRemovalGoesOn = "the account removal had already started and finishes on its own";

}  // namespace

orvo_ui::StartAnswer SettingsApp::start_account_operation(const orvo_ui::RequestId& id, OperationClass cls,
                                                          std::string_view payload) {
  auto operation = actions::decode_payload<actions::AccountOperation>(payload);
  if (!operation) return orvo_ui::start::Rejected{operation.error().text()};
  select_section(sections::SettingsSection::ExternalAccounts);
  if (cls != required_class(*operation)) return orvo_ui::start::Rejected{std::string(kClassMismatch)};

  if (const auto* test = std::get_if<actions::AccountOperation::Test>(&*operation)) {
    return start_account_check(id, test->id);
  }
  if (const auto* remove = std::get_if<actions::AccountOperation::Remove>(&*operation)) {
    return start_account_removal(id, remove->id);
  }
  // The page decides later whether it saves: the caller hears that, not the hand-over.
  if (is_submission(*operation)) return start_account_save(id, *operation);
  const std::uint64_t caller = orvo_ui::starting_request_caller();
  auto opened = queue_form_request(*operation, caller);
  if (!opened) return orvo_ui::start::Rejected{std::move(opened.error())};
  // A later save of the same caller is meant for this form, whatever others open meanwhile.
  const FormKind kind = std::holds_alternative<actions::AccountOperation::Reauthenticate>(*operation)
                            ? FormKind::Replacement
                            : FormKind::Account;
  if (*opened) remember_callers_form(caller, kind, **opened);
  return orvo_ui::start::Completed{};
}

std::expected<std::optional<std::uint64_t>, std::string> SettingsApp::queue_form_request(
    const actions::AccountOperation& operation, std::uint64_t caller) {
  auto request = panes::accounts_request_for(operation);
  if (!request) return std::unexpected(std::move(request.error()));
  if (!*request) return std::optional<std::uint64_t>{};
  std::optional<std::uint64_t> form;
  if (opens_account_form(**request) || opens_form(**request, FormKind::Replacement)) {
    form = panes::new_account_form_id();
  }
  panes::queue_accounts_request(accounts_request_, std::move(**request), std::nullopt, form, caller);
  return form;
}

void SettingsApp::remember_callers_form(std::uint64_t caller, FormKind kind, std::uint64_t form) {
  if (caller == 0) return;
  std::erase_if(caller_forms_, [&](const CallerForm& known) { return known.caller == caller && known.kind == kind; });
  caller_forms_.push_back(CallerForm{caller, kind, form});
  // The oldest go first, but never one whose form is open or about to open: its caller may still
  // save it, and would otherwise be taken for a caller the door does not know.
  std::vector<std::uint64_t> live;
  const panes::AccountFormsOpen open = account_forms_.snapshot();
  for (const auto& id : {open.form_id, open.reauth_form_id}) {
    if (id) live.push_back(*id);
  }
  for (const panes::QueuedAccountsRequest& queued : accounts_request_.snapshot()) {
    if (queued.form && !queued.save_ticket) live.push_back(*queued.form);
  }
  for (auto it = caller_forms_.begin(); caller_forms_.size() > kRememberedCallers && it != caller_forms_.end();) {
    it = std::ranges::find(live, it->form) == live.end() ? caller_forms_.erase(it) : std::next(it);
  }
}

std::expected<std::optional<std::uint64_t>, std::string> SettingsApp::form_meant_by(std::uint64_t caller,
                                                                                 FormKind kind) const {
  if (caller != 0) {
    auto own = std::ranges::find_if(
        caller_forms_, [&](const CallerForm& known) { return known.caller == caller && known.kind == kind; });
    if (own != caller_forms_.end()) return own->form;
  }
  // A caller whose form is not known (it opened none, or so many others opened forms since that it
  // was forgotten) means the one it sees: the last opening still waiting, else the open form. That
  // is the person's form or its own; one another program opened is never saved in its name, and
  // the page saves none of the person's typing for it.
  const auto meant = [&](std::optional<std::uint64_t> form,
                         std::uint64_t opened_by) -> std::expected<std::optional<std::uint64_t>, std::string> {
    if (caller != 0 && opened_by != 0 && opened_by != caller) {
      return std::unexpected(
          std::string(kind == FormKind::Replacement ? kCallerNotKnownReplacement : kCallerNotKnownForm));
    }
    return form;
  };
  const panes::AccountsRequestQueue waiting = accounts_request_.snapshot();
  for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
    if (opens_form(it->request, kind) && it->form) return meant(it->form, it->sent_by);
  }
  const panes::AccountFormsOpen open = account_forms_.snapshot();
  if (kind == FormKind::Replacement) return meant(open.reauth_form_id, open.reauth_opened_by);
  return meant(open.form_id, open.opened_by);
}

bool SettingsApp::withdraw_waiting_save(std::uint64_t ticket) {
  panes::AccountsRequestQueue waiting = accounts_request_.snapshot();
  if (std::erase_if(waiting, [&](const panes::QueuedAccountsRequest& q) { return q.save_ticket == ticket; }) == 0) {
    return false;
  }
  (void)accounts_request_.publish(std::move(waiting));
  return true;
}

orvo_ui::InvokeAnswer SettingsApp::invoke_account_operation(OperationClass cls, std::string_view payload) {
  auto operation = actions::decode_payload<actions::AccountOperation>(payload);
  if (!operation) return orvo_ui::InvokeError{operation.error().text()};
  select_section(sections::SettingsSection::ExternalAccounts);
  // Tests and removals are carried out by the intake itself, never through a form request.
  const bool form_operation = !std::holds_alternative<actions::AccountOperation::Test>(*operation) &&
                              !std::holds_alternative<actions::AccountOperation::Remove>(*operation);
  if (!form_operation || cls != required_class(*operation)) return orvo_ui::InvokeError{std::string(kClassMismatch)};

  if (auto refused = unsubmittable(*operation)) return orvo_ui::InvokeError{std::move(*refused)};
  if (auto queued = queue_form_request(*operation); !queued) return orvo_ui::InvokeError{std::move(queued.error())};
  return orvo_ui::Handled{true};
}

orvo_ui::StartAnswer SettingsApp::start_account_save(const orvo_ui::RequestId& id,
                                                     const actions::AccountOperation& operation) {
  if (auto refused = unsubmittable(operation)) return orvo_ui::start::Rejected{std::move(*refused)};
  auto request = panes::accounts_request_for(operation);
  if (!request || !*request) return orvo_ui::start::Rejected{std::string(kClassMismatch)};
  const bool replacement = std::holds_alternative<actions::AccountOperation::SubmitReauthentication>(operation);
  const std::uint64_t caller = orvo_ui::starting_request_caller();
  auto form = form_meant_by(caller, replacement ? FormKind::Replacement : FormKind::Account);
  if (!form) return orvo_ui::start::Rejected{std::move(form.error())};
  const std::uint64_t ticket = ++last_save_ticket_;
  panes::queue_accounts_request(accounts_request_, std::move(**request), ticket, *form, caller);
  running_account_saves_.push_back(RunningAccountSave{id, ticket, replacement});
  return orvo_ui::start::InFlight{};
}

std::optional<orvo_ui::OperationCompletion> SettingsApp::poll_account_save(const orvo_ui::RequestId& id,
                                                                          bool cancel) {
  auto running = std::ranges::find(running_account_saves_, id, &RunningAccountSave::id);
  if (running == running_account_saves_.end()) return std::nullopt;
  const RunningAccountSave save = *running;
  std::vector<panes::AccountSaveEnded> ended = account_saves_ended_.snapshot();
  auto found = std::ranges::find(ended, save.ticket, &panes::AccountSaveEnded::ticket);
  if (found == ended.end() && !cancel) return std::nullopt;
  running_account_saves_.erase(running);

  std::optional<panes::AccountSaveEnded> outcome;
  if (found != ended.end()) outcome = std::move(*found);
  // What ends here goes, and so does what the page ended for callers that stopped waiting.
  std::erase_if(ended, [&](const panes::AccountSaveEnded& e) {
    return e.ticket == save.ticket ||
           std::ranges::find(running_account_saves_, e.ticket, &RunningAccountSave::ticket) ==
               running_account_saves_.end();
  });
  (void)account_saves_ended_.publish(std::move(ended));

  // The caller went (or ran out of time) before the page decided. A save the page has not taken yet
  // is withdrawn; one it has taken is not stopped half-way, and the caller hears that it goes on.
  if (!outcome) {
    if (withdraw_waiting_save(save.ticket)) return orvo_ui::completion::Cancelled{std::string(kSaveWithdrawn)};
    return orvo_ui::completion::Cancelled{std::string(kSaveNotWaitedFor), true};
  }
  if (outcome->succeeded) return orvo_ui::completion::Succeeded{std::move(outcome->message)};
  const std::string_view code = save.replacement ? kCredentialUpdateFailedCode : kAccountSaveFailedCode;
  return orvo_ui::completion::Failed{std::string(code), std::move(outcome->message)};
}

void SettingsApp::drop_waiting_account_requests() {
  const panes::AccountsRequestQueue waiting = accounts_request_.snapshot();
  if (waiting.empty()) return;
  (void)accounts_request_.publish({});
  std::vector<panes::AccountSaveEnded> ended = account_saves_ended_.snapshot();
  for (const panes::QueuedAccountsRequest& queued : waiting) {
    if (!queued.save_ticket) continue;
    const bool replacement = std::holds_alternative<panes::AccountsRequest::SubmitReauthentication>(queued.request);
    namespace sentence = panes::accounts::sentence;
    const std::string message =
        replacement ? std::string(sentence::kCouldNotUpdateCredential) + std::string(sentence::kPageClosedReplacement)
                    : std::string(sentence::kCouldNotSave) + std::string(sentence::kPageClosedForm);
    ended.push_back(panes::AccountSaveEnded{*queued.save_ticket, false, message});
  }
  (void)account_saves_ended_.publish(std::move(ended));
}

std::optional<std::string> SettingsApp::unsubmittable(const actions::AccountOperation& operation) const {
  const bool form = std::holds_alternative<actions::AccountOperation::SubmitForm>(operation);
  const bool replacement = std::holds_alternative<actions::AccountOperation::SubmitReauthentication>(operation);
  if (!form && !replacement) return std::nullopt;
  // A form asked for and not yet opened by the pane opens before the submission reaches it.
  const panes::AccountsRequestQueue waiting = accounts_request_.snapshot();
  if (std::ranges::any_of(waiting, [](const panes::QueuedAccountsRequest& queued) {
        return !std::holds_alternative<panes::AccountsRequest::CheckAnswered>(queued.request);
      })) {
    return std::nullopt;
  }
  const panes::AccountFormsOpen open = account_forms_.snapshot();
  if (form && !open.form) return std::string(kNoFormOpen);
  if (replacement && !open.reauth_id) return std::string(kNoReplacementOpen);
  const std::optional<std::string>& id = form ? open.editing_id : open.reauth_id;
  if (id && !settings::accounts::load_account_store(accounts_root_).get(*id)) {
    return std::string(settings::accounts::kAccountNoLongerExists);
  }
  return std::nullopt;
}

orvo_ui::StartAnswer SettingsApp::start_account_check(const orvo_ui::RequestId& id, const std::string& account_id) {
  if (running_account_check_) return orvo_ui::start::Rejected{"an account connection check is already running"};

  const ::accounts::AccountStore store = settings::accounts::load_account_store(accounts_root_);
  const ::accounts::Account* stored = store.get(account_id);
  if (!stored) return orvo_ui::start::Rejected{std::string(settings::accounts::kAccountNoLongerExists)};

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
  running_account_check_.emplace(RunningAccountCheck{id, std::move(receiver), std::move(*started), account_id});
  return orvo_ui::start::InFlight{};
}

orvo_ui::StartAnswer SettingsApp::start_account_removal(const orvo_ui::RequestId& id, const std::string& account_id) {
  settle_given_up_account_removal();
  if (running_account_removal_) return orvo_ui::start::Rejected{"an account removal is already running"};
  const ::accounts::AccountStore store = settings::accounts::load_account_store(accounts_root_);
  const ::accounts::Account* stored = store.get(account_id);
  if (!stored) return orvo_ui::start::Rejected{std::string(settings::accounts::kAccountNoLongerExists)};
  const auto kind = kind_of_type(stored->type_id.as_str());
  if (!kind) return orvo_ui::start::Rejected{"unsupported account type"};

  // The credential leaves the vault, whose key the desktop keyring may take seconds to give: the
  // removal runs on a worker and the request answers once it has ended.
  auto [sender, receiver] = orvo_runtime::make_channel<std::expected<void, std::string>>(1);
  auto started = panes::workers::start_worker(
      "account-remove", [sender = std::move(sender), root = accounts_root_, kind = *kind, account_id]() mutable {
        try {
          (void)sender.send(settings::accounts::remove_account(root, kind, account_id));
        } catch (...) {
          orvo_log::warn("account removal stopped", {{"account", account_id}});
        }
        orvo_ui::WakeHandle{}.wake();
      });
  if (!started) return orvo_ui::start::Rejected{"could not start the account removal: " + started.error()};
  running_account_removal_.emplace(RunningRemoval{id, std::move(receiver)});
  return orvo_ui::start::InFlight{};
}

void SettingsApp::note_outside_account_change() {
  reload_accounts();
  // The shown pane reads its stores again; rebuilding it would throw away an open form.
  (void)account_stores_changed_.publish(account_stores_changed_.snapshot() + 1);
}

std::optional<orvo_ui::OperationCompletion> SettingsApp::poll_account_removal(const orvo_ui::RequestId& id,
                                                                            bool cancel) {
  if (!running_account_removal_ || running_account_removal_->given_up || running_account_removal_->id != id) {
    return std::nullopt;
  }
  auto received = running_account_removal_->result.try_recv();
  if (const auto* error = std::get_if<orvo_runtime::TryRecvError>(&received)) {
    if (*error == orvo_runtime::TryRecvError::Empty) {
      if (!cancel) return std::nullopt;
      // A removal under way cannot be stopped part-way (its journal would finish it at the next
      // start): the caller hears that it goes on, and the removal keeps its place until its job ends.
      running_account_removal_->given_up = true;
      return orvo_ui::completion::Cancelled{std::string(kAccountRemovalGoesOn), true};
    }
    running_account_removal_.reset();
    note_outside_account_change();
    return orvo_ui::completion::Failed{std::string(kAccountRemovalFailedCode), std::string(kAccountRemovalEndedWithoutResult)};
  }
  auto removed = std::move(std::get<std::expected<void, std::string>>(received));
  running_account_removal_.reset();
  if (!removed) return orvo_ui::completion::Failed{std::string(kAccountRemovalFailedCode), std::move(removed.error())};
  note_outside_account_change();
  return orvo_ui::completion::Succeeded{};
}

void SettingsApp::settle_given_up_account_removal() {
  // The stores may have changed all the same.
  if (settle_given_up_removal(running_account_removal_, "account removal")) note_outside_account_change();
}

bool settle_given_up_removal(std::optional<RunningRemoval>& running, std::string_view what) {
  if (!running || !running->given_up) return false;
  auto received = running->result.try_recv();
  const auto* error = std::get_if<orvo_runtime::TryRecvError>(&received);
  if (error && *error == orvo_runtime::TryRecvError::Empty) return false;
  running.reset();
  if (error) {
    orvo_log::warn(std::string(what) + " ended without a result");
  } else if (const auto& removed = std::get<std::expected<void, std::string>>(received); !removed) {
    orvo_log::warn(std::string(what) + " failed", {{"error", removed.error()}});
  }
  return true;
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
  const std::string account_id = running_account_check_->account_id;
  // The page shows the outcome beside the account's buttons, whether the window or a caller from
  // outside asked for the check.
  const auto tell_page = [&](bool succeeded, std::string_view message) {
    panes::queue_accounts_request(accounts_request_,
                                  panes::AccountsRequest::CheckAnswered{account_id, succeeded, std::string(message)});
  };
  if (const auto* error = std::get_if<orvo_runtime::TryRecvError>(&received)) {
    if (*error == orvo_runtime::TryRecvError::Empty) return std::nullopt;
    running_account_check_.reset();
    tell_page(false, kCheckEndedWithoutResult);
    return orvo_ui::completion::Failed{std::string(kCheckFailedCode), std::string(kCheckEndedWithoutResult)};
  }
  AccountCheckOutcome outcome = std::move(std::get<AccountCheckOutcome>(received));
  running_account_check_.reset();
  tell_page(outcome.succeeded(), outcome.message);
  if (outcome.succeeded()) return orvo_ui::completion::Succeeded{std::move(outcome.message)};
  return orvo_ui::completion::Failed{std::string(kCheckFailedCode), std::move(outcome.message)};
}

}  // namespace settings::settings_app
