// The Users page, built afresh from the pane's state whenever its structure is dirty. Every control
// writes a flag or a text into the pane's document; the next pass acts on it.
#include <algorithm>

#include <fmt/format.h>

#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/spacer.h"
#include "orvo_ui/widgets/text.h"
#include "orvo_ui/widgets/text_input.h"
#include "panes/users/users_pane.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::users {
namespace {

namespace ws = settings::widget_support;
using orvo_ui::Button;
using orvo_ui::Column;
using orvo_ui::Row;
using orvo_ui::Spacer;
using orvo_ui::Text;
using orvo_ui::TextInput;
using ws::WidgetBox;
namespace input_kind = orvo_ui::text_input_kind;

constexpr std::uint8_t kGoodTone = 0;
constexpr std::uint8_t kQuietTone = 2;

// The title of a removal's question once the row is removed: one word, so it takes no more room.
constexpr std::string_view kRemovedTitle = "Removed";
constexpr std::string_view kPasswordCaption =
    "The password is scrubbed from Settings state before it crosses the authenticated system boundary. New accounts "
    "start as Standard.";
constexpr std::string_view kNoAccounts = "No regular login accounts found on this device.";
constexpr std::string_view kReading = "Reading the login accounts…";
constexpr std::string_view kNoIdentities =
    "No signing identity is available. Identity setup runs in your personal session; it never runs as root.";
constexpr std::string_view kKeyringCaption =
    "Secret Service is preferred. If the desktop keyring is locked, signing pauses and asks the session to unlock it; "
    "Orvo never silently copies that key into an app.";
constexpr std::string_view kFileFallbackCaption =
    "This session is using the compatible private-file fallback for at least one identity. It is isolated from apps "
    "by the signing broker, but is not encrypted at rest. Install and unlock a freedesktop Secret Service to protect "
    "future identities in the desktop keyring.";
constexpr std::string_view kHardwareCaption =
    "Hardware-backed means the installed provider actually sealed this identity. The presence of a TPM alone is "
    "never treated as proof.";
constexpr std::string_view kBoundaryCaption =
    "A login account may have several identities. The active identity is used only by newly launched apps; running "
    "apps keep their existing author. Workspaces may restrict which identity can enter, but cannot read another "
    "identity's key. Apps receive a short-lived signing connection for the selected identity—never the private key "
    "or identity directory.";

class UsersPageBuilder {
 public:
  UsersPageBuilder(const UsersPane& pane, DocumentControls& controls) : pane_(pane), controls_(controls) {}

  WidgetBox page() {
    std::vector<WidgetBox> cards;
    if (pane_.account_service().missing()) cards.push_back(service_missing_card(pane_.account_service()));
    controls_.set_live(!pane_.account_service().missing());
    if (pane_.add_form_visible()) cards.push_back(add_form());
    cards.push_back(accounts_card());
    controls_.set_live(true);
    cards.push_back(identities_card());
    cards.push_back(protection_card());
    cards.push_back(ws::titled_card("Identity boundary", ws::caption_text(kBoundaryCaption)));
    return ws::page_stack(std::move(cards));
  }

 private:
  // `live`: false rests it (a removed row's, or a question's while its removal runs); it keeps the
  // focus of the person who used it.
  WidgetBox button(std::string_view label, std::string_view press_key, bool live = true) {
    Button made = controls_.press_button(std::string(press_key), std::string(label), press_key);
    return std::make_unique<Button>(live ? std::move(made) : std::move(made).enabled(false));
  }

  // The second step of a removal: its Cancel, which Escape also presses, stands where the asking
  // "Remove…" was, so that a second click or key of the press that asked lands on the safe choice;
  // the removing buttons, in the danger style, come after the question's sentence. A removing button
  // that goes while it has the focus (its removal failed) hands it back to "Remove…".
  WidgetBox danger_button(std::string_view label, std::string_view press_key, std::string_view asking_key,
                          bool live) {
    Button made = controls_.press_button(std::string(press_key), std::string(label), press_key)
                      .with_style(orvo_ui::ButtonStyle::Danger)
                      .hands_focus_to(asking_key);
    return std::make_unique<Button>(live ? std::move(made) : std::move(made).enabled(false));
  }
  WidgetBox cancel_button(std::string_view press_key, bool live) {
    Button made = controls_.press_button(std::string(press_key), "Cancel", press_key).cancels_on_escape();
    return std::make_unique<Button>(live ? std::move(made) : std::move(made).enabled(false));
  }
  // The removing buttons side by side, after the question (or, once removed, what became of the row).
  WidgetBox question(std::string_view title, std::string_view sentence, std::vector<WidgetBox> buttons) {
    if (buttons.size() == 1) return ws::described_setting_row(title, sentence, std::move(buttons.front()));
    Row row = Row().with_gap(8);
    for (auto& widget : buttons) row.push(std::move(widget));
    return ws::described_setting_row(title, sentence, std::make_unique<Row>(std::move(row)));
  }

  WidgetBox text_field(std::string_view field_key, std::string_view placeholder, std::uint8_t kind) {
    return std::make_unique<TextInput>(
        controls_.text_input(field_key).with_id(field_key).with_placeholder(placeholder).with_kind(kind));
  }

