/*
 * Backs the Users page, where local accounts are created, promoted, given automatic login or
 * removed, and local identities are activated, protected or removed. Each change runs off the
 * interface thread through start_change: the worker runs the change, reads the lists again, and
 * sends one report that receive_change passes to finish. While a report is awaited (change_rx_
 * set), the pane counts as busy, and presses that would start another change get the busy sentence
 * instead. On each pass, sync_pane follows the account service's watch, starts the first or a
 * repeated reading, takes in a finished change and runs a shell operation once the lists are
 * known, then reads the form's, accounts' and identities' presses from the document.
 */
#include "panes/users/users_pane.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "os_actions/users.h"
#include "panes/document_controls.h"
#include "panes/pane_inputs.h"
#include "panes/platform_failure.h"
#include "panes/workers/update_workers.h"
#include "panes/workers/worker_start.h"

namespace settings::panes::users {
namespace {

using orvo_doc::Document;
using orvo_runtime::TryRecvError;
namespace identity = runtime_identity::unix;

// The thread name for every change worker, including the worker that only reads the lists.
constexpr std::string_view kChangeThread = "orvo-users-change";

// Strips spaces, tabs, carriage returns and newlines from both ends; empty or all-blank text gives
// an empty string, for example "  ann \n" gives "ann".
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  // The length runs from the first kept character to the last, inclusive: in " ab ", first is 1
  // and last is 2, so two characters are kept.
  return std::string(text.substr(first, last - first + 1));
}

// Turns an I/O error into a Failure carrying its text; success stays success.
Outcome from_io(std::expected<void, orvo_runtime::IoError> result) {
  if (!result) return std::unexpected(Failure(result.error().text));
  return {};
}

// The real account backend: each method forwards to os_actions::users and returns its outcome
// unchanged.
class SystemUserBackend final : public UserBackend {
 public:
  Outcome create_user(const std::string& username, const std::string& full_name,
                      const orvo_secret::SecretString& password) const override {
    // Everything is checked before the account exists, so a refused password leaves no account.
    namespace os = os_actions::users;
    if (auto checked = os::check_user_name(username); !checked) return checked;
    if (auto checked = os::check_full_name(full_name); !checked) return checked;
    if (auto checked = os::check_password(password); !checked) return checked;
    if (auto created = os::create_user(username, full_name, false); !created) return created;
    // The password is set only once the account exists; whatever set_password returns becomes the
    // outcome of the whole creation.
    return os::set_password(username, password);
  }
  Outcome delete_user(const catalogues::queries::LocalUser& account, bool remove_files) const override {
    return os_actions::users::delete_user(account.username, account.uid, remove_files);
  }
  Outcome set_role(const std::string& username, bool administrator) const override {
    return os_actions::users::set_role(username, administrator);
  }
  Outcome set_automatic_login(const std::string& username, bool enabled) const override {
    return os_actions::users::set_automatic_login(username, enabled);
  }
};

// The lists as they are now, read on a worker.
UsersReading read_lists(const UsersServices& services) {
  UsersReading reading;
  reading.users = services.local_users();
  if (services.account_service) {
    reading.account_service_asked = true;
    if (auto present = services.account_service(); !present) reading.account_service_error = present.error();
  }
  auto dir = services.identity_dir();
  // Without a directory, identity_dir and identities keep their defaults, so finish keeps the
  // identities already shown.
  if (!dir) return reading;
  reading.identity_dir = *dir;
  auto listed = services.list_identities(*dir);
  // A directory that resolves but cannot be listed gives an empty list, which in finish replaces
  // the identities shown.
  reading.identities = listed ? std::move(*listed) : std::vector<LocalIdentity>{};
  return reading;
}

}  // namespace

