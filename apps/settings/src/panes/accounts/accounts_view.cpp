/*
 * Builds the widget tree for the external-accounts settings page from state the AccountsPane
 * holds. build_view hands the pane and its controls to a short-lived AccountsPageBuilder. Its
 * page() stacks a header, then the add/edit form card while the form is open, then the
 * credential-replacement card while a reauth id is set, then one card per account kind. Every
 * button writes a press key through DocumentControls. Where an operation is given, the button also
 * carries a catalogue binding on a section or account resource. Building the form card clears the
 * form's opening flag, so only the first build after opening moves focus into it.
 */
#include "panes/accounts/accounts_view.h"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "catalogues/account_bindings.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/form.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/spacer.h"
#include "orvo_ui/widgets/text.h"
#include "orvo_ui/widgets/text_input.h"
#include "panes/accounts/accounts_pane.h"
#include "panes/accounts_request.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::accounts {

namespace store = settings::accounts;
namespace ws = settings::widget_support;
using ::accounts::status::AccountSyncHealth;
using ::accounts::status::AccountSyncStatus;
using orvo_actions::OperationClass;
using orvo_ui::Button;
using orvo_ui::Column;
using orvo_ui::Row;
using orvo_ui::Spacer;
using orvo_ui::Text;
using orvo_ui::TextInput;
using ws::WidgetBox;
namespace input_kind = orvo_ui::text_input_kind;

namespace {

constexpr std::string_view kSectionId = "external_accounts";
constexpr std::string_view kSectionTitle = "External Accounts";
constexpr std::string_view kIntro =
    "Connect email, calendars and files once, then use them in compatible apps. Account details and credentials "
    "stay on this device; they are never shared with a workspace or collaborators.";
constexpr std::string_view kLocalKeyCaption =
    "The desktop Secret Service is unavailable, so this session uses an owner-only local vault key. Install or "
    "unlock a Secret Service for stronger key custody.";
constexpr std::string_view kSampleCaption =
    "You have no accounts yet. The entries below are examples of what you can add — use “Add” to create a real one.";
constexpr std::string_view kEmptyCaption = "You have no accounts yet. Use “Add” to connect your first account.";
constexpr std::string_view kFormCaption =
    "Required fields, the secure endpoint, and the credential are checked with a bounded protocol sign-in before "
    "anything is saved. Credentials and drafts stay device-local; they never enter collaboration state or account "
    "metadata.";
constexpr std::string_view kReauthCaption =
    "This replaces an existing password or app password in the OS account vault. OAuth authorization remains with "
    "the owning application.";
// The {} is filled with the account row's title at run time through fmt::runtime, so the format
// string is not checked at compile time.
constexpr std::string_view kRemovalCaption =
    "{} will be removed from this device. Locally cached copies may be removed by its apps; data on the provider is "
    "not deleted. The encrypted credential and local sync-health record are removed.";

// Lowers only the bytes A–Z and leaves every other byte unchanged, so UTF-8 multi-byte sequences
// pass through intact. For example, a kind label "Email" becomes "email" in "No email accounts
// yet."
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Clamps a system clock set before the epoch to 0, so sync_age never sees a negative now.
std::int64_t now_unix() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

// Wraps a sized, wrapping Text into a WidgetBox, so it can go into vectors of boxed parts.
WidgetBox text(std::string content, float size) {
  return std::make_unique<Text>(Text(std::move(content)).with_size(size).with_wrap(true));
}

// The trailing flexible spacer takes the leftover width, so both buttons stay at the leading edge,
// 8 apart.
WidgetBox button_row(WidgetBox first, WidgetBox second) {
  Row row = Row().with_gap(8);
  row.push(std::move(first));
  row.push(std::move(second));
  row.push(Spacer::flexible());
  return std::make_unique<Row>(std::move(row));
}

std::string_view identity_placeholder(AccountKind kind) {
  return kind == AccountKind::Email ? "you@example.com" : "Username or email";
}

std::string_view server_placeholder(AccountKind kind) {
  switch (kind) {
    case AccountKind::Email: return "Detected from your email address";
    case AccountKind::CalDav: return "https://calendar.example.com/dav";
    case AccountKind::WebDav: return "https://files.example.com/remote.php/dav";
    case AccountKind::Nextcloud: return "https://cloud.example.com";
  }
  // Reached only for an AccountKind value outside the four listed cases; the field then shows no
  // placeholder.
  return "";
}

// Each field belongs to one opening of its form (`form`): one opened again in its place, for
// another account, takes over no caret, selection or focus.
WidgetBox text_field(std::uint64_t form, orvo_ui::PublishedCell<std::string> cell, std::string_view id,
                     std::string_view label, std::string_view placeholder, std::uint8_t kind) {
  return std::make_unique<TextInput>(TextInput::from_state(std::move(cell))
                                         .with_id(id)
                                         .with_label(label)
                                         .with_placeholder(placeholder)
                                         .with_kind(kind)
                                         .for_form(form));
}

WidgetBox secret_field(std::uint64_t form, std::shared_ptr<orvo_secret::SecretBuffer> buffer, std::string_view id,
                       std::string_view label, std::string_view placeholder) {
  return std::make_unique<TextInput>(TextInput::from_secret(std::move(buffer))
                                         .with_id(id)
                                         .with_label(label)
                                         .with_placeholder(placeholder)
                                         .with_kind(input_kind::kPassword)
                                         .for_form(form));
}

// Returns empty when there is no message, so callers add no caption. While the operation is still
// running, the message is shown as it stands, as progress. Otherwise the failure sentence is put
// directly before it with no separator added here.
std::string message_caption(const std::optional<std::string>& message, bool checking, std::string_view failure) {
  if (!message) return {};
  if (checking) return *message;
  return fmt::format("{}{}", failure, *message);
}

}  // namespace

