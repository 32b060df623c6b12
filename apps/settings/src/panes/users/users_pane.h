#pragma once
// The Users pane: the machine's regular login accounts and the user's own signing identities.
// An administrator adds an account (the password lives only in the pane's wiping buffer, which the
// masked field edits directly, and in the one copy a create takes), makes an account administrator
// or standard, switches its automatic login, and removes it with or without its files after a
// second press; identities are chosen, removed after a second press, or moved to the keyring.
// Typed user operations from the shell arrive in the shared pane-operation cell.
//
// Buttons write true under their keys in the pane's document; each pass takes them once. Every
// platform call, and the reading of the lists that follows it, runs on a worker that sends one
// report and wakes the loop, one change at a time; the pass finishes the change when its report
// arrives. An operation taken from the shell ends under its exact key, also when the pane is
// dropped first; a button's change ends no operation.
//
// Interface thread only, apart from the workers, which hold copies of the shared handles.
#include <algorithm>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogues/queries/local_users.h"
#include "orvo_identity/local_identity.h"
#include "orvo_runtime/channel.h"
#include "orvo_secret/secret_buffer.h"
#include "orvo_ui/wake.h"
#include "panes/pane_glue.h"
#include "panes/pane_operation.h"
#include "panes/service_presence.h"
#include "panes/service_watch.h"
#include "panes/taken_operation.h"

namespace settings::panes {
struct PaneInputs;
}

namespace settings::panes::users {

using runtime_identity::unix::LocalIdentity;
using runtime_identity::unix::SigningProtection;
using Outcome = std::expected<void, Failure>;

namespace sentence {
inline constexpr std::string_view kStale = "Ignored a stale user-management command.";
inline constexpr std::string_view kAccountGone = "User account is no longer available.";
inline constexpr std::string_view kUpdated = "User account updated.";
inline constexpr std::string_view kNoIdentityStore = "identity store is unavailable";
inline constexpr std::string_view kBusy = "Another account change is still running; try again when it has finished.";
inline constexpr std::string_view kWorkerStopped = "the account change stopped unexpectedly";
}  // namespace sentence

// Keys of the pane's document.
namespace key {
inline constexpr std::string_view kAdd = "settings.users.add";
inline constexpr std::string_view kFormSave = "settings.users.form.save";
inline constexpr std::string_view kFormCancel = "settings.users.form.cancel";
inline constexpr std::string_view kFullName = "users.form.full_name";
inline constexpr std::string_view kUsername = "users.form.username";
std::string role(std::string_view username);
std::string autologin(std::string_view username);
std::string remove(std::string_view username);
std::string confirm_remove(std::string_view username);
std::string confirm_remove_keep(std::string_view username);
std::string cancel_remove(std::string_view username);
std::string identity_activate(std::string_view id);
std::string identity_remove(std::string_view id);
std::string identity_confirm_remove(std::string_view id);
std::string identity_cancel_remove(std::string_view id);
std::string identity_protect(std::string_view id);
}  // namespace key

// The account changes. The system's backend checks what it sends first (os_actions/users.h).
class UserBackend {
 public:
  virtual ~UserBackend() = default;
  // Creates a standard account, then sets its password; the first failure is the answer.
  virtual Outcome create_user(const std::string& username, const std::string& full_name,
                              const orvo_secret::SecretString& password) const = 0;
  virtual Outcome delete_user(const catalogues::queries::LocalUser& account, bool remove_files) const = 0;
  virtual Outcome set_role(const std::string& username, bool administrator) const = 0;
  virtual Outcome set_automatic_login(const std::string& username, bool enabled) const = 0;
};
std::shared_ptr<const UserBackend> system_user_backend();

// The identity changes, on one identity directory.
class UnixIdentityBackend {
 public:
  explicit UnixIdentityBackend(std::filesystem::path dir) : dir_(std::move(dir)) {}
  Outcome set_active_identity(const std::string& id) const;
  Outcome remove_identity(const std::string& id) const;
  Outcome secure_identity(const std::string& id) const;

 private:
  std::filesystem::path dir_;
};

// What the pane asks of the machine; `system()` gives the real ones, tests replace parts.
struct UsersServices {
  std::shared_ptr<const UserBackend> users;
  std::function<std::vector<catalogues::queries::LocalUser>()> local_users;
  std::function<std::expected<std::filesystem::path, std::string>()> identity_dir;
  std::function<std::expected<std::vector<LocalIdentity>, std::string>(const std::filesystem::path&)> list_identities;
  // Starts a worker thread that is never joined; an error text when the thread cannot be made.
  std::function<std::expected<void, std::string>(std::string name, std::function<void()> work)> start_worker;
  // Whether the account service answers, or why not; none: taken as answering.
  std::function<Outcome()> account_service;
  // Follows the account service's bus name while the page is open; none: the page learns of the
  // service only from its own readings.
  std::function<ServiceWatch()> watch_account_service;
  // Tests only: sees the storage of a create's password copy right after it was wiped.
  std::function<void(std::span<const char> storage)> password_copy_wiped;