namespace key {
// Each press key is a fixed prefix plus the account's username or the identity's id, for example
// role("ann") gives "settings.users.role.ann"; the step functions look presses up under these
// exact strings.
std::string role(std::string_view username) { return fmt::format("settings.users.role.{}", username); }
std::string autologin(std::string_view username) { return fmt::format("settings.users.autologin.{}", username); }
std::string remove(std::string_view username) { return fmt::format("settings.users.remove.{}", username); }
std::string confirm_remove(std::string_view username) {
  return fmt::format("settings.users.confirm_remove.{}", username);
}
std::string confirm_remove_keep(std::string_view username) {
  return fmt::format("settings.users.confirm_remove_keep.{}", username);
}
std::string cancel_remove(std::string_view username) {
  return fmt::format("settings.users.cancel_remove.{}", username);
}
std::string identity_activate(std::string_view id) { return fmt::format("settings.users.identity.activate.{}", id); }
std::string identity_remove(std::string_view id) { return fmt::format("settings.users.identity.remove.{}", id); }
std::string identity_confirm_remove(std::string_view id) {
  return fmt::format("settings.users.identity.confirm_remove.{}", id);
}
std::string identity_cancel_remove(std::string_view id) {
  return fmt::format("settings.users.identity.cancel_remove.{}", id);
}
std::string identity_protect(std::string_view id) { return fmt::format("settings.users.identity.protect.{}", id); }
}  // namespace key

std::shared_ptr<const UserBackend> system_user_backend() { return std::make_shared<const SystemUserBackend>(); }

// Each identity action works on the store at dir_ and reports its I/O error's text as the failure.
Outcome UnixIdentityBackend::set_active_identity(const std::string& id) const {
  return from_io(identity::set_active_identity(dir_, id));
}
Outcome UnixIdentityBackend::remove_identity(const std::string& id) const {
  return from_io(identity::remove_identity(dir_, id));
}
Outcome UnixIdentityBackend::secure_identity(const std::string& id) const {
  return from_io(identity::secure_identity(dir_, id));
}

// The production services: the identity directory comes from the environment, and listing and
// directory errors are turned into their text so that read_lists can treat them alike.
UsersServices UsersServices::system() {
  UsersServices services;
  services.users = system_user_backend();
  services.local_users = [] { return catalogues::queries::local_users(); };
  services.identity_dir = []() -> std::expected<std::filesystem::path, std::string> {
    auto dir = identity::identity_dir_from_env();
    if (!dir) return std::unexpected(dir.error().text);
    return *dir;
  };
  services.list_identities =
      [](const std::filesystem::path& dir) -> std::expected<std::vector<LocalIdentity>, std::string> {
    auto listed = identity::list_identities(dir);
    if (!listed) return std::unexpected(listed.error().text);
    return std::move(*listed);
  };
  services.start_worker = [](std::string name, std::function<void()> work) {
    return workers::start_worker(std::move(name), std::move(work));
  };
  services.account_service = [] { return os_actions::users::account_service_present(); };
  // Follows the org.freedesktop.Accounts name on the system bus while the page is open.
  services.watch_account_service = [] { return ServiceWatch::on_bus(ServiceBus::System, "org.freedesktop.Accounts"); };
  return services;
}

// The label when there is one and it is not empty; otherwise the id.
std::string identity_title(const LocalIdentity& identity) {
  return identity.label && !identity.label->empty() ? *identity.label : identity.id;
}

std::string identity_removed_sentence(const LocalIdentity& identity) {
  return fmt::format("Removed {} and its private signing seed from this device.", identity_title(identity));
}

// with_files chooses between the two sentences, for example "Removed ann and its files." or
// "Removed ann; its files were kept."
std::string account_removed_sentence(const catalogues::queries::LocalUser& account, bool with_files) {
  return with_files ? fmt::format("Removed {} and its files.", account.username)
                    : fmt::format("Removed {}; its files were kept.", account.username);
}

// The first four bytes of the user public key as eight uppercase hex digits, each zero-padded, for
// example bytes 0x0a 0x1b 0xff 0x00 give "0A1BFF00".
std::string key_fingerprint(const LocalIdentity& identity) {
  const auto& bytes = identity.user_public_key.bytes;
  return fmt::format("{:02X}{:02X}{:02X}{:02X}", bytes[0], bytes[1], bytes[2], bytes[3]);
}

std::string_view protection_text(SigningProtection protection) {
  switch (protection) {
    case SigningProtection::DesktopKeyring: return "Secret Service + app-scoped signing broker";
    case SigningProtection::PrivateFile: return "Private session file + app-scoped signing broker";
    case SigningProtection::HardwareBacked: return "Hardware-backed + app-scoped signing broker";
    case SigningProtection::NeedsMigration: return "Migration required";
  }
  // Reached only by a value outside the named enumerators, which is shown as needing migration.
  return "Migration required";
}

