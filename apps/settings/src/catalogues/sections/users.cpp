/*
 * Builds the Users section with one child resource per local account, examining up to
 * kMaxLiveChildren accounts and skipping the signed-in one. Each child is named from its username
 * and holds up to four actions: toggle administrator, toggle automatic login, and the two
 * removals, which are both marked destructive. Every action is a fixed Effect spec with the
 * operation contract over "device-local", "users" and "live-account". An action that fails to
 * build is left off the child.
 */
#include <optional>
#include <string>

#include "actions/contracts.h"
#include "actions/operation_encoding.h"
#include "actions/system_operations.h"
#include "catalogues/live_children.h"
#include "catalogues/queries/list_queries.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"
#include "orvo_actions/action_constructors.h"

namespace settings::catalogues {
namespace {

// The child id is this prefix plus the username, so user "guest" becomes "settings.user:guest".
constexpr std::string_view kUserPrefix = "settings.user:";
constexpr std::string_view kUserKind = "settings.user";

// Backed by bool so that call sites read Destructive::Yes instead of a bare true.
enum class Destructive : bool { No = false, Yes = true };

std::optional<orvo_actions::ActionSpec> user_action(std::string name, std::string title,
                                                    const actions::UserOperation& operation, Destructive destructive) {
  auto spec = orvo_actions::fixed_action_spec(std::move(name), std::move(title), orvo_actions::OperationClass::Effect,
                                              std::string(actions::UserOperation::kKind), operation);
  if (!spec) return std::nullopt;
  auto attached = std::move(*spec).with_contract(actions::operation_contract({"device-local", "users", "live-account"}));
  if (!attached) return std::nullopt;
  if (destructive == Destructive::Yes) return std::move(*attached).destructive();
  return attached;
}

orvo_actions::Resource user_resource(const queries::LocalUser& user) {
  auto child =
      orvo_actions::Resource::make(std::string(kUserPrefix) + user.username, std::string(kUserKind), user.full_name);
  // Each toggle carries the negation of the current flag, and its title names the result: an
  // administrator sees "Make standard user", and the operation sets administrator to false.
  const std::optional<orvo_actions::ActionSpec> actions[] = {
      user_action("set-admin", user.administrator ? "Make standard user" : "Make administrator",
                  actions::UserOperation::SetAdmin{user.username, !user.administrator}, Destructive::No),
      user_action("set-autologin", user.automatic_login ? "Disable automatic login" : "Enable automatic login",
                  actions::UserOperation::SetAutologin{user.username, !user.automatic_login}, Destructive::No),
      // Removing an account cannot be undone, with or without its files: both are marked, as
      // removing a printer or forgetting a device is.
      user_action("remove-keep-files", "Remove account, keep files", actions::UserOperation::Remove{user.username, false},
                  Destructive::Yes),
      user_action("remove-files", "Remove account and files", actions::UserOperation::Remove{user.username, true},
                  Destructive::Yes),
  };
  for (const auto& action : actions) {
    if (action) child.actions.push_back(*action);
  }
  return child;
}

}  // namespace

orvo_actions::Resource users_resource(const SectionInputs& inputs) {
  auto resource = section_shell(sections::SettingsSection::Users);
  const auto users = inputs.queries.lists.local_users();
  std::size_t seen = 0;
  for (const auto& user : users) {
    // The count includes skipped signed-in accounts, so the limit caps the accounts examined; when
    // the signed-in account is among them, at most kMaxLiveChildren minus one children are added.
    if (seen++ == kMaxLiveChildren) break;
    // The account this program runs for is not offered: it cannot demote or remove itself here.
    if (user.signed_in) continue;
    resource.children.push_back(user_resource(user));
  }
  return resource;
}

}  // namespace settings::catalogues