  static UsersServices system();
};

// What a worker reads of the machine after a change (or at the start).
struct UsersReading {
  std::vector<catalogues::queries::LocalUser> users;
  // The identity directory still resolves: its listing (empty when it could not be read).
  std::optional<std::vector<LocalIdentity>> identities;
  std::optional<std::filesystem::path> identity_dir;
  // Whether the account service was asked (a reading kept from before asks nothing), and why it
  // did not answer, when it did not.
  bool account_service_asked = false;
  std::optional<Failure> account_service_error;
};

// One change's report: the call's outcome and the lists read after it.
struct ChangeReport {
  Outcome result;
  UsersReading reading;
};

// Where a change's outcome is said: under the control that asked for it. The add form's buttons,
// an account's row (its buttons, or a request from outside naming the account), an identity's row.
struct OutcomePlace {
  enum class Kind : std::uint8_t { Form, Account, Identity };
  Kind kind = Kind::Form;
  // The account's user name or the identity's id; empty for the form.
  std::string name;
  bool operator==(const OutcomePlace&) const = default;

  static OutcomePlace form() { return {}; }
  static OutcomePlace account(std::string username) { return {Kind::Account, std::move(username)}; }
  static OutcomePlace identity(std::string id) { return {Kind::Identity, std::move(id)}; }
};

// A row the person removed here: it keeps its place on the page, rested and saying what became of
// it, so that the next row never slides under the pointer or the focus; it leaves when the page is
// opened anew.
template <typename Row>
struct RestedRow {
  Row row;
  // Its index among the rows shown when it went.
  std::size_t place = 0;
  // What became of it.
  std::string said;
  // It went by its question's removing button: the question stays, rested, under its buttons.
  bool asked = false;
};

// A row as the page shows it: one read, or one the person removed (`rested` says what became of it).
template <typename Row>
struct ShownRow {
  const Row* row = nullptr;
  const RestedRow<Row>* rested = nullptr;
};

// The rows read, with the rested ones back in their places (`rested` is ordered by place).
template <typename Row>
std::vector<ShownRow<Row>> shown_rows(const std::vector<Row>& read, const std::vector<RestedRow<Row>>& rested) {
  std::vector<ShownRow<Row>> shown;
  shown.reserve(read.size() + rested.size());
  for (const Row& row : read) shown.push_back({&row, nullptr});
  for (const RestedRow<Row>& gone : rested) {
    const auto at = static_cast<std::ptrdiff_t>(std::min(gone.place, shown.size()));
    shown.insert(shown.begin() + at, ShownRow<Row>{&gone.row, &gone});
  }
  return shown;
}

// An identity's name on the page: its label, or its id when it has none.
std::string identity_title(const LocalIdentity& identity);
// What a removed row says of itself.
std::string identity_removed_sentence(const LocalIdentity& identity);
std::string account_removed_sentence(const catalogues::queries::LocalUser& account, bool with_files);

// The first four bytes of a public key as eight upper-case hexadecimal digits.
std::string key_fingerprint(const LocalIdentity& identity);
std::string_view protection_text(SigningProtection protection);

class UsersPane final : public PaneGlue {
 public:
  explicit UsersPane(UsersServices services = UsersServices::system());
  UsersPane(UsersPane&&) = default;

  // The shell's cells replace the pane's own.
  [[nodiscard]] UsersPane with_pane_operation(PaneOperations<panes::PaneOperation>::Cell cell) &&;
  [[nodiscard]] UsersPane with_operation_status(StatusCell cell) &&;

  std::string_view type_name() const override { return "settings::panes::users::UsersPane"; }
  std::optional<orvo_ui::PaneDescriptor> pane_descriptor() override;
  bool needs_idle_sync() const override;