  WidgetBox add_form() {
    std::vector<WidgetBox> rows;
    rows.push_back(ws::setting_row("Full name", text_field(key::kFullName, "Full name", input_kind::kName)));
    rows.push_back(ws::setting_row("User name", text_field(key::kUsername, "login-name", input_kind::kUsername)));
    rows.push_back(ws::setting_row(
        "Password", std::make_unique<TextInput>(TextInput::from_secret(pane_.password())
                                                    .with_id("users.form.password")
                                                    .with_placeholder("At least 10 characters")
                                                    .with_kind(input_kind::kPassword))));
    rows.push_back(ws::caption_text(kPasswordCaption));
    Row buttons = Row().with_gap(8);
    buttons.push(std::make_unique<Button>(
        controls_.press_button("settings.users.save", "Create", key::kFormSave)));
    buttons.push(std::make_unique<Button>(
        controls_.press_button("settings.users.cancel", "Cancel", key::kFormCancel)));
    buttons.push(Spacer::flexible());
    rows.push_back(std::make_unique<Row>(std::move(buttons)));
    if (answers_at(OutcomePlace::form())) rows.push_back(answer());
    return ws::titled_card("Add login account", ws::section_stack(std::move(rows)));
  }

  WidgetBox accounts_card() {
    std::vector<WidgetBox> rows;
    if (answers_without_control(OutcomePlace::Kind::Form) || answers_without_control(OutcomePlace::Kind::Account)) {
      rows.push_back(answer());
    }
    if (!pane_.loaded()) {
      rows.push_back(ws::caption_text(kReading));
    } else if (pane_.shown_users().empty()) {
      rows.push_back(ws::caption_text(kNoAccounts));
    } else {
      for (const auto& shown : pane_.shown_users()) rows.push_back(account_row(*shown.row, shown.rested));
    }
    return ws::titled_card_with_accessory("Login accounts", button("Add user", key::kAdd),
                                          ws::section_stack(std::move(rows)));
  }

  // A row's buttons, in lines: an account's four would not fit beside each other in a narrow window.
  using ButtonLines = std::vector<std::vector<WidgetBox>>;

  // `question`: a removal's question under the buttons (none: no question); `answer`: what the row's
  // last change said, under them.
  WidgetBox row_with(std::string title, std::string subtitle, std::string_view badge, std::uint8_t tone,
                     ButtonLines lines, WidgetBox question, WidgetBox answer) {
    Row top;
    top.push(Text(std::move(title)).with_size(13));
    top.push(Spacer::flexible());
    top.push(ws::tone_badge(badge, tone));
    Column column = Column().with_gap(ws::kTextBlockGap);
    column.push(std::move(top));
    column.push(Text(std::move(subtitle)).with_size(11).with_wrap(true));
    for (auto& buttons : lines) {
      if (buttons.empty()) continue;
      Row row = Row().with_gap(8);
      for (auto& widget : buttons) row.push(std::move(widget));
      row.push(Spacer::flexible());
      column.push(std::move(row));
    }
    if (question) column.push(std::move(question));
    if (answer) column.push(std::move(answer));
    return std::make_unique<Column>(std::move(column));
  }

  // `rested`: what became of an account the person removed here; its row keeps its place, rested.
  WidgetBox account_row(const catalogues::queries::LocalUser& user,
                        const RestedRow<catalogues::queries::LocalUser>* rested) {
    std::string subtitle = fmt::format("{} · UID {}", user.username, user.uid);
    if (user.signed_in) subtitle += " · signed in";
    if (rested) subtitle = rested->said;
    ButtonLines lines;
    WidgetBox asked;
    if (!user.signed_in) {
      const bool removing = pane_.removing_account() == user.username;
      const bool asking = removing || pane_.pending_account_removal() == user.username;
      const bool live = !rested && !removing;
      std::vector<WidgetBox> changes;
      changes.push_back(button(user.administrator ? "Make standard" : "Make administrator", key::role(user.username),
                               live));
      changes.push_back(button(user.automatic_login ? "Disable automatic login" : "Enable automatic login",
                               key::autologin(user.username), live));
      changes.push_back(asking && !rested ? cancel_button(key::cancel_remove(user.username), live)
                                          : button("Remove…", key::remove(user.username), live));
      lines.push_back(std::move(changes));
      if (asking || (rested && rested->asked)) {
        const std::string remove_key = key::remove(user.username);
        std::vector<WidgetBox> removal;
        removal.push_back(danger_button("Remove, keep files", key::confirm_remove_keep(user.username), remove_key, live));
        removal.push_back(danger_button("Remove account and files", key::confirm_remove(user.username), remove_key, live));
        // Once removed, the question's lines stay as they were but for its title, so that nothing
        // below moves; the subtitle says what became of the account.
        asked = question(rested ? std::string(kRemovedTitle) : fmt::format("Remove {}?", user.username),
                         "\"Remove, keep files\" leaves its home folder on this device; \"Remove account and files\" "
                         "deletes that too. This cannot be undone.",
                         std::move(removal));
      }
    }
    const std::string_view badge = rested ? "Removed" : user.administrator ? "Administrator" : "Standard";
    return row_with(user.full_name, std::move(subtitle), badge, !rested && user.administrator ? kGoodTone : kQuietTone,
                    std::move(lines), std::move(asked),
                    answers_at(OutcomePlace::account(user.username)) ? answer() : nullptr);
  }

