/*
 * Runs the external accounts page: the rows of stored accounts, one add-or-edit form, one
 * password-replacement form and removal with a confirmation. Each sync_pane pass takes outside
 * store changes, steps the store job, takes at most one queued outside request, then handles the
 * window's presses in a fixed order. Vault reads, draft preparation, saves and removals run as one
 * store job at a time, tracked by store_job_ and store_step_. Server checks run on workers with a
 * deadline. A save goes prepare, check, save, each step updating the form's message and ending a
 * SaveReport. The open forms are published to account_forms_ after every pass.
 */
#include "panes/accounts/accounts_pane.h"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "accounts/legacy_import.h"
#include "accounts/store_access.h"
#include "panes/pane_inputs.h"
#include "panes/row_order.h"
#include "panes/workers/account_check_worker.h"

namespace settings::panes::accounts {

namespace store = settings::accounts;
using account_probe::AccountCheckOutcome;
using panes::AccountsRequest;

namespace key {
// Button keys carry the kind prefix or the account id, e.g. editing "work" is
// "settings.accounts.edit.work".
std::string add(AccountKind kind) {
  return fmt::format("settings.accounts.add.{}", settings::accounts::id_prefix(kind));
}
std::string edit(std::string_view id) { return fmt::format("settings.accounts.edit.{}", id); }
std::string reauth(std::string_view id) { return fmt::format("settings.accounts.reauth.{}", id); }
std::string test(std::string_view id) { return fmt::format("settings.accounts.test.{}", id); }
std::string remove(std::string_view id) { return fmt::format("settings.accounts.remove.{}", id); }
}  // namespace key

AccountsPane::AccountsPane(store::RootOverride root_override, store::AccountLists lists,
                           ::accounts::status::AccountSyncStatusStore statuses, bool sample_mode)
    : PaneGlue("AccountsPane", DirtyRule::AlwaysAskView),
      root_override_(std::move(root_override)),
      lists_(std::move(lists)),
      sync_statuses_(std::move(statuses)),
      sample_mode_(sample_mode) {
  // add_keys_ is indexed by the kind's enum value.
  for (const AccountKind kind : store::kAccountKinds) add_keys_[static_cast<std::size_t>(kind)] = key::add(kind);
  refresh_row_keys();
}

// Rebuilds every row's keys from lists_ in kind order, then merges the listed rows into
// shown_rows_.
void AccountsPane::refresh_row_keys() {
  row_keys_.clear();
  std::vector<store::AccountRow> listed;
  for (const AccountKind kind : store::kAccountKinds) {
    for (auto& row : store::account_rows(lists_, kind)) {
      // Follows vault_, so the reauthenticate button appears once a vault read or save updates it.
      const bool has_credential = has_saved_credential(row.id);
      row_keys_.push_back(RowKeys{row.id, kind, key::edit(row.id), key::reauth(row.id), key::remove(row.id),
                                  has_credential});
      listed.push_back(std::move(row));
    }
  }
  // The rows keep their places; of those no longer listed only the ones the person removed stay.
  std::vector<std::string> unlisted;
  // keep_places keeps the rows' earlier order and reports, through the callback, the ids no longer
  // listed.
  shown_rows_ = keep_places(
      shown_rows_, std::move(listed), [](const store::AccountRow& row) { return row.id; },
      [&](const store::AccountRow& row) { unlisted.push_back(row.id); });
  // A vanished row stays only while its removal runs without failure or after the person removed
  // it. One removed by someone else disappears.
  std::erase_if(shown_rows_, [&](const store::AccountRow& row) {
    const bool removing = removal_answer_ && removal_answer_->id == row.id && !removal_answer_->failure;
    return std::ranges::find(unlisted, row.id) != unlisted.end() && !removing &&
           std::ranges::find(removed_ids_, row.id) == removed_ids_.end();
  });
}

// The text that replaces a row's usual rest: "removing" or "removed" while a removal of this id
// has not failed, "removed" for ids the person removed, none otherwise.
std::optional<std::string_view> AccountsPane::row_rest(std::string_view id) const {
  if (removal_answer_ && removal_answer_->id == id && !removal_answer_->failure) {
    return removal_answer_->done ? sentence::kRowRemoved : sentence::kRowRemoving;
  }
  if (std::ranges::find(removed_ids_, id) == removed_ids_.end()) return std::nullopt;
  // One stored again since keeps its place and its rest, but no longer says it is removed.
  if (store::find_account_row(lists_, id)) return "";
  return sentence::kRowRemoved;
}

AccountsPane AccountsPane::load(store::RootOverride root_override) {
  // Reads the account lists and sync statuses from disk, not in sample mode.
  auto lists = store::import_legacy_settings(root_override);
  auto statuses = store::load_sync_statuses(root_override);
  return AccountsPane(std::move(root_override), std::move(lists), std::move(statuses), false);
}

AccountsPane AccountsPane::from_app_state(store::RootOverride root_override, store::AccountLists lists,
                                          bool sample_mode) {
  return AccountsPane(std::move(root_override), std::move(lists), {}, sample_mode);
}

// The with_ builders take the pane as an rvalue, so they chain on the one returned by load or
// from_app_state.
AccountsPane AccountsPane::with_accounts_request(panes::AccountsRequestCell cell) && {
  accounts_request_ = std::move(cell);
  return std::move(*this);
}

AccountsPane AccountsPane::with_account_check(account_probe::AccountCheck check) && {
  account_check_fn_ = std::move(check);
  return std::move(*this);
}

AccountsPane AccountsPane::with_account_links(panes::AccountFormsCell forms,
                                              panes::AccountStoresChangedCell stores_changed,
                                              panes::AccountSavesEndedCell saves_ended) && {
  account_forms_ = std::move(forms);
  saves_ended_ = std::move(saves_ended);
  // Forgetting what was published makes the new cell receive the current forms even if nothing
  // changed.
  published_forms_.reset();
  publish_open_forms();
  stores_changed_ = std::move(stores_changed);
  // The current version counts as seen, so the first pass does not reload for changes made before
  // the link.
  stores_changes_seen_ = stores_changed_.version();
  return std::move(*this);
}

AccountsPane AccountsPane::with_clock(CheckClock clock) && {
  clock_ = std::move(clock);
  return std::move(*this);
}

AccountsPane AccountsPane::with_store_job_starter(StoreJobStarter starter) && {
  store_job_starter_ = std::move(starter);
  return std::move(*this);
}

void AccountsPane::reload() {
  lists_ = store::import_legacy_settings(root_override_);
  sync_statuses_ = store::load_sync_statuses(root_override_);
  // Makes step_store_job start a vault read once no job runs.
  vault_stale_ = true;
  refresh_row_keys();
}

std::optional<orvo_ui::PaneDescriptor> AccountsPane::pane_descriptor() {
  return panes::section_descriptor(sections::SettingsSection::ExternalAccounts);
}

bool AccountsPane::needs_idle_sync() const {
  // True while anything must be polled: a check, a store job, a stale vault, a queued request or
  // the view's own need.
  if (account_check_ || credential_check_ || store_job_running() || vault_stale_) return true;
  if (!accounts_request_.snapshot().empty()) return true;
  return view() && view()->needs_idle_sync();
}

std::optional<orvo_ui::Deadline> AccountsPane::next_wake_deadline() const {
  std::optional<std::chrono::steady_clock::time_point> earliest;
  for (const auto* check : {&account_check_, &credential_check_}) {
    if (*check && (!earliest || (*check)->deadline < *earliest)) earliest = (*check)->deadline;
  }
  std::optional<orvo_ui::Deadline> own;
  if (earliest) {
    // Rounded up and clamped at 0: a deadline 1.2 ms away wakes after 2 ms, a passed one at once;
    // the earlier of this and the view's deadline wins.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*earliest - clock_());
    own = orvo_ui::Deadline::after_millis(std::max<std::int64_t>(0, left.count()));
  }
  std::optional<orvo_ui::Deadline> child = view() ? view()->next_wake_deadline() : std::nullopt;
  if (own && child) return std::min(*own, *child);
  return own ? own : child;
}

// The form's check or its own store steps; while they run, form requests wait in request_waits.
bool AccountsPane::form_busy() const {
  return account_check_.has_value() ||
         (store_step_ && (*store_step_ == StoreStep::PrepareDraft || *store_step_ == StoreStep::SaveAccount));
}

bool AccountsPane::replacement_busy() const {
  return credential_check_.has_value() || (store_step_ && (*store_step_ == StoreStep::PrepareReplacement ||
                                                           *store_step_ == StoreStep::SaveReplacement));
}

bool AccountsPane::pressed(orvo_doc::Document& document, std::string_view press_key) {
  return take_press(document, object_, press_key);
}

// --- store jobs ---

std::expected<void, std::string> AccountsPane::start_store(StoreStep step, StoreJob job) {
  // One slot: a job sends a single answer.
  auto [sender, receiver] = orvo_runtime::make_channel<StoreAnswer>(1);
  if (auto started = store_job_starter_(std::move(job), std::move(sender)); !started) {
    return std::unexpected("could not start reading the saved passwords: " + started.error());
  }
  store_job_.emplace(std::move(receiver));
  store_step_ = step;
  return {};
}

// An empty channel means the job still runs, and no vault read starts meanwhile. A dropped sender
// without an answer is routed as a failure to the step that started the job, and an answer is
// dispatched.
void AccountsPane::step_store_job() {
  if (store_job_) {
    auto received = store_job_->try_recv();
    if (auto* error = std::get_if<orvo_runtime::TryRecvError>(&received)) {
      if (*error == orvo_runtime::TryRecvError::Empty) return;
      // Read before the reset, since store_step_ holds a value only while a job exists.
      const StoreStep step = *store_step_;
      store_job_.reset();
      store_step_.reset();
      store_job_failed(step, std::string(sentence::kStoreJobStopped));
    } else {
      store_job_.reset();
      store_step_.reset();
      take_store_answer(std::move(std::get<StoreAnswer>(received)));
    }
    mark_structure_dirty();
  }
  if (store_job_ || !vault_stale_) return;
  // Cleared before starting, so a start that fails shows its message instead of being tried again
  // every pass.
  vault_stale_ = false;
  if (auto started = start_store(StoreStep::ReadVault, store_jobs::read_vault(root_override_)); !started) {
    vault_message_ = started.error();
  }
  mark_structure_dirty();
}

// Sends a failed job's sentence to the part of the page whose step started it.
void AccountsPane::store_job_failed(StoreStep step, const std::string& message) {
  switch (step) {
    case StoreStep::ReadVault:
      vault_message_ = message;
      break;
    case StoreStep::PrepareDraft:
    case StoreStep::SaveAccount:
      pending_draft_.reset();
      form_.message = message;
      form_save_report_.fail(message);
      break;
    case StoreStep::Remove:
      pending_draft_.reset();
      form_.message = message;
      // A removal already done is not marked failed.
      if (removal_answer_ && !removal_answer_->done) removal_answer_->failure = message;
      refresh_row_keys();
      break;
    case StoreStep::PrepareReplacement:
    case StoreStep::SaveReplacement:
      pending_reauth_.reset();
      reauth_message_ = message;
      reauth_save_report_.fail(message);
      break;
  }
}

// Any alternative the first branches do not name goes to take_removed_account.
void AccountsPane::take_store_answer(StoreAnswer answer) {
  std::visit(
      [&](auto&& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, store_answer::VaultRead>) {
          vault_ = std::move(a.vault);
          vault_message_.reset();
          refresh_row_keys();
        } else if constexpr (std::is_same_v<A, store_answer::DraftPrepared>) {
          take_prepared_draft(std::move(a));
        } else if constexpr (std::is_same_v<A, store_answer::AccountSaved>) {
          take_saved_account(std::move(a));
        } else if constexpr (std::is_same_v<A, store_answer::ReplacementPrepared>) {
          take_prepared_replacement(std::move(a));
        } else if constexpr (std::is_same_v<A, store_answer::ReplacementSaved>) {
          take_saved_replacement(std::move(a));
        } else {
          take_removed_account(std::move(a));
        }
      },
      std::move(answer));
}