// The constructor reads nothing: the first pass starts the reading on a worker.
UsersPane::UsersPane(UsersServices services)
    : PaneGlue("UsersPane", DirtyRule::AlwaysAskView), services_(std::move(services)) {
  // Without a watch factory, account_watch_ stays default, and the account service is then judged
  // only from the readings.
  if (services_.watch_account_service) account_watch_ = services_.watch_account_service();
}

// Both builders take the pane as an rvalue and move it out, so they chain on a temporary, as
// users_pane does.
UsersPane UsersPane::with_pane_operation(PaneOperations<panes::PaneOperation>::Cell cell) && {
  operations_.attach_operation_cell(std::move(cell));
  return std::move(*this);
}

UsersPane UsersPane::with_operation_status(StatusCell cell) && {
  operations_.attach_status_cell(std::move(cell));
  return std::move(*this);
}

std::optional<orvo_ui::PaneDescriptor> UsersPane::pane_descriptor() {
  return panes::section_descriptor(sections::SettingsSection::Users);
}

// While a change runs, idle passes keep coming, so receive_change can pick up the report the
// worker sends.
bool UsersPane::needs_idle_sync() const {
  if (change_rx_) return true;
  return view() && view()->needs_idle_sync();
}

// --- changes on the worker ---

void UsersPane::start_change(Call call, bool for_operation, OutcomePlace place) {
  // Capacity one holds the single report each change sends.
  auto [sender, receiver] = orvo_runtime::make_channel<ChangeReport>(1);
  // Only one change is in flight at a time, so these two fields describe that change until finish
  // reads them.
  change_for_operation_ = for_operation;
  change_place_ = std::move(place);
  // The worker gets its own copy of the services and never touches the pane; reading the lists
  // after the call means the report carries the state the change left.
  std::function<ChangeReport()> work = [call = std::move(call), services = services_]() {
    ChangeReport report{call(), {}};
    report.reading = read_lists(services);
    return report;
  };
  auto started = services_.start_worker(
      std::string(kChangeThread), [sender = std::move(sender), work = std::move(work), wake = wake_]() mutable {
        workers::single_message_worker<ChangeReport>(std::move(sender), std::move(work), wake);
      });
  // The failed report is placed in a fresh channel, so the next receive_change finishes it like
  // any other, with busy ending at the same point.
  if (!started) {
    // Answered through the same path as a change whose worker ran, with the lists kept.
    orvo_log::warn("users change worker could not start", {{"error", started.error()}});
    auto [failed_sender, failed_receiver] = orvo_runtime::make_channel<ChangeReport>(1);
    // The kept reading repeats the pane's own lists and marks the service as not asked, so finish
    // changes neither the rows nor the service's presence.
    UsersReading kept{users_, identities_, identity_dir_, false, std::nullopt};
    (void)failed_sender.send(ChangeReport{std::unexpected(Failure("worker could not start: " + started.error())), kept});
    change_rx_.emplace(std::move(failed_receiver));
    return;
  }
  change_rx_.emplace(std::move(receiver));
}

void UsersPane::receive_change() {
  if (!change_rx_) return;
  auto received = change_rx_->try_recv();
  // Empty means the worker has not answered yet; any other result, a report or a closed channel,
  // ends the change.
  if (const auto* empty = std::get_if<TryRecvError>(&received); empty && *empty == TryRecvError::Empty) return;
  // Cleared before finish, so the pane is no longer busy while the report is applied.
  change_rx_.reset();
  if (auto* report = std::get_if<ChangeReport>(&received)) {
    finish(*report);
    return;
  }
  // A channel that closed without a report counts as a failed change, with the current lists kept.
  finish(ChangeReport{std::unexpected(Failure(std::string(sentence::kWorkerStopped))),
                      {users_, identities_, identity_dir_, false, std::nullopt}});
}

