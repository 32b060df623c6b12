/*
 * Tests the spec builders and the encoding helpers they share. test_payloads supplies two payload
 * types: Operation, whose writer returns fixed text or fails on demand, and StorageOperation, an
 * externally tagged variant described to the orvo_json layer. The checks cover the classification
 * each operation class gets, the operation-kind guard that typed operations apply to their
 * handler, refusal of every argument by fixed and prebuilt specs, and write failures surfacing as
 * ActionError instead of a spec. They also check that control ids travel as escaped JSON strings.
 */
#include <array>

#include <gtest/gtest.h>

#include "orvo_actions/action_constructors.h"
#include "orvo_log/log.h"

namespace test_payloads {

// A typed value whose writer fails on demand, standing in for the operation enumerations.
struct Operation {
  std::string json;
  bool fails = false;
};
// Returns the stored text unchanged, so each test controls the exact payload text, or returns the
// fixed error when fails is set.
std::expected<std::string, std::string> to_payload_json(const Operation& op) {
  if (op.fails) return std::unexpected("key must be a string");
  return op.json;
}

// An operation enumeration described to the strict JSON layer, as the payload types are.
namespace storage {
struct CleanupCaches {
  bool operator==(const CleanupCaches&) const = default;
};
struct Evict {
  std::string path;
  bool operator==(const Evict&) const = default;
};
}  // namespace storage
// Deriving from the variant gives a distinct type to describe, and it inherits the variant's
// constructors.
struct StorageOperation : std::variant<storage::CleanupCaches, storage::Evict> {
  using variant::variant;
};
// Found through the Tag argument. CleanupCaches writes as the bare string "CleanupCaches" and
// Evict as {"Evict":{"path":...}}, as the encoding tests below expect.
constexpr auto describe_json(orvo_json::Tag<StorageOperation>) {
  return orvo_json::externally_tagged<StorageOperation>(
      "StorageOperation", orvo_json::unit_variant<storage::CleanupCaches>("CleanupCaches"),
      orvo_json::struct_variant("Evict", orvo_json::field("path", &storage::Evict::path)));
}

}  // namespace test_payloads