// --- checks ---

std::optional<PendingCheck> AccountsPane::start_check(const ::accounts::Account& account,
                                                      const orvo_secret::SecretString& secret, std::string& failure) {
  // The worker gets its own clone of the secret; the check must answer before now plus
  // kCheckTimeout.
  auto [sender, receiver] = orvo_runtime::make_channel<AccountCheckOutcome>(1);
  auto started = workers::start_account_check_worker(std::move(sender), account_check_fn_, account, secret.clone());
  if (!started) {
    failure = "could not start the connection check: " + started.error();
    return std::nullopt;
  }
  return PendingCheck{std::move(receiver), clock_() + kCheckTimeout, std::move(*started)};
}

// An answer is taken before the deadline is looked at, so one arriving late still counts. A worker
// gone without one fails with `vanished`, and a check still waiting past its deadline fails as
// timed out.
std::optional<AccountCheckOutcome> AccountsPane::poll_check(PendingCheck& check, std::string_view vanished) {
  auto received = check.receiver.try_recv();
  if (auto* outcome = std::get_if<AccountCheckOutcome>(&received)) return std::move(*outcome);
  if (std::get<orvo_runtime::TryRecvError>(received) == orvo_runtime::TryRecvError::Disconnected) {
    return AccountCheckOutcome::failure(std::string(vanished));
  }
  if (clock_() >= check.deadline) return AccountCheckOutcome::failure(std::string(sentence::kTimedOut));
  return std::nullopt;
}

