#pragma once
// What the root asks of the accounts pane after an account operation: open a form, an account or a
// sign-in, submit or close the open one, or show how its check of an account ended.
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "accounts/account_kind.h"
#include "actions/account_operations.h"

namespace settings::panes {

using settings::accounts::AccountKind;

// The kind an Add operation names: "mail", "caldav", "webdav", "nextcloud"; none for any other text.
std::optional<AccountKind> account_kind_from_text(std::string_view text);
// The name of the kind in account operations.
std::string_view to_string(AccountKind kind);

namespace accounts_request {
struct Add {
  AccountKind kind = AccountKind::Email;
  friend bool operator==(const Add&, const Add&) = default;
};
struct Open {
  std::string account_id;
  friend bool operator==(const Open&, const Open&) = default;
};
struct Reauthenticate {
  std::string account_id;
  friend bool operator==(const Reauthenticate&, const Reauthenticate&) = default;
};
struct SubmitForm {
  friend bool operator==(const SubmitForm&, const SubmitForm&) = default;
};
struct CancelForm {
  friend bool operator==(const CancelForm&, const CancelForm&) = default;
};
struct SubmitReauthentication {
  friend bool operator==(const SubmitReauthentication&, const SubmitReauthentication&) = default;
};
struct CancelReauthentication {
  friend bool operator==(const CancelReauthentication&, const CancelReauthentication&) = default;
};
// How the root's check of a stored account ended, for the page to show beside the account's buttons.
struct CheckAnswered {
  std::string account_id;
  bool succeeded = false;
  std::string message;
  friend bool operator==(const CheckAnswered&, const CheckAnswered&) = default;
};
}  // namespace accounts_request

struct AccountsRequest
    : std::variant<accounts_request::Add, accounts_request::Open, accounts_request::Reauthenticate,
                   accounts_request::SubmitForm, accounts_request::CancelForm, accounts_request::SubmitReauthentication,
                   accounts_request::CancelReauthentication, accounts_request::CheckAnswered> {
  using variant::variant;
  using Add = accounts_request::Add;
  using Open = accounts_request::Open;
  using Reauthenticate = accounts_request::Reauthenticate;
  using SubmitForm = accounts_request::SubmitForm;
  using CancelForm = accounts_request::CancelForm;
  using SubmitReauthentication = accounts_request::SubmitReauthentication;
  using CancelReauthentication = accounts_request::CancelReauthentication;
  using CheckAnswered = accounts_request::CheckAnswered;

  friend bool operator==(const AccountsRequest&, const AccountsRequest&) = default;
};

// A request as it waits for the accounts pane. A submission from outside carries the number under
// which the pane tells how its save ended (`AccountSaveEnded`): the caller hears the page's outcome,
// not that the request was handed over.
//
// Every opening of the account form gives the form an identity of its own (`new_account_form_id`).
// An opening carries the identity its form gets; a submission of the form carries the identity of
// the form its caller meant, and the pane refuses it when another form has replaced that one. An
// opening sent from outside carries its caller (`ActionRequest::caller`; 0 for the window's own), so
// that a form one program opened is never saved for another that cannot say which form it opened.
// The password replacement form has identities of the same kind, given the same way. A submission
// from outside carries its caller too: the person's unsaved typing in a form they opened is saved
// only from the window, never for a caller from outside.
struct QueuedAccountsRequest {
  AccountsRequest request;
  std::optional<std::uint64_t> save_ticket;
  std::optional<std::uint64_t> form;
  std::uint64_t sent_by = 0;
  friend bool operator==(const QueuedAccountsRequest&, const QueuedAccountsRequest&) = default;
};

// The requests waiting for the pane, oldest first: requests that arrive together (two clients in
// one frame) are carried out one after the other, none replacing another.
using AccountsRequestQueue = std::deque<QueuedAccountsRequest>;

// How a save asked from outside ended on the page: succeeded once the account or the password was
// saved, else failed with the sentence the page shows for it.
struct AccountSaveEnded {
  std::uint64_t ticket = 0;
  bool succeeded = false;
  std::string message;
  friend bool operator==(const AccountSaveEnded&, const AccountSaveEnded&) = default;
};

// What the accounts pane has open, published by the pane after each pass: the root refuses a
// submission from outside that no open form could carry out instead of answering it as done.
struct AccountFormsOpen {
  bool form = false;
  std::optional<std::string> editing_id;  // the stored account the open form edits
  std::optional<std::string> reauth_id;   // the account whose password replacement form is open
  std::optional<std::uint64_t> form_id;   // the identity of the open account form
  std::uint64_t opened_by = 0;            // the caller from outside that opened it; 0: the window
  std::optional<std::uint64_t> reauth_form_id;  // the identity of the open password replacement form
  std::uint64_t reauth_opened_by = 0;           // the caller from outside that opened it; 0: the window
  friend bool operator==(const AccountFormsOpen&, const AccountFormsOpen&) = default;
};

// A new identity for an opening of the account form or of the password replacement form, never
// given before (interface thread).
std::uint64_t new_account_form_id();

// The request an account operation makes of the pane. Open and Edit both open the account; Test
// and Remove make none (the root carries them out itself). An Add of a kind the form does not know
// is refused with "unknown account kind".
std::expected<std::optional<AccountsRequest>, std::string> accounts_request_for(
    const actions::AccountOperation& operation);

}  // namespace settings::panes
