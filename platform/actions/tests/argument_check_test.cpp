// Arguments mean what they say: a member no parameter names is refused for every action, a flip
// with a value sets exactly that value, and free text holds no control characters.
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvo_actions/action_constructors.h"
#include "orvo_actions/action_spec.h"

namespace orvo_actions {
namespace {

// The action passed to flip_action_spec as what a flip builds when no value is given.
const EncodedAction kFlipped{"test.setting", R"({"on":true})"};

// Builder for an explicit value: maps the bool to its payload, which flip uses for `value` true or
// false.
EncodedAction set_to(bool value) { return {"test.setting", value ? R"({"on":true})" : R"({"on":false})"}; }

TEST(ArgumentCheck, AFlipFlipsWithoutAValueSetsExactlyTheValueGivenAndRefusesAnythingElse) {
  const ActionSpec flip = flip_action_spec("dnd", "Turn on Do Not Disturb", kFlipped, set_to);
  // A case expects success when `built` is set, and otherwise the exact refusal message.
  struct Case {
    const char* args;
    std::optional<EncodedAction> built;
    const char* refusal = "";
  };
  // A missing or null value builds kFlipped, and true or false go through set_to. A string "false"
  // or the number 0 is refused, with no coercion. An extra member is refused even beside a valid
  // value, and a misnamed one is refused too; the message lists the accepted names.
  const Case cases[] = {
      {"{}", kFlipped},
      {R"({"value":null})", kFlipped},
      {R"({"value":true})", set_to(true)},
      {R"({"value":false})", set_to(false)},
      {R"({"value":"false"})", std::nullopt, R"(argument `value` must be true or false; got "false")"},
      {R"({"value":0})", std::nullopt, "argument `value` must be true or false; got 0"},
      {R"({"value":false,"force":true})", std::nullopt, "unknown argument `force`; action `dnd` takes `value`"},
      {R"({"enabled":false})", std::nullopt, "unknown argument `enabled`; action `dnd` takes `value`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // This overload takes JSON text, which build_json parses before it checks the members.
    auto built = flip.build_json(std::string_view(c.args));
    if (c.built) {
      ASSERT_TRUE(built) << built.error().message;
      EXPECT_EQ(*built, *c.built);
    } else {
      ASSERT_FALSE(built);
      EXPECT_EQ(built.error().message, c.refusal);
    }
  }
}

TEST(ArgumentCheck, AnActionWithoutParametersRefusesEveryArgument) {
  // An action with no parameters accepts "{}" only. Any member is refused with Reason::Unknown,
  // even a null value or an empty key.
  const ActionSpec fixed = prebuilt_action_spec("restart", "Restart", {"test.operation", "{}"});
  EXPECT_TRUE(fixed.build_json(std::string_view("{}")));
  for (const char* args : {R"({"value":false})", R"({"value":null})", R"({"":1})"}) {
    SCOPED_TRACE(args);
    auto built = fixed.build_json(std::string_view(args));
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().reason, BuildError::Reason::Unknown);
    EXPECT_TRUE(built.error().message.starts_with("action `restart` takes no arguments; got `")) << built.error().message;
  }
}

TEST(ArgumentCheck, FreeTextHoldsNoControlCharacters) {
  // One text parameter "label"; the builder echoes the checked arguments back as the payload.
  const ActionSpec rename = typed_setting_spec("rename", "Rename", "", {ActionParam::text("label", "Name")},
                                               [](const ActionArgs& args) {
                                                 return EncodedAction{"test.setting", args.to_json_text()};
                                               });
  // Bidirectional controls and line or paragraph separators are refused as control characters are;
  // the refusal names the character.
  const std::pair<nlohmann::ordered_json, const char*> refused[] = {
      {std::string("a\0b", 3), "U+0000 control character"},
      {"line\nbreak", "U+000A control character"},
      {"tab\t", "U+0009 control character"},
      {"bell\a", "U+0007 control character"},
      {"del\x7f", "U+007F control character"},
      {"c1\xc2\x85", "U+0085 control character"},
      {"evil\u202Etxt.exe", "U+202E right-to-left override"},
      {"iso\u2067late", "U+2067 right-to-left isolate"},
      {"lrm\u200E", "U+200E left-to-right mark"},
      {"alm\u061C", "U+061C arabic letter mark"},
      {"line\u2028sep", "U+2028 line separator"},
      {"para\u2029sep", "U+2029 paragraph separator"}};
  // Each refusal reads "argument `label` must not hold " plus the code point and its name. Row 6,
  // "\xc2\x85", is the UTF-8 form of U+0085.
  for (const auto& [label, name] : refused) {
    SCOPED_TRACE(label.dump());
    // Here the arguments are built from a JSON object directly, skipping the text parse.
    auto built = rename.build_json(ActionArgs(nlohmann::ordered_json{{"label", label}}));
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message, std::string("argument `label` must not hold ") + name);
  }
  // These are accepted: accented letters, the symbols "·" and "✓", and a leading U+00A0 no-break
  // space, which is not refused as a control.
  for (const char* label : {"Kitchen NAS", "Café · ünïcode ✓", "\u00a0non-breaking"}) {
    SCOPED_TRACE(label);
    EXPECT_TRUE(rename.build_json(ActionArgs(nlohmann::ordered_json{{"label", label}})));
  }
}

}  // namespace
}  // namespace orvo_actions