void UsersPane::finish(const ChangeReport& report) {
  // True only on the first report the pane ever receives, whether from the first reading or from
  // any earlier change.
  const bool first_reading = !std::exchange(loaded_, true);
  // An error marks the service as failed and a clean answer marks it answered; a reading that did
  // not ask leaves its presence as it was.
  if (report.reading.account_service_error) {
    account_service_.failed(*report.reading.account_service_error);
  } else if (report.reading.account_service_asked) {
    account_service_.answered();
  }
  const std::optional<std::string> failure =
      report.result ? std::nullopt : std::optional<std::string>(shown_failure(report.result.error()));
  // Only a change started for a shell operation answers the shell; the exchange clears the flag so
  // that no later change answers it again.
  if (std::exchange(change_for_operation_, false)) {
    operations_.finish(failure ? PaneOutcome::failure(*failure) : PaneOutcome::success(std::string(sentence::kUpdated)));
  }
  // The first reading is no change: it leaves an error shown so far as it is.
  if (!first_reading) {
    // A successful change sets error_ to none, which clears the sentence of an earlier failure.
    error_ = failure;
    error_place_ = change_place_;
  }
  // A created account closes the form; after a failure it stays open, its fields already empty.
  if (std::exchange(change_is_create_, false) && report.result) add_form_visible_ = false;
  // Runs while users_ and identities_ still hold the lists from before the change, so the removed
  // row can still be found among those shown.
  rest_removed(report);
  removing_account_.reset();
  removing_identity_.reset();
  users_ = report.reading.users;
  if (report.reading.identities) identities_ = *report.reading.identities;
  // A rested row is dropped once its name is listed again.
  std::erase_if(rested_users_, [&](const auto& rested) {
    return std::any_of(users_.begin(), users_.end(), [&](const auto& user) { return user.username == rested.row.username; });
  });
  std::erase_if(rested_identities_, [&](const auto& rested) {
    return std::any_of(identities_.begin(), identities_.end(), [&](const auto& read) { return read.id == rested.row.id; });
  });
  // A store that stops resolving takes its buttons' changes with it; the list shown stays.
  identity_dir_ = report.reading.identity_dir;
  // Every report can change the rows, so the whole structure is rebuilt.
  mark_structure_dirty();
}

namespace {
// Keeps `rested` ordered by place.
template <typename Row>
void add_rested(std::vector<RestedRow<Row>>& rested, RestedRow<Row> row) {
  // upper_bound puts a row after every row already at the same place: places [1, 3] plus a new 3
  // give [1, 3, new 3].
  const auto at = std::upper_bound(rested.begin(), rested.end(), row.place,
                                   [](std::size_t place, const RestedRow<Row>& other) { return place < other.place; });
  rested.insert(at, std::move(row));
}

// The row named `name` among those shown and live, with its place; none when it is not there.
template <typename Row, typename Name>
std::optional<RestedRow<Row>> live_row(const std::vector<ShownRow<Row>>& shown, Name name_of, const std::string& name) {
  // Rested rows are skipped; the index returned is the row's place in the shown list, and the said
  // and asked fields are filled in by the caller.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!shown[i].rested && name_of(*shown[i].row) == name) return RestedRow<Row>{*shown[i].row, i, {}, false};
  }
  return std::nullopt;
}
}  // namespace

void UsersPane::rest_removed(const ChangeReport& report) {
  // The removal is cleared whatever happens; it only rests a row when the change succeeded.
  std::optional<Removal> removal = std::exchange(change_removal_, std::nullopt);
  if (!removal || !report.result) return;
  const std::string& name = removal->place.name;
  if (removal->place.kind == OutcomePlace::Kind::Account) {
    // Still listed: the row shows what was read.
    const auto& read = report.reading.users;
    // A name the new reading still lists was not removed, so no row rests.
    if (std::any_of(read.begin(), read.end(), [&](const auto& user) { return user.username == name; })) return;
    auto row = live_row(shown_users(), [](const catalogues::queries::LocalUser& user) { return user.username; }, name);
    if (!row) return;
    row->said = std::move(removal->said);
    row->asked = removal->asked;
    add_rested(rested_users_, std::move(*row));
    return;
  }
  // When the reading carries no identities, it cannot show that the identity is gone, so nothing
  // rests.
  if (removal->place.kind != OutcomePlace::Kind::Identity || !report.reading.identities) return;
  const auto& read = *report.reading.identities;
  if (std::any_of(read.begin(), read.end(), [&](const auto& identity) { return identity.id == name; })) return;
  auto row = live_row(shown_identities(), [](const LocalIdentity& identity) { return identity.id; }, name);
  if (!row) return;
  row->said = std::move(removal->said);
  row->asked = removal->asked;
  add_rested(rested_identities_, std::move(*row));
}

