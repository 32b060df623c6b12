/*
 * Builds a one-action resource for a single external-account button and binds it. The operation
 * spec is made first and marked destructive when asked. It is then placed alone on a fresh account
 * resource, and the unit binding finds it there by id.
 */
#include "catalogues/account_bindings.h"

#include "actions/control_bindings.h"
#include "actions/operation_actions.h"

namespace settings::catalogues {

std::optional<orvo_actions::ActionBinding<orvo_actions::Unit>> external_account_binding(
    std::string resource_id, std::string resource_title, std::string action_id, std::string action_title,
    orvo_actions::OperationClass cls, const actions::AccountOperation& operation, bool destructive) {
  auto spec = actions::operation_spec(action_id, std::move(action_title), operation, cls);
  // When the operation spec cannot be built there is nothing to bind, so no binding is returned.
  if (!spec) return std::nullopt;
  if (destructive) spec = std::move(*spec).destructive();
  const auto resource = orvo_actions::Resource::make(std::move(resource_id), std::string(kAccountResourceKind),
                                                     std::move(resource_title))
                            .with_action(std::move(*spec));
  // `action_id` was passed above as a copy, not moved, because the binding looks the action up by
  // that same id here.
  return actions::unit_binding(resource, action_id);
}

}  // namespace settings::catalogues
