/*
 * Binds a display output's controls by building a one-action output resource for the connector and
 * looking the action up by name. Switches go through the output switch specs and choices through
 * the output choice specs. Each function returns none as soon as the name is unknown or the spec
 * cannot be built.
 */
#include "catalogues/display_bindings.h"

#include "actions/control_bindings.h"
#include "catalogues/action_builders.h"
#include "catalogues/display_output_actions.h"

namespace settings::catalogues {
namespace {

// A dropdown shows at most this many values.
constexpr std::size_t kOutputChoiceLimit = 128;

}  // namespace

std::optional<orvo_actions::ActionBinding<bool>> display_output_toggle_binding(std::string_view connector,
                                                                               std::string_view action) {
  // The action name selects which output switch is built; a name that matches no switch gives no
  // binding.
  const auto which = output_switch_named(action);
  if (!which) return std::nullopt;
  auto spec = output_switch_spec(std::string(connector), *which);
  if (!spec) return std::nullopt;
  return bind_toggle(display_output_resource(connector, std::move(*spec)), action);
}

std::optional<orvo_actions::ActionBinding<std::string>> display_output_choice_binding(std::string_view connector,
                                                                                      std::string_view action,
                                                                                      std::vector<std::string> values) {
  const auto which = actions::output_choice_named(action);
  // An empty list, or one over 128 values, is refused before anything is built. For example, 129
  // mode labels give no binding.
  if (!which || values.empty() || values.size() > kOutputChoiceLimit) return std::nullopt;
  auto spec = output_choice_spec(std::string(connector), *which, std::move(values));
  if (!spec) return std::nullopt;
  return actions::choice_binding(display_output_resource(connector, std::move(*spec)), action);
}

}  // namespace settings::catalogues