// Picks the badge in strict precedence: sample mode, then disabled, then a local check result,
// then reported health. The check result (checked) wins only when nothing has been reported or the
// report says Never. For example, checked=false with no status gives "Check failed" in the warning
// color, while checked unset with no status gives "Not checked yet".
StatusBadge status_badge(bool sample_mode, bool enabled, const AccountSyncStatus* status, const orvo_ui::Theme& theme,
                         std::optional<bool> checked) {
  const orvo_ui::Color neutral = theme.secondary_text;
  if (sample_mode) return {"Example", neutral};
  if (!enabled) return {"Disabled", neutral};
  if (checked && (!status || status->health == AccountSyncHealth::Never)) {
    return *checked ? StatusBadge{"Checked", theme.success} : StatusBadge{"Check failed", theme.warning};
  }
  if (!status) return {"Not checked yet", neutral};
  switch (status->health) {
    case AccountSyncHealth::Never: return {"Not checked yet", neutral};
    case AccountSyncHealth::Syncing: return {"Syncing", theme.accent};
    case AccountSyncHealth::Healthy: return {"Up to date", theme.success};
    case AccountSyncHealth::Offline: return {"Offline", theme.warning};
    case AccountSyncHealth::NeedsAuthentication: return {"Sign in again", theme.warning};
    case AccountSyncHealth::Error: return {"Needs attention", theme.danger};
  }
  // Fallback for a health value outside the enumerated cases.
  return {"Not checked yet", neutral};
}