// --- the pass ---

void AccountsPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  // Stepping the store job before taking a request lets a job that just ended free the busy state
  // request_waits looks at. Without a document only requests and publication are handled.
  take_outside_changes();
  step_store_job();
  take_request();
  if (!document) {
    if (form_.take_structure_dirty()) mark_structure_dirty();
    publish_open_forms();
    return;
  }
  step_add_buttons(*document);
  step_edit_buttons(*document);
  // Cancel comes before submit: a cancel and a submit in one pass close the form, and the submit
  // then fails with kNoFormOpen.
  step_cancel_form(*document);
  step_submit_form(*document);
  step_account_check();
  step_reauth_buttons(*document);
  step_cancel_replacement(*document);
  step_submit_replacement(*document);
  step_credential_check();
  step_removal(*document);
  if (form_.take_structure_dirty()) mark_structure_dirty();
  publish_open_forms();
}

void AccountsPane::take_outside_changes() {
  const std::uint64_t version = stores_changed_.version();
  // The cell's version counter rises on each outside change; an unchanged one means nothing to
  // reload.
  if (version == stores_changes_seen_) return;
  stores_changes_seen_ = version;
  // The rows follow the stores; the open forms and what was typed in them stay.
  reload();
  mark_structure_dirty();
}

void AccountsPane::publish_open_forms() {
  panes::AccountFormsOpen open{form_.is_open(),
                               form_.editing_id,
                               reauth_id_,
                               form_.is_open() ? std::optional(form_.id) : std::nullopt,
                               form_.is_open() ? form_.opened_by : 0,
                               reauth_id_ ? std::optional(reauth_form_id_) : std::nullopt,
                               reauth_id_ ? reauth_opened_by_ : 0};
  if (published_forms_ == open) return;
  // published_forms_ moves only when publish succeeds, so a refused publication is tried again
  // next pass.
  if (account_forms_.publish(open)) published_forms_ = std::move(open);
}

