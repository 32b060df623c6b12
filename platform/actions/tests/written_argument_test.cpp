// A text argument keeps what people write in their scripts and emoji and refuses, naming it, a
// character that only hides; a value the system offered as a choice is taken as offered.
#include <expected>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvo_actions/action_constructors.h"
#include "orvo_actions/action_spec.h"

namespace orvo_actions {
namespace {

const std::string kScotland = "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F";

std::expected<EncodedAction, BuildError> invoke(const ActionSpec& spec, std::string_view name,
                                                const std::string& value) {
  return spec.build_json(ActionArgs(nlohmann::ordered_json{{std::string(name), value}}));
}

ActionSpec echo_spec(ActionParam param) {
  return typed_setting_spec("set", "Set", "", {std::move(param)},
                            [](const ActionArgs& args) { return EncodedAction{"test.setting", args.to_json_text()}; });
}

TEST(WrittenArgument, FreeTextKeepsWrittenNamesAndNamesTheCharacterThatHides) {
  const ActionSpec rename = echo_spec(ActionParam::text("label", "Name"));
  const std::pair<std::string, const char*> cases[] = {
      {"\u1797\u17B6\u179F\u17B6\u200B\u1781\u17D2\u1798\u17C2\u179A", nullptr},
      {"Team " + kScotland, nullptr},
      {"\u1828\u180E\u1820", nullptr},
      {"\u0D05\u0D35\u0D28\u0D4D\u200D", nullptr},
      {"\u00E9\u200D\u00E9", "argument `label` must not hold U+200D zero width joiner"},
      {"\u1780\u17B4", "argument `label` must not hold U+17B4 khmer vowel inherent aq"},
      {"NAS\u200B2", "argument `label` must not hold U+200B zero width space"},
      {"tag\U000E0069", "argument `label` must not hold U+E0069 tag latin small letter i"},
  };
  for (const auto& [label, refusal] : cases) {
    SCOPED_TRACE(label);
    auto built = invoke(rename, "label", label);
    if (refusal == nullptr) {
      ASSERT_TRUE(built) << built.error().message;
      EXPECT_EQ(nlohmann::json::parse(built->payload)["label"], label);
    } else {
      ASSERT_FALSE(built);
      EXPECT_EQ(built.error().reason, BuildError::Reason::NotAllowed);
      EXPECT_EQ(built.error().message, refusal);
    }
  }
}

// An audio device's name is the device's: whatever it holds, the value offered is the one taken.
TEST(WrittenArgument, AChoiceTheSystemOfferedIsNeverRefusedForWhatItHolds) {
  const std::string flagged = "Team " + kScotland + " speaker";
  const std::string hidden = "USB\u200BAudio\u2060";
  const ActionSpec device =
      echo_spec(ActionParam::text("choice", "Device").with_choices({flagged, hidden, "Speakers"}));
  for (const auto& offered : {flagged, hidden}) {
    SCOPED_TRACE(offered);
    auto built = invoke(device, "choice", offered);
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_EQ(nlohmann::json::parse(built->payload)["choice"], offered);
  }
  // What was not offered is refused as not one of the choices, whatever it holds.
  auto other = invoke(device, "choice", "USB\u200BAudio");
  ASSERT_FALSE(other);
  EXPECT_TRUE(other.error().message.starts_with("argument `choice` must be one of ")) << other.error().message;
  // The same text as free text is refused.
  EXPECT_FALSE(invoke(echo_spec(ActionParam::text("choice", "Device")), "choice", hidden));
}

}  // namespace
}  // namespace orvo_actions
