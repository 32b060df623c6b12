/*
 * Tests ActionSpec::build_json on an operation spec with four parameters: a boolean, a bounded
 * number, a text limited to choices, and an optional length-limited text. Accepted arguments must
 * reach the encoder exactly once; refused ones must never reach it and must carry the exact reason
 * and message. Further tests cover non-finite numbers, exclusive bounds, choices on a non-text
 * parameter, specs without an encoder, contract validation, and the flags and argument schema of a
 * derived input.
 */
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvo_actions/action_constructors.h"
#include "orvo_actions/action_spec.h"

namespace orvo_actions {
namespace {

using Json = nlohmann::ordered_json;

// An operation action with one parameter of each shape; the encoder counts its runs and echoes the
// arguments, so a test sees both whether it ran and what it got.
struct Fixture {
  // Held through a shared pointer that the encoder lambda also captures, so the test and the spec
  // see the same counter.
  std::shared_ptr<int> runs = std::make_shared<int>(0);
  ActionSpec spec = typed_operation_spec(
      "apply", "Apply", "Test action", OperationClass::Effect, "test.operation",
      {ActionParam::boolean("value", "Enabled"),
       ActionParam::number("level", "Value").with_schema(Json::parse(R"({"minimum":0.0,"maximum":1.0})")),
       ActionParam::text("choice", "Choice").with_choices({"Balanced", "Performance"}),
       ActionParam::text("model", "Default model id").with_schema(Json::parse(R"({"maxLength":4})")).optional()},
      [runs = runs](const ActionArgs& args) {
        // Echoes the arguments as written back by ActionArgs, so the payload shows exactly what
        // the encoder received.
        ++*runs;
        return EncodedAction{"test.operation", args.to_json_text()};
      });
};

TEST(ActionSpecBuildJson, AcceptsArgumentsThatFitAndRunsTheEncoderOnce) {
  const char* accepted[] = {
      R"({"value":true,"level":0.5,"choice":"Balanced"})",
      R"({"value":false,"level":1,"choice":"Performance","model":"m1"})",  // an integer is a number
      R"({"value":false,"level":0,"choice":"Balanced","model":null})",     // an optional null is absent
      R"({"value":false,"level":0,"choice":"Balanced","model":"ééé"})",    // length counts characters
  };
  for (const char* args : accepted) {
    SCOPED_TRACE(args);
    Fixture f;
    auto built = f.spec.build_json(std::string_view(args));
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_EQ(built->kind, "test.operation");
    // The payload equals the input re-dumped: member order is kept, and an optional model:null
    // reaches the encoder as null.
    EXPECT_EQ(built->payload, Json::parse(args).dump());
    EXPECT_EQ(*f.runs, 1);
  }
}

TEST(ActionSpecBuildJson, RefusesArgumentsThatDoNotFitBeforeAnyEncoderRuns) {
  struct Case {
    const char* args;
    BuildError::Reason reason;
    const char* message;
  };
  // Each case breaks one rule. The value:null case shows that a null required boolean is a wrong
  // type, not missing, and the choice:3 case shows that the type check runs before the choice
  // check.
  const Case cases[] = {
      {R"({"level":0.5,"choice":"Balanced"})", BuildError::Reason::Missing, "missing required argument `value`"},
      {R"({"value":null,"level":0.5,"choice":"Balanced"})", BuildError::Reason::WrongType,
       "argument `value` must be true or false; got null"},
      {R"({"value":"true","level":0.5,"choice":"Balanced"})", BuildError::Reason::WrongType,
       R"(argument `value` must be true or false; got "true")"},
      {R"({"value":true,"level":"0.5","choice":"Balanced"})", BuildError::Reason::WrongType,
       R"(argument `level` must be a finite number; got "0.5")"},
      {R"({"value":true,"level":1.5,"choice":"Balanced"})", BuildError::Reason::OutOfRange,
       "argument `level` must be at most 1.0; got 1.5"},
      {R"({"value":true,"level":-0.5,"choice":"Balanced"})", BuildError::Reason::OutOfRange,
       "argument `level` must be at least 0.0; got -0.5"},
      {R"({"value":true,"level":0.5,"choice":"Turbo"})", BuildError::Reason::NotAllowed,
       R"(argument `choice` must be one of "Balanced", "Performance"; got "Turbo")"},
      {R"({"value":true,"level":0.5,"choice":"balanced"})", BuildError::Reason::NotAllowed,
       R"(argument `choice` must be one of "Balanced", "Performance"; got "balanced")"},
      {R"({"value":true,"level":0.5,"choice":3})", BuildError::Reason::WrongType,
       "argument `choice` must be a text; got 3"},
      {R"({"value":true,"level":0.5,"choice":"Balanced","model":"model-x"})", BuildError::Reason::OutOfRange,
       "argument `model` must be at most 4 characters long; got 7"},
      {R"({"value":false,"level":0,"choice":"Balanced","extra":[1]})", BuildError::Reason::Unknown,
       "unknown argument `extra`; action `apply` takes `value`, `level`, `choice`, `model`"},
      {"[]", BuildError::Reason::NotAnObject, "arguments must be a JSON object"},
      {"{", BuildError::Reason::NotAnObject, "arguments are not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Fixture f;
    auto built = f.spec.build_json(std::string_view(c.args));
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().reason, c.reason);
    EXPECT_EQ(built.error().message, c.message);
    // Every refusal comes from check_arguments or parsing, both before the encoder is called.
    EXPECT_EQ(*f.runs, 0);
  }
}

TEST(ActionSpecBuildJson, RefusesANumberThatIsNotFinite) {
  Fixture f;
  Json args = Json::parse(R"({"value":true,"choice":"Balanced"})");
  // JSON text cannot hold NaN, so it is put into the object directly; the message shows it as null
  // because compact writes non-finite numbers that way.
  args["level"] = std::numeric_limits<double>::quiet_NaN();
  auto built = f.spec.build_json(ActionArgs(args));
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "argument `level` must be a finite number; got null");
  EXPECT_EQ(*f.runs, 0);
}

TEST(ActionSpecBuildJson, ExclusiveBoundsAndAllowedNonTextValues) {
  ActionSpec spec = typed_setting_spec(
      "rate", "Rate", "", {ActionParam::number("value", "Rate").with_schema(Json::parse(R"({"exclusiveMinimum":0})")),
                           ActionParam::boolean("flag", "Flag").with_choices({"true"})},
      [](const ActionArgs&) { return EncodedAction{"settings.action", "{}"}; });
  // 0 is not greater than an exclusiveMinimum of 0. The flag's only choice is the text "true", so
  // false is refused by its JSON text.
  EXPECT_EQ(spec.build_json(std::string_view(R"({"value":0,"flag":true})")).error().message,
            "argument `value` must be greater than 0; got 0");
  EXPECT_EQ(spec.build_json(std::string_view(R"({"value":1,"flag":false})")).error().message,
            R"(argument `flag` must be one of "true"; got false)");
  EXPECT_TRUE(spec.build_json(std::string_view(R"({"value":0.1,"flag":true})")));
}

TEST(ActionSpecBuildJson, ASpecWithoutEncoderIsRefused) {
  // A default-constructed spec has no encoder, and a null handler passed to either builder leaves
  // none either.
  ActionSpec bare;
  bare.name = "bare";
  EXPECT_EQ(bare.build_json(ActionArgs()).error().message, "action `bare` has no encoder");
  ActionSpec no_handler = typed_operation_spec("op", "Op", "", OperationClass::Effect, "k", {}, nullptr);
  EXPECT_EQ(no_handler.build_json(ActionArgs()).error().reason, BuildError::Reason::NoEncoder);
  EXPECT_EQ(typed_setting_spec("s", "S", "", {}, nullptr).build_json(ActionArgs()).error().reason,
            BuildError::Reason::NoEncoder);
}

TEST(ActionSpec, WithContractRefusesAMalformedContract) {
  auto build = [](ActionContract contract) {
    return prebuilt_action_spec("a", "A", {"k", "\"p\""}).with_contract(std::move(contract));
  };
  ActionContract good;
  good.tags = {"device-local", "audio"};
  good.result_schema = R"({"type":"string"})";
  auto attached = build(good);
  ASSERT_TRUE(attached);
  EXPECT_EQ(attached->contract, good);

  ActionContract repeated;
  repeated.tags = {"audio", "audio"};
  EXPECT_FALSE(build(repeated));
  ActionContract empty_tag;
  empty_tag.tags = {""};
  EXPECT_FALSE(build(empty_tag));
  ActionContract bad_schema;
  bad_schema.result_schema = "\"string\"";
  // A bare JSON string parses, but it is not an object, so it is refused as a result schema.
  EXPECT_FALSE(build(bad_schema));
}

TEST(ActionSpec, FlagsAndDerivedInput) {
  Fixture f;
  // destructive and privileged take the spec as an rvalue, hence the move and the chained calls.
  ActionSpec spec = std::move(f.spec).destructive().privileged();
  EXPECT_TRUE(spec.is_destructive);
  EXPECT_TRUE(spec.is_privileged);
  EXPECT_EQ(spec.description(), "Test action");
  const auto& derived = std::get<DerivedInput>(spec.input);
  Json schema = Json::parse(derived.arguments_schema);
  // Only required parameters are listed, in declaration order; the optional model is left out.
  EXPECT_EQ(schema["required"], Json::parse(R"(["value","level","choice"])"));
  // The schema's own keys follow type and description within the property, in the order the schema
  // text gives them.
  EXPECT_EQ(schema["properties"]["level"],
            Json::parse(R"({"type":"number","description":"Value","minimum":0.0,"maximum":1.0})"));
  EXPECT_EQ(schema["properties"]["choice"]["enum"], Json::parse(R"(["Balanced","Performance"])"));
}

}  // namespace
}  // namespace orvo_actions