void AccountsPane::take_request() {
  // One request a pass, and none while a submission still waits for a store job: requests that
  // came together are carried out in the order they came.
  if (submit_form_requested_ || submit_reauth_requested_) return;
  // A waiting front request also holds back every request behind it, keeping their order.
  if (const panes::AccountsRequestQueue waiting = accounts_request_.snapshot();
      waiting.empty() || request_waits(waiting.front().request)) {
    return;
  }
  std::optional<panes::QueuedAccountsRequest> queued = panes::take_accounts_request(accounts_request_);
  if (!queued) return;
  const AccountsRequest& request = queued->request;
  // An opening gives the form the identity its sender was told of; one that did not open (the
  // account has gone) leaves the form as it was.
  const bool was_open = form_.is_open();
  const std::uint64_t form_before = form_.id;
  auto identify_opening = [&] {
    // Only an opening that changed the form's id takes the sender's identity; open_account_editor
    // leaves the form alone for an unknown id.
    if (queued->form && form_.is_open() && form_.id != form_before) {
      form_.id = *queued->form;
      form_.opened_by = queued->sent_by;
      // The person may be typing in the form this one replaces: their keys are not moved into it.
      if (was_open) form_.opening = false;
    }
    note_replaced_form(was_open, form_before, form_.id);
  };
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, AccountsRequest::Add>) {
          open_add_form(form_, r.kind);
          identify_opening();
          mark_structure_dirty();
        } else if constexpr (std::is_same_v<R, AccountsRequest::Open>) {
          open_account_editor(form_, root_override_, lists_, r.account_id);
          identify_opening();
        } else if constexpr (std::is_same_v<R, AccountsRequest::Reauthenticate>) {
          const bool replacing = reauth_id_.has_value();
          open_replacement(r.account_id, queued->sent_by, queued->form);
          // A replacement that replaces an open one does not take focus from what the person is
          // typing.
          if (replacing) reauth_opening_ = false;
        } else if constexpr (std::is_same_v<R, AccountsRequest::SubmitForm>) {
          submit_form_requested_ = true;
          submit_form_for_ = queued->form;
          submit_form_by_ = queued->sent_by;
          if (queued->save_ticket) {
            // The ticket makes the report tell saves_ended_ how this submission ended, with these
            // sentences.
            submit_form_report_ = SaveReport(saves_ended_, *queued->save_ticket, sentence::kCouldNotSave,
                                             sentence::kPageClosedForm);
          }
        } else if constexpr (std::is_same_v<R, AccountsRequest::CancelForm>) {
          cancel_form_requested_ = true;
        } else if constexpr (std::is_same_v<R, AccountsRequest::SubmitReauthentication>) {
          submit_reauth_requested_ = true;
          submit_reauth_for_ = queued->form;
          submit_reauth_by_ = queued->sent_by;
          if (queued->save_ticket) {
            submit_reauth_report_ = SaveReport(saves_ended_, *queued->save_ticket,
                                               sentence::kCouldNotUpdateCredential, sentence::kPageClosedReplacement);
          }
        } else if constexpr (std::is_same_v<R, AccountsRequest::CancelReauthentication>) {
          cancel_reauth_requested_ = true;
        } else {
          // A check result from outside becomes the row's note; a failure is worded through
          // kCheckFailed.
          check_notes_[r.account_id] =
              CheckNote{r.succeeded, r.succeeded ? r.message : fmt::format(fmt::runtime(sentence::kCheckFailed), r.message)};
          mark_structure_dirty();
        }
      },
      static_cast<const AccountsRequest::variant&>(request));
}

