/*
 * Tests the control bindings that tie UI controls to action specs on a resource. Bindings are
 * found by exact action name, take the first match, and turn a control value into one argument
 * whose key depends on the control kind. A button bound with bind_control_invoke publishes its own
 * orvo.control:<id> resource with one invoke action. Invoking that resource through an ActionHost,
 * or pressing the button and dispatching the queued invocation, runs that button's handler alone.
 * The ButtonPane fixture builds the tree these tests share.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "actions/control_bindings.h"
#include "orvo_actions/action_constructors.h"
#include "orvo_ui/action_host.h"
#include "orvo_ui/widgets/card.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/text.h"

namespace settings::actions {
namespace {

using orvo_actions::ActionParam;
using orvo_actions::EncodedAction;
using orvo_actions::Resource;

// Builds a one-parameter setting spec whose builder ignores its arguments and returns a fixed
// settings.action, so only the name, title and parameter type matter to the bindings.
orvo_actions::ActionSpec setting_spec(std::string name, std::string title, ActionParam param) {
  return orvo_actions::typed_setting_spec(std::move(name), std::move(title), "", {std::move(param)},
                                          [](const orvo_actions::ActionArgs&) {
                                            return EncodedAction{"settings.action", "{}"};
                                          });
}

// Two actions share the name set-level, so the tests can see that the first one (titled First)
// wins; the others each take a single number, text or boolean parameter.
Resource section() {
  return Resource::make("settings.sound", "settings.section", "Sound")
      .with_action(setting_spec("set-level", "First", ActionParam::number("value", "")))
      .with_action(setting_spec("set-level", "Second", ActionParam::number("value", "")))
      .with_action(setting_spec("set-mode", "Mode", ActionParam::text("choice", "")))
      .with_action(setting_spec("set-cap", "Cap", ActionParam::text("percent", "")))
      .with_action(setting_spec("set-enabled", "Enabled", ActionParam::boolean("value", "")));
}

TEST(ControlBindings, BindsTheFirstActionOfTheExactName) {
  const Resource resource = section();
  const auto level = number_binding(resource, "set-level");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->resource, "settings.sound");
  EXPECT_EQ(level->spec.title, "First");
  // Look-up is exact: a change of case or a trailing blank finds nothing.
  EXPECT_FALSE(number_binding(resource, "Set-Level"));
  EXPECT_FALSE(toggle_binding(resource, "set-enabled "));
  EXPECT_FALSE(unit_binding(resource, "set-mode"));  // takes arguments

  // Binding twice gives an equal binding; copies share one converter.
  const auto again = number_binding(resource, "set-level");
  EXPECT_EQ(level->spec, again->spec);
  EXPECT_EQ(level->address(), again->address());
  const auto copy = *level;
  EXPECT_EQ(copy, *level);
}

TEST(ControlBindings, ConvertersWriteOneArgumentPerControlKind) {
  const Resource resource = section();
  // NaN and infinity have no JSON form, so the number converter writes them as null.
  EXPECT_EQ(number_binding(resource, "set-level")->arguments(std::nan("")).to_json_text(), R"({"value":null})");
  EXPECT_EQ(number_binding(resource, "set-level")->arguments(std::numeric_limits<double>::infinity()).to_json_text(),
            R"({"value":null})");
  EXPECT_EQ(toggle_binding(resource, "set-enabled")->arguments(false).to_json_text(), R"({"value":false})");
  // keyed_binding takes the argument key from its caller, here label, instead of the fixed choice
  // key.
  EXPECT_EQ(keyed_binding(resource, "set-mode", "label")->arguments("Auto").to_json_text(), R"({"label":"Auto"})");

  // build_control_invocation pairs the binding's resource and action with the argument JSON; the
  // percent binding passes the text as given, percent sign included.
  auto cap = orvo_actions::build_control_invocation(*percent_binding(resource, "set-cap"), std::string("80%"));
  ASSERT_TRUE(cap);
  EXPECT_EQ(cap->resource_id, "settings.sound");
  EXPECT_EQ(cap->action, "set-cap");
  EXPECT_EQ(cap->args_json, R"({"percent":"80%"})");
  auto mode = orvo_actions::build_control_invocation(*choice_binding(resource, "set-mode"), std::string("Auto"));
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->args_json, R"({"choice":"Auto"})");
  // A spec that refuses the arguments gives its error and no invocation.
  EXPECT_FALSE(orvo_actions::build_control_invocation(*keyed_binding(resource, "set-mode", "other"), std::string("x")));
}

// Builds a standalone resource whose id is orvo.control: plus the control id, with one invoke
// action, together with a binding to that action.
TEST(ControlBindings, AButtonIsPressedThroughItsOwnInvokeResource) {
  const orvo_actions::ControlId id{"open-workspace-privacy"};
  const auto invoke = control_invoke_binding(id, "Open privacy", orvo_actions::OperationClass::Effect);
  EXPECT_EQ(invoke.resource.id, "orvo.control:open-workspace-privacy");
  EXPECT_EQ(invoke.resource.kind, "orvo.control");
  EXPECT_EQ(invoke.resource.title, "Open privacy");
  ASSERT_EQ(invoke.resource.actions.size(), 1u);
  EXPECT_EQ(invoke.binding.resource, invoke.resource.id);
  EXPECT_EQ(invoke.binding.action, "invoke");
  // The invoke payload is the control id as a JSON string, so the operation itself says which
  // control to run.
  auto built = invoke.binding.spec.build_json(std::string_view("{}"));
  ASSERT_TRUE(built);
  EXPECT_EQ(built->kind, "orvo.ui.control.invoke");
  EXPECT_EQ(built->payload, R"("open-workspace-privacy")");

  EXPECT_EQ(invoke.binding.spec.operation_class, orvo_actions::OperationClass::Effect);

  // Building again from the same id gives the same resource id and binding address, so bindings
  // stay stable when rebuilt.
  const auto again = control_invoke_binding(id, "Open privacy", orvo_actions::OperationClass::Effect);
  EXPECT_EQ(again.resource.id, invoke.resource.id);
  EXPECT_EQ(again.binding.address(), invoke.binding.address());
}

// A pane-like tree: a card holding a row of two buttons bound to their own invoke actions, one plain
// button and a text, below a column.
struct ButtonPane : ::testing::Test {
  // Per-handler counters that the tests read to see which handler ran.
  int saved = 0;
  int removed = 0;
  int plain = 0;
  // Non-owning pointer to the remove button; after SetUp the row inside pane owns it.
  orvo_ui::Button* remove = nullptr;
  orvo_ui::Column pane;
  orvo_ui::ActionHost host;

  void SetUp() override {
    auto save_button = std::make_unique<orvo_ui::Button>(bind_control_invoke(
        orvo_ui::Button("provider.save", "Save details"), orvo_actions::OperationClass::Effect, [this] { ++saved; }));
    // No quoting in the resource id; the payload writes the quotes escaped.
    auto remove_button = std::make_unique<orvo_ui::Button>(
        bind_control_invoke(orvo_ui::Button(R"(remove "main" key)", "Remove key"),
                            orvo_actions::OperationClass::Effect, [this] { ++removed; }));
    // Taken before the unique_ptr moves into the row; the object keeps its address, so the pointer
    // stays valid while pane lives.
    remove = remove_button.get();
    auto row = std::make_unique<orvo_ui::Row>();
    row->push(std::move(save_button));
    // This button has a press handler but no invoke binding, so it publishes no resource.
    row->push(orvo_ui::Button("plain", "Plain").on_press([this] { ++plain; }));
    row->push(std::move(remove_button));
    pane.push(orvo_ui::Text("Provider"));
    pane.push(orvo_ui::Card(std::move(row)));
  }

  // Requests the invoke action of the named resource with empty arguments and returns the host's
  // answer.
  orvo_ui::StartAnswer invoke(std::string resource) {
    return host.request(pane, {std::move(resource), "invoke"}, "{}");
  }
};

TEST_F(ButtonPane, InvokingAButtonsResourceRunsExactlyThatButtonsHandler) {
  EXPECT_EQ(invoke("orvo.control:provider.save"), orvo_ui::StartAnswer{orvo_ui::start::Completed{}});
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(removed, 0);
  // The resource id keeps the quotes as written, and only this button's counter changes.
  EXPECT_EQ(invoke(R"(orvo.control:remove "main" key)"), orvo_ui::StartAnswer{orvo_ui::start::Completed{}});
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(plain, 0);

  // A plain button publishes nothing; an unknown control is refused by name.
  EXPECT_EQ(invoke("orvo.control:plain"),
            orvo_ui::StartAnswer{orvo_ui::start::Rejected{"no resource orvo.control:plain"}});
  EXPECT_EQ(plain, 0);

  // The tree declares the invoke kind once, however many buttons handle it.
  EXPECT_EQ(pane.resource_operation_handlers(), std::unordered_set<std::string>{"orvo.ui.control.invoke"});
}

TEST_F(ButtonPane, APressRunsTheHandlerOnceThroughTheInvokeOperation) {
  // An accessibility Activate press only queues a control invocation on the pane.
  ASSERT_TRUE(remove->perform_action(orvo_ui::a11y::Activate{}));
  EXPECT_EQ(removed, 0) << "the handler runs when the operation arrives, not at the press";
  auto invocation = pane.take_control_invocation();
  ASSERT_TRUE(invocation);
  EXPECT_EQ(invocation->resource_id, R"(orvo.control:remove "main" key)");
  EXPECT_EQ(invocation->action, "invoke");
  // Dispatching the taken invocation runs the handler; the second take finds nothing, so one press
  // runs it once.
  host.dispatch(pane, *invocation);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(saved, 0);
  EXPECT_FALSE(pane.take_control_invocation());
}

TEST_F(ButtonPane, AnOperationForAnotherOrADisabledButtonRunsNothing) {
  // Same kind, a payload naming no button, and the right payload under the setting class.
  const std::string payload = orvo_actions::json_string("provider.save");
  const orvo_ui::RequestId id{};
  // A payload that names no button gives NotHandled, not a rejection.
  EXPECT_EQ(pane.start_resource_operation_with_document(id, orvo_ui::OperationClass::Effect, "orvo.ui.control.invoke",
                                                        R"("provider.other")", nullptr),
            orvo_ui::StartAnswer{orvo_ui::start::NotHandled{}});
  // The buttons were bound with the Effect class, so the right payload under the Setting class is
  // also not handled.
  EXPECT_EQ(pane.start_resource_operation_with_document(id, orvo_ui::OperationClass::Setting,
                                                        "orvo.ui.control.invoke", payload, nullptr),
            orvo_ui::StartAnswer{orvo_ui::start::NotHandled{}});
  EXPECT_EQ(saved, 0);

  orvo_ui::Column disabled_pane;
  disabled_pane.push(bind_control_invoke(orvo_ui::Button("provider.save", "Save details").enabled(false),
                                         orvo_actions::OperationClass::Effect, [this] { ++saved; }));
  // For a disabled button, the host rejects the request with a message naming the control, and the
  // handler does not run.
  EXPECT_EQ(host.request(disabled_pane, {"orvo.control:provider.save", "invoke"}, "{}"),
            orvo_ui::StartAnswer{orvo_ui::start::Rejected{"the control provider.save is disabled"}});
  EXPECT_EQ(saved, 0);
}

TEST(ControlBindings, BindingAButtonTwiceKeepsOnlyTheSecondResourceAndHandler) {
  int first = 0;
  int second = 0;
  const auto cls = orvo_actions::OperationClass::Effect;
  orvo_ui::Column pane;
  // The outer binding replaces the inner resource and handler rather than adding a second invoke
  // action.
  pane.push(bind_control_invoke(
      bind_control_invoke(orvo_ui::Button("about.identity-backup.button", "Back up"), cls, [&] { ++first; }), cls,
      [&] { ++second; }));
  // A button bound once serves as the reference for what the double-bound button must publish.
  orvo_ui::Button once = bind_control_invoke(orvo_ui::Button("about.identity-backup.button", "Back up"), cls, [] {});

  const auto published = pane.children_mut().front()->resources();
  ASSERT_EQ(published.size(), 1u);
  const orvo_actions::Resource& twice = published.front();
  const orvo_actions::Resource single = once.resources().at(0);
  EXPECT_EQ(twice.id, single.id);
  EXPECT_EQ(twice.kind, single.kind);
  EXPECT_EQ(twice.title, single.title);
  ASSERT_EQ(twice.actions.size(), 1u);
  EXPECT_EQ(twice.actions[0].name, "invoke");
  EXPECT_EQ(twice.actions[0].input, single.actions[0].input);
  EXPECT_EQ(twice.actions[0].operation_kind, single.actions[0].operation_kind);

  // The button's binding is the one to its published resource, and a press runs the second handler only.
  const auto& bound = dynamic_cast<const orvo_ui::Button&>(*pane.children().front()).emitter();
  ASSERT_TRUE(bound && once.emitter());
  EXPECT_EQ(bound->address(), once.emitter()->address());
  EXPECT_EQ(bound->binding().spec.input, twice.actions[0].input);

  orvo_ui::ActionHost host;
  // Requesting the resource runs only the second handler, leaving first at 0.
  EXPECT_EQ(host.request(pane, {"orvo.control:about.identity-backup.button", "invoke"}, "{}"),
            orvo_ui::StartAnswer{orvo_ui::start::Completed{}});
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace settings::actions