std::string UsersPane::shown_failure(const Failure& failure) {
  // When the account service's presence takes the failure as the service being missing, its
  // sentence is shown instead of the failure.
  if (account_service_.failed(failure)) return account_service_.sentence();
  // A reason of no known kind already in plain words (the pane's own sentences, an invalid name, a
  // store that is not there) is shown as it is.
  if (failure.kind == FailureKind::Other && !holds_raw_platform_text(failure.text)) return failure.text;
  // Any other failure is worded by failure_sentence, with an empty subject.
  return failure_sentence("", failure);
}

// --- the pass ---

void UsersPane::sync_pane(Document* document, orvo_ui::SyncContext&) {
  switch (account_watch_.follow(account_service_)) {
    case ServiceWatch::Change::Appeared:
      // The lists are read again on this pass or on a later one, once no change is running.
      reread_ = true;
      mark_structure_dirty();
      break;
    case ServiceWatch::Change::Vanished:
      // Automatic login is the service's to say: no account shows it on.
      for (auto& user : users_) user.automatic_login = false;
      mark_structure_dirty();
      break;
    case ServiceWatch::Change::None:
      break;
  }
  // The short-circuit clears reread_ only when a reading can start now; a reread asked for while a
  // change runs waits for a later pass.
  if (!change_rx_ && (!loaded_ || std::exchange(reread_, false))) {
    // The no-op change only reads the lists; error_place_ is passed so that the place of a shown
    // error survives it.
    start_change([] { return Outcome{}; }, false, error_place_);
  }
  // A report that is already waiting, including the one from a worker that could not start, is
  // taken in this same pass.
  receive_change();
  // An operation is taken at once, so the shell sees it arrived, and carried out once the accounts
  // are known and no other change runs; until then it is pending.
  (void)operations_.take([](const panes::PaneOperation& operation) {
    return std::holds_alternative<Operation>(operation);
  });
  if (loaded_ && !change_rx_ && operations_.in_hand()) carry_out_operation();
  // Without a document there are no presses to read, so the form, accounts and identities are not
  // stepped.
  if (document) {
    step_form(*document);
    step_accounts(*document);
    step_identities(*document);
  }
}

// Takes the press written under press_key in the pane's object; the step functions treat true as
// one press.
bool UsersPane::pressed(Document& document, std::string_view press_key) {
  return take_press(document, object_, press_key);
}

bool UsersPane::refuse_while_busy(const OutcomePlace& place) {
  if (!change_rx_) return false;
  show_error(std::string(sentence::kBusy), place);
  return true;
}

void UsersPane::show_error(std::string error, OutcomePlace place) {
  error_ = std::move(error);
  error_place_ = std::move(place);
  mark_structure_dirty();
}