// Only opening and submitting wait for a busy form or replacement.
bool AccountsPane::request_waits(const AccountsRequest& request) const {
  const bool on_form = std::holds_alternative<AccountsRequest::Add>(request) ||
                       std::holds_alternative<AccountsRequest::Open>(request) ||
                       std::holds_alternative<AccountsRequest::SubmitForm>(request);
  const bool on_replacement = std::holds_alternative<AccountsRequest::Reauthenticate>(request) ||
                              std::holds_alternative<AccountsRequest::SubmitReauthentication>(request);
  // Cancelling goes ahead: it is how a check that hangs is given up.
  return (on_form && form_busy()) || (on_replacement && replacement_busy());
}

void AccountsPane::open_replacement(std::string id, std::uint64_t caller, std::optional<std::uint64_t> identity) {
  const std::uint64_t before = reauth_id_ ? reauth_form_id_ : 0;
  // Uses the identity the sender was told, or a new one.
  reauth_form_id_ = identity ? *identity : panes::new_account_form_id();
  reauth_opened_by_ = caller;
  note_replaced_form(before != 0, before, reauth_form_id_);
  reauth_id_ = std::move(id);
  reauth_opening_ = true;
  reauth_message_.reset();
  reauth_password_->clear();
  mark_structure_dirty();
}

// Keeps the last 16 replaced ids, so a late submission can say "replaced" instead of "closed";
// older ids fall out and read as closed.
void AccountsPane::note_replaced_form(bool was_open, std::uint64_t before, std::uint64_t now) {
  constexpr std::size_t kKept = 16;
  if (!was_open || now == before) return;
  replaced_forms_.push_back(before);
  if (replaced_forms_.size() > kKept) replaced_forms_.pop_front();
}

void AccountsPane::close_form() {
  form_.kind.reset();
  form_.id = 0;
  form_.opened_by = 0;
  form_.message.reset();
  form_.editing_id.reset();
  clear_form_fields(form_);
  mark_structure_dirty();
}

void AccountsPane::step_add_buttons(orvo_doc::Document& document) {
  for (const AccountKind kind : store::kAccountKinds) {
    if (!pressed(document, add_keys_[static_cast<std::size_t>(kind)])) continue;
    // The press is read before the open check, so it is taken even while a form is open and does
    // not open one later.
    if (form_.is_open()) continue;
    open_add_form(form_, kind);
  }
}

void AccountsPane::step_edit_buttons(orvo_doc::Document& document) {
  if (sample_mode_) return;
  for (const RowKeys& row : row_keys_) {
    if (!pressed(document, row.edit)) continue;
    const bool was_open = form_.is_open();
    const std::uint64_t before = form_.id;
    open_account_editor(form_, root_override_, lists_, row.id);
    note_replaced_form(was_open, before, form_.id);
    // One editor opening a pass; it replaces an open form.
    return;
  }
}

