/*
 * Builds a test resource named "settings.section:mouse_keyboard" with four actions: a boolean, a
 * number limited to 0..1, a two-choice text and one with no parameters. Each action comes from
 * sample_operation, which forwards its arguments as JSON text under one shared operation name.
 */
#pragma once
// A resource with one action per kind of control value, for binding controls in tests.
#include <nlohmann/json.hpp>

#include "orvo_actions/action_constructors.h"
#include "orvo_actions/resource.h"

namespace orvo_ui::testing {

inline orvo_actions::ActionSpec sample_operation(std::string name, std::vector<orvo_actions::ActionParam> params) {
  using namespace orvo_actions;
  // Every action shares the title "Title", an empty description and the operation
  // "settings.input-operation"; only the name and parameters differ.
  return typed_operation_spec(std::move(name), "Title", "", orvo_actions::OperationClass::Effect, "settings.input-operation",
                              std::move(params), [](const ActionArgs& args) {
                                // The encoder passes the arguments on as their JSON text, which is
                                // what the emitter test compares against args_json, e.g.
                                // {"value":0.01}.
                                return EncodedAction{"settings.input-operation", args.to_json_text()};
                              });
}

inline orvo_actions::Resource sample_resource() {
  using namespace orvo_actions;
  // The key-repeat bounds 0.0 and 1.0 set here are what make the emitter test's 7.0 refused while
  // 0.00 to 0.64 are accepted.
  return Resource::make("settings.section:mouse_keyboard", "settings.section", "Mouse & Keyboard")
      .with_action(sample_operation("tap-to-click", {ActionParam::boolean("value", "Enabled")}))
      .with_action(sample_operation("key-repeat", {ActionParam::number("value", "Value").with_schema(
                                                      nlohmann::ordered_json::parse(R"({"minimum":0.0,"maximum":1.0})"))}))
      .with_action(sample_operation("acceleration-profile",
                                    {ActionParam::text("choice", "Choice").with_choices({"Adaptive", "Flat"})}))
      .with_action(sample_operation("reset", {}));
}

}  // namespace orvo_ui::testing
