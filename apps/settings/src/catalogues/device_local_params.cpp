/*
 * Builds the device-local operation actions. Switch, level and choice actions each wrap one
 * parameter from the matching builder, with its fixed description, into an effect-class typed
 * operation spec. The operation contract over the given tags is then attached, and the result is
 * none when attaching it yields none. `append_built` adds to a resource only the actions that were
 * built.
 */
#include "catalogues/device_local_params.h"

#include <nlohmann/json.hpp>

#include "actions/contracts.h"

namespace settings::catalogues {
namespace {

// All three public constructors go through here, so the operation class, the single-parameter list
// and the contract are shared. Only the description, parameter and handler differ.
std::optional<orvo_actions::ActionSpec> device_local_action(std::string name, std::string title,
                                                            std::string_view description, std::string_view kind,
                                                            orvo_actions::ActionParam param,
                                                            orvo_actions::ArgumentHandler handler, actions::Tags tags) {
  std::vector<orvo_actions::ActionParam> params;
  params.push_back(std::move(param));
  auto spec = orvo_actions::typed_operation_spec(std::move(name), std::move(title), std::string(description),
                                                 orvo_actions::OperationClass::Effect, std::string(kind),
                                                 std::move(params), std::move(handler));
  // `with_contract` returns an optional, and its none is passed straight through rather than
  // falling back to the bare spec.
  return std::move(spec).with_contract(actions::operation_contract(std::move(tags)));
}

}  // namespace

orvo_actions::ActionParam switch_param() { return orvo_actions::ActionParam::boolean("value", "Enabled"); }

orvo_actions::ActionParam level_param() {
  // `ordered_json` keeps "minimum" ahead of "maximum" in the serialised schema.
  nlohmann::ordered_json schema = nlohmann::ordered_json::object();
  schema["minimum"] = 0.0;
  schema["maximum"] = 1.0;
  return orvo_actions::ActionParam::number("value", "Value").with_schema(schema);
}

orvo_actions::ActionParam choice_param(std::vector<std::string> choices) {
  return orvo_actions::ActionParam::text("choice", "Choice").with_choices(std::move(choices));
}

std::optional<orvo_actions::ActionSpec> switch_action(std::string name, std::string title, std::string_view kind,
                                                      orvo_actions::ArgumentHandler handler, actions::Tags tags) {
  return device_local_action(std::move(name), std::move(title), kSwitchDescription, kind, switch_param(),
                             std::move(handler), std::move(tags));
}

std::optional<orvo_actions::ActionSpec> level_action(std::string name, std::string title, std::string_view kind,
                                                     orvo_actions::ArgumentHandler handler, actions::Tags tags) {
  return device_local_action(std::move(name), std::move(title), kLevelDescription, kind, level_param(),
                             std::move(handler), std::move(tags));
}

std::optional<orvo_actions::ActionSpec> choice_action(std::string name, std::string title, std::string_view kind,
                                                      std::vector<std::string> choices,
                                                      orvo_actions::ArgumentHandler handler, actions::Tags tags) {
  return device_local_action(std::move(name), std::move(title), kChoiceDescription, kind,
                             choice_param(std::move(choices)), std::move(handler), std::move(tags));
}

void append_built(orvo_actions::Resource& resource, std::optional<orvo_actions::ActionSpec> action) {
  // Nothing records a dropped action; a resource whose actions all failed to build keeps its list
  // unchanged.
  if (action) resource.actions.push_back(std::move(*action));
}

}  // namespace settings::catalogues