// Called only when an operation is in hand, the lists are loaded and no change runs.
void UsersPane::carry_out_operation() {
  const Operation operation = std::get<Operation>(operations_.in_hand()->operation());
  // Every operation kind names an account by username, so the visit reads that field without
  // knowing the kind.
  const std::string& username = std::visit([](const auto& op) -> const std::string& { return op.username; },
                                           static_cast<const Operation::variant&>(operation));
  // A request from outside is answered in the row of the account it names.
  const OutcomePlace place = OutcomePlace::account(username);
  // An operation whose key the status cell no longer shows as running is answered as stale and
  // never carried out.
  if (!operations_.status_cell().snapshot().is_running(operations_.in_hand()->key())) {
    // Nothing is published: the status has moved on (a later operation, or this one cancelled).
    operations_.finish(PaneOutcome::failure(std::string(sentence::kStale)));
    show_error(std::string(sentence::kStale), place);
    return;
  }
  // A signed-in account counts as not found, so a shell request can never change or remove it.
  const auto account = std::find_if(users_.begin(), users_.end(), [&](const catalogues::queries::LocalUser& user) {
    return user.username == username && !user.signed_in;
  });
  if (account == users_.end()) {
    // A missing account still fails through the worker, so the lists are read again and the answer
    // takes the same path as any change.
    start_change([] { return Outcome(std::unexpected(Failure(std::string(sentence::kAccountGone)))); }, true, place);
    return;
  }
  const auto backend = services_.users;
  std::visit(
      [&](const auto& op) {
        using Op = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<Op, Operation::SetAdmin>) {
          // When the account already has the requested role, the operation succeeds with no call
          // to the backend, and the lists are still read again.
          if (account->administrator == op.admin) return start_change([] { return Outcome{}; }, true, place);
          start_change([backend, op] { return backend->set_role(op.username, op.admin); }, true, place);
        } else if constexpr (std::is_same_v<Op, Operation::SetAutologin>) {
          // Automatic login as the page last read it is not taken as the service's answer: the
          // service is asked, and one that is not there fails the request.
          if (account->automatic_login == op.enabled) {
            // With no account-service probe the request succeeds as it is; with one, the probe's
            // outcome is the answer.
            return start_change([present = services_.account_service] { return present ? present() : Outcome{}; },
                                true, place);
          }
          start_change([backend, op] { return backend->set_automatic_login(op.username, op.enabled); }, true, place);
        } else {
          start_change([backend, user = *account, files = op.remove_files] { return backend->delete_user(user, files); },
                       true, place);
          // asked is false because this removal came from outside, without the page's question
          // being shown.
          change_removal_ = Removal{place, account_removed_sentence(*account, op.remove_files), false};
        }
      },
      static_cast<const Operation::variant&>(operation));
}

void UsersPane::empty_form_fields(Document& document) {
  for (std::string_view field : {key::kFullName, key::kUsername}) {
    // A Str put first makes `ensure_text_object` seed a fresh, empty Text object.
    (void)document.put(object_, field, orvo_doc::ScalarValue::str(""));
    (void)lib::ensure_text_object(document, object_, field);
  }
}

// Add opens the form and ensures its text fields exist; Cancel closes it, drops an error shown at
// the form, empties the fields and clears the password buffer.
void UsersPane::step_form(Document& document) {
  if (pressed(document, key::kAdd)) {
    add_form_visible_ = true;
    for (std::string_view field : {key::kFullName, key::kUsername}) {
      (void)lib::ensure_text_object(document, object_, field);
    }
    mark_structure_dirty();
  }
  if (pressed(document, key::kFormCancel)) {
    add_form_visible_ = false;
    // What the form's last Create said goes with the form.
    if (error_ && error_place_ == OutcomePlace::form()) error_.reset();
    empty_form_fields(document);
    password_->clear();
    mark_structure_dirty();
  }
  // A Save press made while busy is consumed and refused with the busy sentence in the form.
  if (!pressed(document, key::kFormSave) || refuse_while_busy(OutcomePlace::form())) return;
  const std::string full_name = trimmed(lib::read_text(document, object_, key::kFullName).value_or(""));
  const std::string username = trimmed(lib::read_text(document, object_, key::kUsername).value_or(""));
  // The one copy of the password leaves the buffer (which is wiped) and goes to the worker.
  auto password = std::make_shared<orvo_secret::SecretString>(password_->take());
  // The fields are emptied before the change runs, so after a failure the form stays open with
  // empty fields.
  empty_form_fields(document);
  mark_structure_dirty();
  start_change(
      [backend = services_.users, username, full_name, password, wiped = services_.password_copy_wiped] {
        Outcome created = backend->create_user(username, full_name, *password);
        password->wipe();
        if (wiped) wiped(password->storage_for_testing());
        password->clear();
        return created;
      },
      false, OutcomePlace::form());
  // The report cannot arrive before a later receive_change, so setting this after the start is in
  // time for finish.
  change_is_create_ = true;
}

