/*
 * Reads and resets the account form. submitted_values copies the current cell texts and the
 * password out for preparation, and edited compares the four fields with what they held at the
 * opening. The opening functions fill the cells first and only then record opened_with, give the
 * form a fresh id and flag it for a rebuild and for focus; in that order, a freshly opened form
 * reads as unedited.
 */
#include "panes/accounts/account_form.h"

#include <nlohmann/json.hpp>

#include "panes/accounts_request.h"

namespace settings::panes::accounts {

using settings::accounts::AccountKind;

namespace {

// A string value of the account's settings; a key that is missing or holds another type gives "".
std::string config_text(const nlohmann::ordered_json& config, const char* key) {
  // A config that is not an object yields "" for every key.
  if (!config.is_object()) return {};
  const auto found = config.find(key);
  if (found == config.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

}  // namespace

std::optional<AccountFormValues> AccountForm::submitted_values() const {
  if (!kind) return std::nullopt;
  AccountFormValues values;
  values.display_name = display_name.snapshot();
  values.login_name = login_name.snapshot();
  // For kinds other than mail, the identity is taken from the login name cell and the identity
  // cell is ignored.
  values.identity = *kind == AccountKind::Email ? identity.snapshot() : values.login_name;
  values.server_url = server_url.snapshot();
  // Copies the secret out of the buffer; the buffer keeps its text.
  values.password = password->copy();
  return values;
}

namespace {

// The order here matches opened_with: display name, identity, login name, server URL.
std::array<std::string, 4> field_values(const AccountForm& form) {
  return {form.display_name.snapshot(), form.identity.snapshot(), form.login_name.snapshot(),
          form.server_url.snapshot()};
}

}  // namespace

bool AccountForm::edited() const {
  // A closed form is never edited; a typed password counts even when the four text fields are
  // unchanged.
  return is_open() && (field_values(*this) != opened_with || !password->empty());
}

bool AccountForm::take_structure_dirty() {
  // Read-and-clear: each rebuild request reaches one caller once.
  const bool dirty = structure_dirty;
  structure_dirty = false;
  return dirty;
}

void clear_form_fields(AccountForm& form) {
  form.display_name.publish("");
  form.identity.publish("");
  form.login_name.publish("");
  form.server_url.publish("");
  form.password->clear();
}

void open_add_form(AccountForm& form, AccountKind kind) {
  form.kind = kind;
  form.id = panes::new_account_form_id();
  // opened_by 0 marks an opening by the person in the window; take_request sets the caller's id
  // afterwards.
  form.opened_by = 0;
  form.editing_id.reset();
  form.message.reset();
  clear_form_fields(form);
  // Taken after clearing, so opened_with holds four empty strings.
  form.opened_with = field_values(form);
  form.structure_dirty = true;
  form.opening = true;
}

void open_account_editor(AccountForm& form, const settings::accounts::RootOverride& root_override,
                         const settings::accounts::AccountLists& lists, std::string_view id) {
  const auto row = settings::accounts::find_account_row(lists, id);
  // With no row for the id, the form stays as it was, not even cleared.
  if (!row) return;
  clear_form_fields(form);

  // Only shown here; a damaged store reads as empty, and saving later reads it strictly.
  const auto store = settings::accounts::load_account_store(root_override);
  // An account missing from the store leaves the just-cleared fields empty.
  if (const auto* account = store.get(id)) {
    const auto& config = account->config;
    form.display_name.publish(account->display_name);
    if (row->kind == AccountKind::Email) form.identity.publish(config_text(config, "email"));
    form.login_name.publish(config_text(config, "username"));
    form.server_url.publish(config_text(config, row->kind == AccountKind::WebDav ? "base_url" : "server_url"));
  }

  // The kind comes from the listed row, not from the stored record's type.
  form.kind = row->kind;
  form.id = panes::new_account_form_id();
  form.opened_by = 0;
  form.editing_id = std::string(id);
  form.message.reset();
  form.password->clear();
  // Taken after the fields are filled, so the loaded values do not count as edits.
  form.opened_with = field_values(form);
  form.structure_dirty = true;
  form.opening = true;
}

}  // namespace settings::panes::accounts