void AccountsPane::step_cancel_form(orvo_doc::Document& document) {
  const bool requested = std::exchange(cancel_form_requested_, false);
  if (!(pressed(document, key::kFormCancel) || requested)) return;
  if (!form_.is_open()) return;
  // A save already writing goes on and is told by its answer; any other is given up.
  if (store_step_ != StoreStep::SaveAccount) form_save_report_.fail(sentence::kFormClosed);
  account_check_.reset();
  pending_draft_.reset();
  if (store_step_ == StoreStep::PrepareDraft) {
    // Its answer goes nowhere; nothing was written.
    store_job_.reset();
    store_step_.reset();
  }
  close_form();
}

void AccountsPane::step_submit_form(orvo_doc::Document& document) {
  // A press waits, still pressed, until the running store job has ended.
  if (store_job_running()) return;
  // These are cleared only once no job runs, so a request that came during a job is kept until
  // then.
  const bool requested = std::exchange(submit_form_requested_, false);
  const std::optional<std::uint64_t> meant_for = std::exchange(submit_form_for_, std::nullopt);
  const std::uint64_t sent_by = std::exchange(submit_form_by_, 0);
  SaveReport report = std::move(submit_form_report_);
  const bool window_press = pressed(document, key::kFormSave);
  if (!(window_press || requested)) return;
  // A submission meant for a form that is no longer the open one saves nothing of the form shown
  // now. A press of the window's own button at the same time still saves what is shown.
  if (requested && meant_for && form_.id != *meant_for) {
    const bool replaced = std::ranges::find(replaced_forms_, *meant_for) != replaced_forms_.end();
    report.fail(replaced ? sentence::kFormReplaced : sentence::kFormClosed);
    if (!window_press) return;
  }
  // What the person typed in a form they opened is theirs to save: a caller from outside that
  // reaches it did not open it (the door did not know which form that caller opened).
  if (requested && sent_by != 0 && form_.opened_by == 0 && form_.edited()) {
    report.fail(sentence::kPersonsTyping);
    if (!window_press) return;
  }
  auto values = form_.submitted_values();
  if (!form_.is_open() || !values) return report.fail(sentence::kNoFormOpen);
  if (account_check_) return report.fail(sentence::kAccountCheckRunning);
  mark_structure_dirty();
  auto job = store_jobs::prepare_draft(root_override_, *form_.kind, form_.editing_id, std::move(*values));
  if (auto started = start_store(StoreStep::PrepareDraft, std::move(job)); !started) {
    form_.message = started.error();
    return report.fail(*form_.message);
  }
  form_.message = std::string(sentence::kReadingSavedPasswords);
  // The report moves with the save, so the check and save steps end it.
  form_save_report_ = std::move(report);
}

void AccountsPane::take_prepared_draft(store_answer::DraftPrepared answer) {
  if (!form_.is_open()) return form_save_report_.fail(sentence::kFormClosed);
  if (!answer.draft) {
    form_.message = answer.draft.error();
    return form_save_report_.fail(*form_.message);
  }
  std::string failure;
  // The check uses the prepared secret, which for an edit without a password is the vault's saved
  // one.
  auto check = start_check(answer.draft->prepared.account, answer.draft->prepared.credential.secret, failure);
  if (!check) {
    form_.message = failure;
    return form_save_report_.fail(failure);
  }
  account_check_ = std::move(check);
  pending_draft_ = std::move(*answer.draft);
  form_.message = std::string(sentence::kCheckingAccount);
}

void AccountsPane::step_account_check() {
  // start_store replaces store_job_, so a finished check waits until no job runs.
  if (!account_check_ || store_job_running()) return;
  auto outcome = poll_check(*account_check_, sentence::kAccountCheckStopped);
  if (!outcome) return;
  account_check_.reset();
  mark_structure_dirty();
  if (!outcome->succeeded()) {
    pending_draft_.reset();
    form_.message = outcome->message;
    return form_save_report_.fail(outcome->message);
  }
  auto draft = std::exchange(pending_draft_, std::nullopt);
  if (!draft) {
    form_.message = std::string(sentence::kNoPendingDraft);
    return form_save_report_.fail(sentence::kNoPendingDraft);
  }
  // Remembered so the saved row can note that its save checked it.
  saving_id_ = draft->prepared.account.id;
  if (auto started = start_store(StoreStep::SaveAccount, store_jobs::save_account(root_override_, std::move(*draft)));
      !started) {
    form_.message = started.error();
    return form_save_report_.fail(*form_.message);
  }
  form_.message = std::string(sentence::kReadingSavedPasswords);
}