void UsersPane::step_accounts(Document& document) {
  const auto backend = services_.users;
  for (const catalogues::queries::LocalUser& account : std::vector<catalogues::queries::LocalUser>(users_)) {
    // The signed-in account shows no buttons; a flag written under its keys from elsewhere does
    // not demote or remove it either.
    if (account.signed_in) continue;
    const OutcomePlace place = OutcomePlace::account(account.username);
    if (pressed(document, key::role(account.username)) && !refuse_while_busy(place)) {
      // The new role is the opposite of the role the page last read, so a press always toggles
      // what is shown.
      start_change([backend, name = account.username, admin = !account.administrator] {
        return backend->set_role(name, admin);
      }, false, place);
    }
    if (pressed(document, key::autologin(account.username)) && !refuse_while_busy(place)) {
      start_change([backend, name = account.username, enabled = !account.automatic_login] {
        return backend->set_automatic_login(name, enabled);
      }, false, place);
    }
    // Remove only opens the question, so it is not refused while busy; Cancel closes it only when
    // it is the question open for this account.
    if (pressed(document, key::remove(account.username))) {
      pending_account_removal_ = account.username;
      mark_structure_dirty();
    }
    if (pressed(document, key::cancel_remove(account.username)) && pending_account_removal_ == account.username) {
      pending_account_removal_.reset();
      mark_structure_dirty();
    }
    // Each confirm key is checked in turn: the first removes the account's files, the second keeps
    // them.
    for (const bool remove_files : {true, false}) {
      const std::string confirm = remove_files ? key::confirm_remove(account.username)
                                               : key::confirm_remove_keep(account.username);
      if (!pressed(document, confirm) || refuse_while_busy(place)) continue;
      pending_account_removal_.reset();
      // The question stays, rested, until the removal has ended: the focus and the pointer stay on
      // its button, never on the next account's.
      removing_account_ = account.username;
      start_change([backend, account, remove_files] { return backend->delete_user(account, remove_files); }, false,
                   place);
      // asked is true because the user answered the page's question.
      change_removal_ = Removal{place, account_removed_sentence(account, remove_files), true};
    }
  }
}

// Without a resolved identity store the change fails through the worker, with the store-missing
// sentence; otherwise the worker uses a backend built on a copy of the directory.
void UsersPane::identity_change(Outcome (UnixIdentityBackend::*method)(const std::string&) const,
                                const std::string& id) {
  if (!identity_dir_) {
    start_change([] { return Outcome(std::unexpected(Failure(std::string(sentence::kNoIdentityStore)))); }, false,
                 OutcomePlace::identity(id));
    return;
  }
  start_change([backend = UnixIdentityBackend(*identity_dir_), method, id] { return (backend.*method)(id); }, false,
               OutcomePlace::identity(id));
}

void UsersPane::step_identities(Document& document) {
  for (const LocalIdentity& identity : std::vector<LocalIdentity>(identities_)) {
    const OutcomePlace place = OutcomePlace::identity(identity.id);
    if (pressed(document, key::identity_activate(identity.id)) && !refuse_while_busy(place)) {
      identity_change(&UnixIdentityBackend::set_active_identity, identity.id);
    }
    if (pressed(document, key::identity_remove(identity.id))) {
      pending_identity_removal_ = identity.id;
      mark_structure_dirty();
    }
    if (pressed(document, key::identity_cancel_remove(identity.id)) && pending_identity_removal_ == identity.id) {
      pending_identity_removal_.reset();
      mark_structure_dirty();
    }
    if (pressed(document, key::identity_confirm_remove(identity.id)) && !refuse_while_busy(place)) {
      pending_identity_removal_.reset();
      removing_identity_ = identity.id;
      identity_change(&UnixIdentityBackend::remove_identity, identity.id);
      change_removal_ = Removal{place, identity_removed_sentence(identity), true};
    }
    if (pressed(document, key::identity_protect(identity.id)) && !refuse_while_busy(place)) {
      identity_change(&UnixIdentityBackend::secure_identity, identity.id);
    }
  }
}

// The pane factory's builder: a pane with the system services, given the shell's operation and
// status cells.
std::unique_ptr<orvo_ui::Widget> users_pane(const panes::PaneInputs& inputs) {
  return std::make_unique<UsersPane>(
      UsersPane().with_pane_operation(inputs.pane_operation).with_operation_status(inputs.operation_status));
}

}  // namespace settings::panes::users