  WidgetBox identities_card() {
    std::vector<WidgetBox> rows;
    if (answers_without_control(OutcomePlace::Kind::Identity)) rows.push_back(answer());
    if (pane_.shown_identities().empty()) {
      rows.push_back(ws::caption_text(kNoIdentities));
    } else {
      for (const auto& shown : pane_.shown_identities()) rows.push_back(identity_row(*shown.row, shown.rested));
    }
    return ws::titled_card("Your Orvo identities", ws::section_stack(std::move(rows)));
  }

  // `rested`: what became of an identity the person removed here; its row keeps its place, rested.
  WidgetBox identity_row(const LocalIdentity& identity, const RestedRow<LocalIdentity>* rested) {
    const std::string title = identity_title(identity);
    std::string subtitle = fmt::format("{} · key {}… · {}-of-{} · {}", identity.id, key_fingerprint(identity),
                                       identity.threshold_or_one(), identity.signers_or_one(),
                                       protection_text(identity.protection()));
    if (rested) subtitle = rested->said;
    const bool removing = pane_.removing_identity() == identity.id;
    const bool asking = !identity.active && (removing || pane_.pending_identity_removal() == identity.id);
    const bool live = !rested && !removing;
    ButtonLines lines;
    lines.emplace_back();
    std::vector<WidgetBox>& buttons = lines.back();
    WidgetBox asked;
    if (!identity.active) {
      buttons.push_back(button("Use", key::identity_activate(identity.id), live));
      buttons.push_back(asking && !rested ? cancel_button(key::identity_cancel_remove(identity.id), live)
                                          : button("Remove…", key::identity_remove(identity.id), live));
    }
    if (identity.protection() == SigningProtection::NeedsMigration) {
      buttons.push_back(button("Protect now", key::identity_protect(identity.id), live));
    }
    if (!identity.active && (asking || (rested && rested->asked))) {
      std::vector<WidgetBox> removal;
      removal.push_back(danger_button("Remove identity", key::identity_confirm_remove(identity.id),
                                      key::identity_remove(identity.id), live));
      asked = question(rested ? kRemovedTitle : "Remove this identity?",
                       fmt::format("The private signing seed of {} is deleted from this device, and apps can no longer "
                                   "sign as it. This cannot be undone.",
                                   title),
                       std::move(removal));
    }
    const std::string_view badge = rested ? "Removed" : identity.active ? "Active" : "Available";
    return row_with(title, std::move(subtitle), badge, !rested && identity.active ? kGoodTone : kQuietTone,
                    std::move(lines), std::move(asked),
                    answers_at(OutcomePlace::identity(identity.id)) ? answer() : nullptr);
  }

  WidgetBox protection_card() {
    const auto any = [&](SigningProtection protection) {
      return std::any_of(pane_.identities().begin(), pane_.identities().end(),
                         [&](const LocalIdentity& identity) { return identity.protection() == protection; });
    };
    std::vector<WidgetBox> captions;
    captions.push_back(ws::caption_text(kKeyringCaption));
    if (any(SigningProtection::PrivateFile)) captions.push_back(ws::caption_text(kFileFallbackCaption));
    if (any(SigningProtection::HardwareBacked)) captions.push_back(ws::caption_text(kHardwareCaption));
    return ws::titled_card("Signing protection", ws::section_stack(std::move(captions)));
  }

  // What a change said, when it was asked for at `place`: under the control that asked.
  bool answers_at(const OutcomePlace& place) const { return pane_.error() && pane_.error_place() == place; }
  WidgetBox answer() const { return ws::caption_text(*pane_.error()); }
  // A change whose control is no longer shown (the form closed, the row gone) is said at the top of
  // the card that held it, under its header's button.
  bool answers_without_control(OutcomePlace::Kind kind) const {
    if (!pane_.error() || pane_.error_place().kind != kind) return false;
    const std::string& name = pane_.error_place().name;
    switch (kind) {
      case OutcomePlace::Kind::Form: return !pane_.add_form_visible();
      case OutcomePlace::Kind::Account: {
        const auto shown = pane_.shown_users();
        return std::none_of(shown.begin(), shown.end(), [&](const auto& user) { return user.row->username == name; });
      }
      case OutcomePlace::Kind::Identity: {
        const auto shown = pane_.shown_identities();
        return std::none_of(shown.begin(), shown.end(), [&](const auto& identity) { return identity.row->id == name; });
      }
    }
    return false;
  }

  const UsersPane& pane_;
  DocumentControls& controls_;
};

}  // namespace

std::unique_ptr<orvo_ui::Widget> UsersPane::build_view() { return UsersPageBuilder(*this, controls_).page(); }

}  // namespace settings::panes::users