void AccountsPane::take_saved_account(store_answer::AccountSaved answer) {
  if (!answer.saved) {
    form_.message = answer.saved.error();
    return form_save_report_.fail(*form_.message);
  }
  // Its save checked the account: the row says so, and its badge no longer reads as unchecked.
  if (auto id = std::exchange(saving_id_, std::nullopt)) {
    check_notes_[*id] = CheckNote{true, std::string(sentence::kSavedAfterCheck)};
  }
  close_form();
  // Reloading lists the saved account and refreshes its keys.
  reload();
  form_save_report_.succeed();
}

const CheckNote* AccountsPane::check_note(std::string_view id) const {
  const auto found = check_notes_.find(id);
  return found == check_notes_.end() ? nullptr : &found->second;
}

void AccountsPane::step_reauth_buttons(orvo_doc::Document& document) {
  if (sample_mode_) return;
  for (const RowKeys& row : row_keys_) {
    // The press is taken for every row, so one left on a row without a saved password cannot
    // open the form later by itself.
    if (pressed(document, row.reauth) && row.has_credential) open_replacement(row.id);
  }
}

void AccountsPane::step_cancel_replacement(orvo_doc::Document& document) {
  const bool requested = std::exchange(cancel_reauth_requested_, false);
  if (!(pressed(document, key::kReauthCancel) || requested)) return;
  // A replacement already writing goes on and is told by its answer; any other is given up.
  if (store_step_ != StoreStep::SaveReplacement) reauth_save_report_.fail(sentence::kReplacementClosed);
  reauth_id_.reset();
  reauth_form_id_ = 0;
  reauth_opened_by_ = 0;
  reauth_message_.reset();
  credential_check_.reset();
  pending_reauth_.reset();
  if (store_step_ == StoreStep::PrepareReplacement) {
    store_job_.reset();
    store_step_.reset();
  }
  reauth_password_->clear();
  mark_structure_dirty();
}

void AccountsPane::step_submit_replacement(orvo_doc::Document& document) {
  if (store_job_running()) return;
  const bool requested = std::exchange(submit_reauth_requested_, false);
  const std::optional<std::uint64_t> meant_for = std::exchange(submit_reauth_for_, std::nullopt);
  const std::uint64_t sent_by = std::exchange(submit_reauth_by_, 0);
  SaveReport report = std::move(submit_reauth_report_);
  const bool window_press = pressed(document, key::kReauthSave);
  if (!(window_press || requested)) return;
  // As for the account form: a submission meant for another opening replaces nothing of this one,
  // and a password the person typed in a form they opened is replaced only from the window.
  if (requested && meant_for && (!reauth_id_ || reauth_form_id_ != *meant_for)) {
    const bool replaced = std::ranges::find(replaced_forms_, *meant_for) != replaced_forms_.end();
    report.fail(replaced ? sentence::kReplacementReplaced : sentence::kReplacementClosed);
    if (!window_press) return;
  }
  // An outside caller may not submit a password the person typed in a replacement they opened.
  if (requested && sent_by != 0 && reauth_id_ && reauth_opened_by_ == 0 && !reauth_password_->empty()) {
    report.fail(sentence::kPersonsPassword);
    if (!window_press) return;
  }
  if (!reauth_id_) return report.fail(sentence::kNoReplacementOpen);
  if (credential_check_) return report.fail(sentence::kCredentialCheckRunning);
  mark_structure_dirty();
  orvo_secret::SecretString password(
      account_probe::trim_unicode_whitespace(reauth_password_->copy().view()));
  if (password.view().empty()) {
    reauth_message_ = std::string(sentence::kEnterPassword);
    return report.fail(sentence::kEnterPassword);
  }
  auto job = store_jobs::prepare_replacement(root_override_, *reauth_id_, std::move(password));
  if (auto started = start_store(StoreStep::PrepareReplacement, std::move(job)); !started) {
    reauth_message_ = started.error();
    return report.fail(*reauth_message_);
  }
  reauth_message_ = std::string(sentence::kReadingSavedPasswords);
  reauth_save_report_ = std::move(report);
}