// Negative elapsed times, from a last success in the future, clamp to 0 and read "just now".
// Integer division rounds down, so 7,199 s gives "1 h ago" and 90,000 s gives "1 d ago".
std::string sync_age(std::int64_t now, std::optional<std::int64_t> last_success) {
  if (!last_success) return "never completed";
  const std::int64_t elapsed = std::max<std::int64_t>(0, now - *last_success);
  if (elapsed < 60) return "just now";
  if (elapsed < 3'600) return fmt::format("{} min ago", elapsed / 60);
  if (elapsed < 86'400) return fmt::format("{} h ago", elapsed / 3'600);
  return fmt::format("{} d ago", elapsed / 86'400);
}

// A null status means no report at all, which is distinct from a report whose last_success is
// empty ("never completed"). The report's optional message follows the age after a middle dot.
std::string sync_line(std::int64_t now, const AccountSyncStatus* status) {
  if (!status) return "No application has reported a sync for this account.";
  const std::string age = sync_age(now, status->last_success_unix);
  if (status->message) return fmt::format("Last successful sync: {} · {}", age, *status->message);
  return fmt::format("Last successful sync: {}", age);
}

namespace {

// A button that writes `press_key`; when the operation has an action, the button carries it too.
Button account_action_button(DocumentControls& controls, std::string_view press_key, std::string label,
                             std::string resource_id, std::string resource_title, std::string action_name,
                             OperationClass cls, const std::optional<actions::AccountOperation>& operation,
                             bool destructive) {
  // The press key is used both as the control's key and as its id. When there is no operation, or
  // the catalogue yields no binding, the button only writes its key.
  Button button = controls.press_button(std::string(press_key), label, press_key);
  if (!operation) return button;
  auto binding = catalogues::external_account_binding(std::move(resource_id), std::move(resource_title),
                                                   std::move(action_name), std::move(label), cls, *operation,
                                                   destructive);
  if (binding) button = std::move(button).on_action(std::move(*binding));
  return button;
}

// Boxes a finished Button, so it can sit in a row or a vector of WidgetBox parts.
WidgetBox boxed(Button button) { return std::make_unique<Button>(std::move(button)); }

// Gives "settings.section:external_accounts", the resource that the form buttons and every Add
// button bind to.
std::string section_resource() { return fmt::format("settings.section:{}", kSectionId); }

}  // namespace

// The view is built by the pane, which owns every cell it shows.
class AccountsPageBuilder {
 public:
  // Holds references only, so the builder must not outlive the pane or its controls; build_view
  // uses it as a temporary.
  AccountsPageBuilder(AccountsPane& pane, DocumentControls& controls) : pane_(pane), controls_(controls) {}

  // The card order is fixed: header, open form, reauth card, then kind cards in
  // store::kAccountKinds order, each kind always present even when empty.
  WidgetBox page() {
    std::vector<WidgetBox> parts;
    parts.push_back(header());
    if (pane_.form().is_open()) parts.push_back(form_card());
    if (pane_.reauth_id()) parts.push_back(reauth_card());
    for (const AccountKind kind : store::kAccountKinds) parts.push_back(kind_card(kind));
    return ws::page_stack(std::move(parts));
  }

 private:
  // Captions are added in this order: reading-vault notice, vault message, local-key warning, then
  // either the sample notice or the empty notice. The empty notice appears only outside sample
  // mode.
  WidgetBox header() {
    std::vector<WidgetBox> lines;
    lines.push_back(text(std::string(kIntro), 12));
    if (pane_.reading_vault()) lines.push_back(ws::caption_text(std::string(sentence::kReadingSavedPasswords)));
    if (pane_.vault_message()) lines.push_back(ws::caption_text(*pane_.vault_message()));
    if (pane_.vault_uses_local_key()) lines.push_back(ws::caption_text(kLocalKeyCaption));
    if (pane_.sample_mode()) {
      lines.push_back(ws::caption_text(kSampleCaption));
    } else if (pane_.shown_rows().empty()) {
      lines.push_back(ws::caption_text(kEmptyCaption));
    }
    // A failed removal has no form to show its sentence in, unless its question, answered, says it.
    const auto& answer = pane_.removal_answer();
    // Compares two optionals. The form's message is left out when the removal answer already
    // carries the same failure, so the header does not repeat what the removal question says.
    const bool answered = answer && answer->failure == pane_.form().message;
    if (!pane_.form().is_open() && pane_.form().message && !answered) {
      auto caption = ws::caption_text(*pane_.form().message);
      lines.push_back(std::move(caption));
    }
    return std::make_unique<Column>(ws::stack_column(std::move(lines), ws::kTextBlockGap));
  }

  // Requires form.kind to be set, since it is dereferenced. Email forms show an address plus a
  // login name; the other kinds show a username plus a server URL.
  WidgetBox form_card() {
    AccountForm& form = pane_.form();
    const AccountKind kind = *form.kind;
    const bool email = kind == AccountKind::Email;
    std::vector<WidgetBox> rows;
    rows.push_back(ws::setting_row("Display name", text_field(form.id, form.display_name, "accounts.form.name",
                                                              "Display name", "Display name", input_kind::kName)));
    if (email) {
      rows.push_back(ws::setting_row("Email address", text_field(form.id, form.identity, "accounts.form.identity",
                                                                 "Email address", identity_placeholder(kind),
                                                                 input_kind::kEmail)));
    } else {
      rows.push_back(ws::setting_row("Username", text_field(form.id, form.login_name, "accounts.form.identity",
                                                            "Username", identity_placeholder(kind),
                                                            input_kind::kUsername)));
      rows.push_back(ws::setting_row("Server", text_field(form.id, form.server_url, "accounts.form.server",
                                                          "Server URL", server_placeholder(kind), input_kind::kUrl)));
    }
    // For email, the login name gets its own id, "accounts.form.username". For the other kinds,
    // the same login_name cell sits under the id "accounts.form.identity".
    if (email) {
      rows.push_back(ws::setting_row("Login name",
                                     text_field(form.id, form.login_name, "accounts.form.username", "Login name",
                                                "Username (defaults to your address)", input_kind::kUsername)));
    }
    rows.push_back(ws::setting_row("Password or app password",
                                   secret_field(form.id, form.password, "accounts.form.password",
                                                "Password or app password", "Password")));
    // form_busy turns the message into plain progress text instead of a failure sentence.
    const std::string message = message_caption(form.message, pane_.form_busy(), sentence::kCouldNotSave);
    if (!message.empty()) rows.push_back(ws::caption_text(message));
    rows.push_back(ws::caption_text(kFormCaption));
    // Closed, the form gives the focus back to what opened it: the account's Edit, or its kind's
    // Add account, never another card's control.
    const std::string opener = form.editing_id ? key::edit(*form.editing_id) : key::add(kind);
    rows.push_back(button_row(boxed(form_button(key::kFormSave, "Save account", "save-form", OperationClass::Effect,
                                                actions::AccountOperation::SubmitForm{})
                                        .hands_focus_to(opener)),
                              boxed(form_button(key::kFormCancel, "Cancel", "cancel-form", OperationClass::Navigation,
                                                actions::AccountOperation::CancelForm{})
                                        .cancels_on_escape()
                                        .hands_focus_to(opener))));
    // The title names the account edited, so that a form opened for another one in its place shows it.
    const auto edited = form.editing_id ? store::find_account_row(pane_.lists(), *form.editing_id) : std::nullopt;
    // A found row gives "Edit Email account: Work". An editing id whose row is no longer listed
    // gives "Edit Email account". No editing id gives "Add Email account".
    const std::string title =
        edited ? fmt::format("Edit {} account: {}", store::label(kind), edited->title)
               : fmt::format("{} {} account", form.editing_id ? "Edit" : "Add", store::label(kind));
    // Opened, the form takes focus in its first field; Escape presses its Cancel.
    return std::make_unique<orvo_ui::Form>(ws::titled_card(title, ws::section_stack(std::move(rows))),
                                           std::exchange(form.opening, false));
  }

  // Requires reauth_id to be set, since it is dereferenced. The account is shown by its id, not
  // its title.
  WidgetBox reauth_card() {
    std::vector<WidgetBox> rows;
    rows.push_back(ws::value_row("Account", *pane_.reauth_id()));
    rows.push_back(ws::setting_row("Credential", secret_field(pane_.reauth_form_id(), pane_.reauth_password(),
                                                              "accounts.reauth.password", "New password or app password",
                                                              "New password or app password")));
    rows.push_back(ws::caption_text(kReauthCaption));
    const std::string message =
        message_caption(pane_.reauth_message(), pane_.replacement_busy(), sentence::kCouldNotUpdateCredential);
    if (!message.empty()) rows.push_back(ws::caption_text(message));
    const std::string opener = key::reauth(*pane_.reauth_id());
    rows.push_back(button_row(
        boxed(form_button(key::kReauthSave, "Update credential", "save-reauthentication", OperationClass::Effect,
                          actions::AccountOperation::SubmitReauthentication{})
                  .hands_focus_to(opener)),
        boxed(form_button(key::kReauthCancel, "Cancel", "cancel-reauthentication", OperationClass::Navigation,
                          actions::AccountOperation::CancelReauthentication{})
                  .cancels_on_escape()
                  .hands_focus_to(opener))));
    // The Form's second argument comes from the pane, in the same position where form_card passes
    // its opening flag.
    return std::make_unique<orvo_ui::Form>(ws::titled_card("Replace saved password", ws::section_stack(std::move(rows))),
                                           pane_.take_replacement_opening());
  }

  // The removal question of the account `id` when it is about that account: it opens under the
  // row's own buttons, where the person pressed Remove (a row below the first screen asks in view),
  // and keeps its place once answered.
  WidgetBox removal_question(std::string_view id) {
    // Renders when this row is the pending removal, or when an answer exists for this id and no
    // removal is pending anywhere.
    const auto& removal = pane_.pending_removal();
    const auto& answer = pane_.removal_answer();
    const bool asking = removal && removal->id == id;
    if (!asking && !(answer && answer->id == id && !removal)) return nullptr;
    // The row is looked up only while asking. If it is not listed, the answer's caption is used
    // when there is one; otherwise nothing is shown.
    const auto row = asking ? store::find_account_row(pane_.lists(), removal->id) : std::nullopt;
    std::string caption;
    if (row) {
      caption = fmt::format(fmt::runtime(kRemovalCaption), row->title);
    } else if (answer) {
      // Answered, the question stays where it was and says what became of the account.
      caption = answer->failure ? *answer->failure
                : answer->done  ? fmt::format(fmt::runtime(sentence::kAccountRemoved), answer->title)
                                : fmt::format(fmt::runtime(sentence::kRemovingAccount), answer->title);
    } else {
      return nullptr;
    }
    // rest marks an answered question. Both its buttons are disabled, so it cannot be confirmed or
    // cancelled a second time.
    const bool rest = !row;
    std::vector<WidgetBox> rows;
    rows.push_back(text("Remove account?", 13));
    rows.push_back(ws::caption_text(caption));
    // The removing step in the danger style; Escape cancels it as Cancel does.
    rows.push_back(button_row(
        std::make_unique<Button>(controls_.press_button(std::string(key::kRemoveConfirm), "Remove from this device",
                                                        key::kRemoveConfirm)
                                     .with_style(orvo_ui::ButtonStyle::Danger)
                                     .enabled(!rest)),
        std::make_unique<Button>(controls_.press_button(std::string(key::kRemoveCancel), "Cancel", key::kRemoveCancel)
                                     .cancels_on_escape()
                                     .enabled(!rest))));
    return std::make_unique<Column>(ws::stack_column(std::move(rows), ws::kTextBlockGap));
  }

  // A form button, bound to its action on the section's resource so it works from outside too.
  Button form_button(std::string_view press_key, std::string label, std::string action_name, OperationClass cls,
                     actions::AccountOperation operation) {
    // Form buttons are never destructive and bind to the section's resource under the section
    // title, not to an account.
    return account_action_button(controls_, press_key, std::move(label), section_resource(), std::string(kSectionTitle),
                                 std::move(action_name), cls, operation, false);
  }

  WidgetBox kind_card(AccountKind kind) {
    const std::string kind_name(panes::to_string(kind));
    // The action name is "add-" plus the kind's id prefix. The Add operation carries the kind's
    // string form.
    auto add = boxed(account_action_button(controls_, key::add(kind), "Add account", section_resource(),
                                     std::string(kSectionTitle), fmt::format("add-{}", store::id_prefix(kind)),
                                     OperationClass::Navigation, actions::AccountOperation{actions::AccountOperation::Add{kind_name}},
                                     false));
    std::vector<store::AccountRow> rows;
    // Copies this kind's rows out of shown_rows, keeping their order.
    for (const auto& row : pane_.shown_rows()) {
      if (row.kind == kind) rows.push_back(row);
    }
    WidgetBox content;
    if (rows.empty()) {
      content = ws::caption_text(fmt::format("No {} accounts yet.", ascii_lower(store::label(kind))));
    } else {
      std::vector<WidgetBox> widgets;
      // now is read once per card, so every row in it measures its age from the same instant.
      const std::int64_t now = now_unix();
      for (const auto& row : rows) widgets.push_back(account_row(row, now));
      content = ws::section_stack(std::move(widgets));
    }
    return ws::titled_card_with_accessory(store::label(kind), std::move(add), std::move(content));
  }

  WidgetBox account_row(const store::AccountRow& row, std::int64_t now) {
    const AccountSyncStatus* status = pane_.sync_statuses().get(row.id);
    const CheckNote* note = pane_.check_note(row.id);
    // The theme is fixed to dark here. A check note, when present, passes its succeeded flag as
    // the badge's local check result.
    const StatusBadge badge = status_badge(pane_.sample_mode(), row.enabled, status, orvo_ui::Theme::dark(),
                                           note ? std::optional(note->succeeded) : std::nullopt);
    Row top;
    top.push(Text(row.title).with_size(13));
    top.push(Spacer::flexible());
    top.push(ws::colored_badge(badge.label, badge.color));

    Column column = Column().with_gap(ws::kTextBlockGap);
    column.push(std::move(top));
    column.push(Text(row.detail).with_size(11).with_wrap(true));
    // Sample rows show only their title, badge and detail, with no sync line, buttons or removal
    // question.
    if (!pane_.sample_mode()) {
      // A row the person removed keeps its place at rest, saying so.
      const auto rest = pane_.row_rest(row.id);
      // A rest entry that is present but empty still shows the sync line, yet its presence alone
      // disables the row's buttons.
      column.push(ws::caption_text(rest && !rest->empty() ? std::string(*rest) : sync_line(now, status)));
      column.push(row_buttons(row, rest.has_value()));
      if (auto question = removal_question(row.id)) column.push(std::move(question));
    }
    return std::make_unique<Column>(std::move(column));
  }

  // Every button is disabled while the row is at rest. The resource is "settings.account:<id>" and
  // the title is the row's title.
  WidgetBox row_buttons(const store::AccountRow& row, bool rest) {
    using Op = actions::AccountOperation;
    const std::string resource = fmt::format("settings.account:{}", row.id);
    Row buttons = Row().with_gap(8);
    buttons.push(account_action_button(controls_, key::edit(row.id), "Edit", resource, row.title, "edit",
                                       OperationClass::Navigation, Op{Op::Edit{row.id}}, false)
                     .enabled(!rest));
    buttons.push(account_action_button(controls_, key::reauth(row.id), "Sign in again", resource, row.title,
                                       "reauthenticate", OperationClass::Navigation, Op{Op::Reauthenticate{row.id}},
                                       false)
                     .enabled(!rest));
    // Email accounts read "Verify sign-in", other kinds "Check server"; both run the same "test"
    // operation.
    buttons.push(account_action_button(controls_, key::test(row.id),
                                       row.kind == AccountKind::Email ? "Verify sign-in" : "Check server", resource,
                                       row.title, "test", OperationClass::Effect, Op{Op::Test{row.id}}, false)
                     .enabled(!rest));
    // Only writes its key: removal asks first, and the account's own "remove" action (reachable
    // from outside) is itself the confirmation.
    buttons.push(account_action_button(controls_, key::remove(row.id), "Remove", resource, row.title, "remove",
                                       OperationClass::Effect, std::nullopt, true)
                     .enabled(!rest));
    // How the account's latest check ended, on the buttons' own line: nothing below moves.
    const CheckNote* note = rest ? nullptr : pane_.check_note(row.id);
    buttons.push(ws::answer_slot(note ? std::string_view(note->answer) : std::string_view()));
    return std::make_unique<Row>(std::move(buttons));
  }

  // References into the pane and its controls; the pane owns every cell the widgets read.
  AccountsPane& pane_;
  DocumentControls& controls_;
};

// Builds a fresh tree on each call from the pane's current state and its controls_.
std::unique_ptr<orvo_ui::Widget> AccountsPane::build_view() {
  return AccountsPageBuilder(*this, controls_).page();
}

}  // namespace settings::panes::accounts