namespace orvo_actions {
namespace {

using Classification = std::array<std::uint8_t, 5>;
// Classification a spec gets in every case below except the Navigation ones, which get
// kNavigationDefault.
constexpr Classification kEffectDefault{0, 2, 0, 1, 3};
constexpr Classification kNavigationDefault{0, 0, 0, 0, 1};

// The encoder reports the kind argument as its action kind, so a test can make the handler claim a
// kind different from the spec's declaration.
EncodedAction echo_kind(const ActionArgs& args) { return {args.text("kind").value_or(""), "\"x\""}; }

TEST(SpecBuilders, ClassificationDefaultsFollowTheOperationClass) {
  test_payloads::Operation op{"\"Refresh\""};
  struct Case {
    const char* what;
    ActionSpec spec;
    OperationClass cls;
    Classification classification;
  };
  // The prebuilt spec and the settings fixed spec take no class argument and come out as Setting;
  // the ControlId overload takes its class explicitly.
  const Case cases[] = {
      {"typed setting", typed_setting_spec("s", "S", "", {}, echo_kind), OperationClass::Setting, kEffectDefault},
      {"typed effect", typed_operation_spec("o", "O", "", OperationClass::Effect, "k", {}, echo_kind),
       OperationClass::Effect, kEffectDefault},
      {"typed navigation", typed_operation_spec("o", "O", "", OperationClass::Navigation, "k", {}, echo_kind),
       OperationClass::Navigation, kNavigationDefault},
      {"prebuilt", prebuilt_action_spec("p", "P", {"k", "1"}), OperationClass::Setting, kEffectDefault},
      {"fixed effect", *fixed_action_spec("f", "F", OperationClass::Effect, "k", op), OperationClass::Effect,
       kEffectDefault},
      {"fixed navigation", *fixed_action_spec("f", "F", OperationClass::Navigation, "k", op),
       OperationClass::Navigation, kNavigationDefault},
      {"fixed setting", *fixed_action_spec("f", "F", "settings.action", op), OperationClass::Setting,
       kEffectDefault},
      {"control invoke", *fixed_action_spec("Save", OperationClass::Navigation, ControlId{"save"}),
       OperationClass::Navigation, kNavigationDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.spec.operation_class, c.cls);
    EXPECT_EQ(c.spec.contract.classification, c.classification);
    EXPECT_TRUE(c.spec.contract.tags.empty());
    EXPECT_FALSE(c.spec.contract.result_schema);
    EXPECT_FALSE(c.spec.contract.qualifier);
  }
}

TEST(SpecBuilders, AnOperationGuardEnforcesTheDeclaredKindWhileASettingSpecPassesItsHandlerThrough) {
  ActionSpec operation = typed_operation_spec("o", "O", "", OperationClass::Effect, "settings.audio-operation",
                                              {ActionParam::text("kind", "Kind")}, echo_kind);
  ActionSpec setting = typed_setting_spec("s", "S", "", {ActionParam::text("kind", "Kind")}, echo_kind);
  EXPECT_EQ(operation.operation_kind, "settings.audio-operation");
  EXPECT_FALSE(setting.operation_kind);

  struct Case {
    const char* handler_kind;
    EncodedAction operation_result;
    EncodedAction setting_result;
    std::size_t warnings;
  };
  // A matching kind passes through. A mismatched one makes the operation spec answer its declared
  // kind with an empty payload and log one warning, while the setting spec returns the handler's
  // result as it is.
  const Case cases[] = {
      {"settings.audio-operation", {"settings.audio-operation", "\"x\""}, {"settings.audio-operation", "\"x\""}, 0},
      {"settings.power-operation", {"settings.audio-operation", ""}, {"settings.power-operation", "\"x\""}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handler_kind);
    std::string args = std::string(R"({"kind":")") + c.handler_kind + "\"}";
    // Created inside the loop, so each case counts only its own warnings.
    orvo_log::CaptureScope capture;
    EXPECT_EQ(operation.build_json(std::string_view(args)), c.operation_result);
    EXPECT_EQ(setting.build_json(std::string_view(args)), c.setting_result);
    EXPECT_EQ(capture.count("operation kind does not match its declaration"), c.warnings);
  }
}

TEST(SpecBuilders, FixedAndPrebuiltSpecsAnswerTheirActionAndRefuseArguments) {
  test_payloads::Operation op{R"({"SetDefault":{"name":"lp"}})"};
  const ActionSpec specs[] = {
      prebuilt_action_spec("p", "P", {"settings.action", R"({"SetSetting":{"key":"k","value":true}})"}),
      *fixed_action_spec("f", "F", OperationClass::Effect, "settings.printer-operation", op),
      *fixed_action_spec("Open", OperationClass::Effect, ControlId{"open-workspace-privacy"}),
  };
  // A spec with no parameters refuses any member as Unknown, even one whose value is null.
  const char* refused[] = {R"({"value":false})", R"({"choice":"x","value":null})"};
  for (const auto& spec : specs) {
    SCOPED_TRACE(spec.name);
    EXPECT_TRUE(spec.params.empty());
    // Fixed and prebuilt specs both hold a PrebuiltInput, and build_json with {} returns its
    // action.
    const auto& prebuilt = std::get<PrebuiltInput>(spec.input).action;
    EXPECT_EQ(spec.build_json(std::string_view("{}")), prebuilt);
    for (const char* args : refused) {
      EXPECT_EQ(spec.build_json(std::string_view(args)).error().reason, BuildError::Reason::Unknown) << args;
    }
  }
  EXPECT_EQ(specs[1].operation_kind, "settings.printer-operation");
  EXPECT_FALSE(specs[0].operation_kind);
}

// A payload that fails to write yields no spec at all; the writer's message is carried inside
// ActionError::encoding and prefixed by display().
TEST(SpecBuilders, FixedSpecOfAValueThatFailsToEncodeReturnsTheErrorAndNoSpec) {
  auto spec = fixed_action_spec("f", "F", OperationClass::Effect, "k", test_payloads::Operation{"", true});
  ASSERT_FALSE(spec);
  EXPECT_EQ(spec.error(), ActionError::encoding("key must be a string"));
  EXPECT_EQ(spec.error().display(), "could not encode the action: key must be a string");
  EXPECT_FALSE(fixed_action_spec("f", "F", "settings.action", test_payloads::Operation{"", true}));
}

TEST(SpecBuilders, ControlInvokeSpecCarriesTheIdAsAJsonString) {
  // The id holds a quote, a backslash and a newline, which must come out escaped in the payload;
  // the title keeps its raw quotes and the spec's name is invoke.
  auto spec = fixed_action_spec("Say \"hi\"", OperationClass::Effect, ControlId{"a\"b\\c\n"});
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->name, "invoke");
  EXPECT_EQ(spec->title, "Say \"hi\"");
  EXPECT_EQ(spec->operation_kind, "orvo.ui.control.invoke");
  EXPECT_EQ(std::get<PrebuiltInput>(spec->input).action,
            (EncodedAction{"orvo.ui.control.invoke", R"("a\"b\\c\n")"}));
}

TEST(TypedEncoding, TextsAreOneJsonStringAndTypedValuesKeepTheirWriterText) {
  EXPECT_EQ(encode_text("settings.open-pane", "network"), (EncodedAction{"settings.open-pane", "\"network\""}));
  EXPECT_EQ(json_string("ü/\x01"), "\"ü/\\u0001\"");
  EXPECT_EQ(encode_typed("settings.storage-operation", test_payloads::Operation{"\"CleanupCaches\""}),
            (EncodedAction{"settings.storage-operation", "\"CleanupCaches\""}));
  EXPECT_EQ(encode_typed("k", test_payloads::Operation{"", true}).error().kind, ActionError::Kind::Encoding);
}

TEST(TypedEncoding, ValuesOfTheJsonLayerAreWrittenCompactly) {
  using test_payloads::StorageOperation;
  EXPECT_EQ(encode_typed("settings.storage-operation", StorageOperation{test_payloads::storage::CleanupCaches{}}),
            (EncodedAction{"settings.storage-operation", "\"CleanupCaches\""}));
  auto spec = fixed_action_spec("evict", "Free \"x\"", OperationClass::Effect, "settings.storage-operation",
                                StorageOperation{test_payloads::storage::Evict{"/home/a \"b\""}});
  ASSERT_TRUE(spec);
  EXPECT_EQ(std::get<PrebuiltInput>(spec->input).action.payload, R"({"Evict":{"path":"/home/a \"b\""}})");
  // A plain std::string and a ControlId with the same text must encode to the same action.
  EXPECT_EQ(encode_typed("orvo.ui.control.invoke", std::string("a\"b")),
            encode_control_id("orvo.ui.control.invoke", ControlId{"a\"b"}));
}

}  // namespace
}  // namespace orvo_actions