void AccountsPane::take_prepared_replacement(store_answer::ReplacementPrepared answer) {
  // Cancelled, or another account chosen, while the vault was read.
  if (reauth_id_ != answer.id) return reauth_save_report_.fail(sentence::kReplacementClosed);
  if (!answer.account) {
    reauth_message_ = std::string(sentence::kAccountGone);
    return reauth_save_report_.fail(sentence::kAccountGone);
  }
  std::string failure;
  auto check = start_check(*answer.account, answer.credential.secret, failure);
  if (!check) {
    reauth_message_ = failure;
    return reauth_save_report_.fail(failure);
  }
  credential_check_ = std::move(check);
  pending_reauth_ = PendingReauth{answer.id, std::move(answer.credential)};
  reauth_message_ = std::string(sentence::kCheckingCredential);
}

void AccountsPane::step_credential_check() {
  if (!credential_check_ || store_job_running()) return;
  auto outcome = poll_check(*credential_check_, sentence::kCredentialCheckStopped);
  if (!outcome) return;
  credential_check_.reset();
  mark_structure_dirty();
  if (!outcome->succeeded()) {
    pending_reauth_.reset();
    reauth_message_ = outcome->message;
    return reauth_save_report_.fail(outcome->message);
  }
  auto pending = std::exchange(pending_reauth_, std::nullopt);
  if (!pending) {
    reauth_message_ = std::string(sentence::kNoPendingReauth);
    return reauth_save_report_.fail(sentence::kNoPendingReauth);
  }
  // The save uses the credential the check succeeded with.
  auto job = store_jobs::save_replacement(root_override_, pending->id, std::move(pending->credential));
  if (auto started = start_store(StoreStep::SaveReplacement, std::move(job)); !started) {
    reauth_message_ = started.error();
    return reauth_save_report_.fail(*reauth_message_);
  }
  reauth_message_ = std::string(sentence::kReadingSavedPasswords);
}

void AccountsPane::take_saved_replacement(store_answer::ReplacementSaved answer) {
  if (!answer.vault) {
    reauth_message_ = answer.vault.error();
    return reauth_save_report_.fail(*reauth_message_);
  }
  reauth_id_.reset();
  reauth_form_id_ = 0;
  reauth_opened_by_ = 0;
  reauth_message_.reset();
  reauth_password_->clear();
  // The saved vault comes with the answer, so the rows refresh without another read.
  vault_ = std::move(*answer.vault);
  vault_message_.reset();
  refresh_row_keys();
  reauth_save_report_.succeed();
}

void AccountsPane::take_removed_account(store_answer::AccountRemoved answer) {
  const bool answered = removal_answer_ && removal_answer_->id == answer.id;
  if (!answer.removed) {
    form_.message = answer.removed.error();
    // A failed removal keeps its row and shows its failure there.
    if (answered) removal_answer_->failure = form_.message;
    refresh_row_keys();
    return;
  }
  if (answered) removal_answer_->done = true;
  // Remembered so the row still says it was removed after the reload drops it from the lists.
  removed_ids_.push_back(answer.id);
  reload();
}

void AccountsPane::step_removal(orvo_doc::Document& document) {
  if (pressed(document, key::kRemoveCancel)) {
    pending_removal_.reset();
    mark_structure_dirty();
  }
  // While a job runs the confirm press is not read at all, so it is handled in a later pass.
  if (!store_job_running() && pressed(document, key::kRemoveConfirm)) {
    if (auto removal = std::exchange(pending_removal_, std::nullopt)) {
      const auto row = store::find_account_row(lists_, removal->id);
      // The row's title names the removal; the id stands in when the row is gone.
      removal_answer_ = RemovalAnswer{removal->id, row ? row->title : removal->id, false, std::nullopt};
      if (auto started = start_store(StoreStep::Remove, store_jobs::remove(root_override_, removal->kind, removal->id));
          !started) {
        form_.message = started.error();
        removal_answer_->failure = form_.message;
      }
      mark_structure_dirty();
    }
  }
  if (sample_mode_) return;
  for (const RowKeys& row : row_keys_) {
    // A row already removed ignores its remove button.
    if (std::ranges::find(removed_ids_, row.id) != removed_ids_.end()) continue;
    if (!pressed(document, row.remove)) continue;
    pending_removal_ = PendingRemoval{row.kind, row.id};
    // A new pending removal drops the answer of the previous one.
    removal_answer_.reset();
    mark_structure_dirty();
    return;
  }
}

}  // namespace settings::panes::accounts
