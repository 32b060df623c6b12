/*
 * Builds the External Accounts section. It has four add-account navigation actions, then four form
 * actions (save and cancel for the account form and for the reauthentication form), then one child
 * per account, capped at kMaxLiveChildren. Each account child carries open, edit, reauthenticate,
 * test and remove actions, all keyed by the account id. Any spec that cannot be built is dropped
 * by add.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "accounts/account.h"
#include "actions/operation_actions.h"
#include "catalogues/account_bindings.h"
#include "catalogues/live_children.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"

namespace settings::catalogues {
namespace {

using orvo_actions::OperationClass;

constexpr std::string_view kAccountsKind = "settings.accounts";

// Skips a spec that operation_spec could not build.
void add(orvo_actions::Resource& resource, std::optional<orvo_actions::ActionSpec> spec) {
  if (spec) resource.actions.push_back(std::move(*spec));
}

// The resource id is kAccountResourcePrefix plus the account id. The title falls back to the id
// when the display name is empty.
orvo_actions::Resource account_resource(const accounts::Account& account) {
  const std::string& id = account.id;
  auto child = orvo_actions::Resource::make(std::string(kAccountResourcePrefix) + id, std::string(kAccountResourceKind),
                                            account.display_name.empty() ? id : account.display_name);
  add(child, actions::operation_spec("open", "Open account", actions::AccountOperation::Open{id}, OperationClass::Navigation));
  add(child, actions::operation_spec("edit", "Edit account details", actions::AccountOperation::Edit{id}, OperationClass::Navigation));
  add(child, actions::operation_spec("reauthenticate", "Sign in again", actions::AccountOperation::Reauthenticate{id},
                            OperationClass::Navigation));
  // An account whose type is "email" gets a reachability check as its title. Every other type gets
  // "Verify sign-in", and both carry the same Test operation.
  add(child, actions::operation_spec("test", account.type_id.as_str() == "email" ? "Check server reachability" : "Verify sign-in",
                            actions::AccountOperation::Test{id}, OperationClass::Effect));
  auto remove = actions::operation_spec("remove", "Remove from this device", actions::AccountOperation::Remove{id}, OperationClass::Effect);
  // Remove is the only account action marked destructive, and it is also the only account action
  // besides test that is classed as an Effect.
  if (remove) add(child, std::move(*remove).destructive());
  return child;
}

}  // namespace

orvo_actions::Resource external_accounts_resource(const SectionInputs& inputs) {
  auto resource = section_shell(sections::SettingsSection::ExternalAccounts, kAccountsKind);
  // The kind forms both the action name and the Add payload. For example, "mail" gives the action
  // "add-mail" carrying Add{"mail"}.
  struct AddForm {
    std::string_view kind;
    std::string_view title;
  };
  constexpr std::array<AddForm, 4> forms{{{"mail", "Add email account"},
                                          {"caldav", "Add calendar account"},
                                          {"webdav", "Add WebDAV account"},
                                          {"nextcloud", "Add Nextcloud account"}}};
  for (const auto& form : forms) {
    add(resource, actions::operation_spec("add-" + std::string(form.kind), std::string(form.title),
                                 actions::AccountOperation::Add{std::string(form.kind)}, OperationClass::Navigation));
  }
  struct FormAction {
    std::string_view name;
    std::string_view title;
    actions::AccountOperation operation;
    OperationClass cls;
  };
  // These are not bound to an account id. The save actions are Effects and the cancels are
  // Navigation.
  const std::array<FormAction, 4> form_actions{{
      {"save-form", "Save account", actions::AccountOperation::SubmitForm{}, OperationClass::Effect},
      {"cancel-form", "Cancel", actions::AccountOperation::CancelForm{}, OperationClass::Navigation},
      {"save-reauthentication", "Update credential", actions::AccountOperation::SubmitReauthentication{}, OperationClass::Effect},
      {"cancel-reauthentication", "Cancel", actions::AccountOperation::CancelReauthentication{}, OperationClass::Navigation},
  }};
  for (const auto& action : form_actions) {
    add(resource, actions::operation_spec(std::string(action.name), std::string(action.title), action.operation, action.cls));
  }
  // Accounts keep their input order, and any past kMaxLiveChildren get no child.
  const std::size_t count = std::min(inputs.accounts.size(), kMaxLiveChildren);
  for (std::size_t i = 0; i < count; ++i) resource.children.push_back(account_resource(inputs.accounts[i]));
  return resource;
}

}  // namespace settings::catalogues