  // --- state, for the view and tests ---
  bool loaded() const { return loaded_; }
  bool busy() const { return change_rx_.has_value(); }
  const std::vector<catalogues::queries::LocalUser>& users() const { return users_; }
  const std::vector<LocalIdentity>& identities() const { return identities_; }
  const std::optional<std::filesystem::path>& identity_dir() const { return identity_dir_; }
  const std::optional<std::string>& error() const { return error_; }
  // Where the error is shown (meaningful while there is one).
  const OutcomePlace& error_place() const { return error_place_; }
  const ServicePresence& account_service() const { return account_service_; }
  bool add_form_visible() const { return add_form_visible_; }
  const std::optional<std::string>& pending_account_removal() const { return pending_account_removal_; }
  const std::optional<std::string>& pending_identity_removal() const { return pending_identity_removal_; }
  // The removal under way: its question stays, rested, until it has ended.
  const std::optional<std::string>& removing_account() const { return removing_account_; }
  const std::optional<std::string>& removing_identity() const { return removing_identity_; }
  // The lists as shown: what was read, with the rows the person removed here in their places.
  std::vector<ShownRow<catalogues::queries::LocalUser>> shown_users() const {
    return shown_rows(users_, rested_users_);
  }
  std::vector<ShownRow<LocalIdentity>> shown_identities() const { return shown_rows(identities_, rested_identities_); }
  const std::shared_ptr<orvo_secret::SecretBuffer>& password() const { return password_; }
  // The pane's document, where its buttons write (tests press buttons through it).
  orvo_doc::Document& document() { return *own_document(); }

 protected:
  std::unique_ptr<orvo_ui::Widget> build_view() override;
  void sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext& context) override;

 private:
  using Operation = actions::UserOperation;
  using Call = std::function<Outcome()>;

  // Runs `call` and then the reading of the lists on a worker. `for_operation`: its outcome ends
  // the operation in hand. A failure is said at `place`.
  void start_change(Call call, bool for_operation, OutcomePlace place);
  void receive_change();
  void finish(const ChangeReport& report);
  // The sentence a failed change shows: the account service's caption when it is missing, else the
  // failure in plain words.
  std::string shown_failure(const Failure& failure);
  bool pressed(orvo_doc::Document& document, std::string_view press_key);
  // A press that would start a change while one runs: refused with a sentence at `place`.
  bool refuse_while_busy(const OutcomePlace& place);
  void show_error(std::string error, OutcomePlace place);

  // Carries out the operation in hand (or drops it as stale).
  void carry_out_operation();
  void step_form(orvo_doc::Document& document);
  void step_accounts(orvo_doc::Document& document);
  void step_identities(orvo_doc::Document& document);
  void empty_form_fields(orvo_doc::Document& document);
  void identity_change(Outcome (UnixIdentityBackend::*method)(const std::string&) const, const std::string& id);
  // A removal that succeeded: its row keeps its place among those shown, rested, saying what became
  // of it. Rows that are read again leave their rested copies.
  void rest_removed(const ChangeReport& report);

  UsersServices services_;
  std::vector<catalogues::queries::LocalUser> users_;
  std::vector<LocalIdentity> identities_;
  std::optional<std::filesystem::path> identity_dir_;
  std::shared_ptr<orvo_secret::SecretBuffer> password_ = orvo_secret::SecretBuffer::make();
  std::optional<std::string> error_;
  OutcomePlace error_place_;
  // While the account service is missing the page opens with its caption and the account controls
  // are built disabled; the identities, which are the user's own files, stay.
  ServicePresence account_service_{"The account service", "login accounts cannot be added or changed here"};
  ServiceWatch account_watch_;
  // The watch saw the service come: the lists are read again once no change runs.
  bool reread_ = false;
  bool add_form_visible_ = false;
  std::optional<std::string> pending_account_removal_;
  std::optional<std::string> pending_identity_removal_;
  std::optional<std::string> removing_account_;
  std::optional<std::string> removing_identity_;
  // The removal the running change makes (from the page or from outside), and what its row says
  // once it has gone.
  struct Removal {
    OutcomePlace place;
    std::string said;
    bool asked = false;
  };
  std::optional<Removal> change_removal_;
  std::vector<RestedRow<catalogues::queries::LocalUser>> rested_users_;
  std::vector<RestedRow<LocalIdentity>> rested_identities_;
  bool loaded_ = false;

  orvo_ui::WakeHandle wake_;
  PaneOperations<panes::PaneOperation> operations_;
  std::optional<orvo_runtime::Receiver<ChangeReport>> change_rx_;
  bool change_for_operation_ = false;
  bool change_is_create_ = false;
  OutcomePlace change_place_;
};

// The pane factory's builder: the pane with the root's cells.
std::unique_ptr<orvo_ui::Widget> users_pane(const panes::PaneInputs& inputs);

}  // namespace settings::panes::users
