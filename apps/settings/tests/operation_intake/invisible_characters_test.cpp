// A provider's name or model id that holds a character drawn as nothing (a format character, a
// filler) is refused like the control and bidirectional marks, from the page's form and from a
// request, and the providers file stays as it was: two providers cannot be made to look alike.
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "provider_details_intake.h"

namespace settings::settings_app {
namespace {

using namespace testing;
using agent_provider_config::ProviderConfig;

// The refusals name the character found ("U+200B zero width space").
std::string name_refused(std::string_view character) {
  return "the provider name must not hold " + std::string(character);
}
std::string model_refused(std::string_view character) { return "the model id must not hold " + std::string(character); }

std::string as_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

class InvisibleCharacters : public ProviderDetailsIntake {};

TEST_F(InvisibleCharacters, InANameOrModelIdAreRefusedFromThePageAndFromARequest) {
  const struct {
    char32_t c;
    const char* name;
  } refused[] = {
      {0xFEFF, "U+FEFF zero width no-break space"},
      {0x200B, "U+200B zero width space"},
      {0x200C, "U+200C zero width non-joiner"},
      {0x200D, "U+200D zero width joiner"},
      {0x2060, "U+2060 word joiner"},
      {0x2061, "U+2061 function application"},
      {0x00AD, "U+00AD soft hyphen"},
      {0x180E, "U+180E mongolian vowel separator"},
      {0x0600, "U+0600 arabic number sign"},
      {0xFFF9, "U+FFF9 interlinear annotation anchor"},
      {0x1D173, "U+1D173 musical symbol begin beam"},
      {0xE0001, "U+E0001 language tag"},
      {0xE0041, "U+E0041 tag latin capital letter a"},
      {0xE007F, "U+E007F cancel tag"},
      {0x3164, "U+3164 hangul filler"},
      {0x115F, "U+115F hangul choseong filler"},
      {0x1160, "U+1160 hangul jungseong filler"},
      {0xFFA0, "U+FFA0 halfwidth hangul filler"},
      {0x2800, "U+2800 braille pattern blank"},
      {0x034F, "U+034F combining grapheme joiner"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    const std::string hidden = as_utf8(r.c);
    for (const bool in_name : {true, false}) {
      SCOPED_TRACE(in_name ? "in the name" : "in the model id");
      const std::string label = in_name ? "Wo" + hidden + "rk" : "Work";
      const std::string model = in_name ? "model-b" : "model" + hidden + "-b";
      const std::string why = in_name ? name_refused(r.name) : model_refused(r.name);
      const std::string before = seed();

      EXPECT_EQ(from_outside(label, model), rejected(why));
      EXPECT_EQ(file_bytes(), before);
      EXPECT_EQ(from_the_page(label, model), "Provider details were not saved: " + why);
      EXPECT_EQ(file_bytes(), before);
    }
  }
}

// A joiner that joins nothing only hides in the name: at either end, doubled, or beside a Latin
// letter (the table above puts each between two).
TEST_F(InvisibleCharacters, AJoinerThatJoinsNothingIsRefused) {
  const std::pair<std::string, std::string_view> labels[] = {
      {"Lab \U0001F469\u200D", "U+200D zero width joiner"},
      {"\u200D\U0001F4BB Lab", "U+200D zero width joiner"},
      {"\u0645\u06CC\u200C\u200C\u062E", "U+200C zero width non-joiner"},
      {"\u0645\u200C \u062E", "U+200C zero width non-joiner"},
      {"\U0001F469\u200D\u00AD\U0001F4BB", "U+200D zero width joiner"}};
  for (const auto& [label, character] : labels) {
    SCOPED_TRACE(label);
    const std::string before = seed();
    EXPECT_EQ(from_outside(label, "model-b"), rejected(name_refused(character)));
    EXPECT_EQ(file_bytes(), before);
  }
}

// What is drawn stays allowed: letters of any script, an emoji with the selector of its colour
// form, which changes how the character before it looks and adds nothing unseen, and the joiners
// where they join two characters as they are written (an emoji sequence, a Persian word).
TEST_F(InvisibleCharacters, VisibleTextIsKept) {
  for (const std::string& label :
       {std::string("Caf\u00e9 \u6a21\u578b"), std::string("Heart \u2764\uFE0F"),
        std::string("Lab \U0001F469\u200D\U0001F4BB"), std::string("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645")}) {
    SCOPED_TRACE(label);
    (void)seed();
    EXPECT_EQ(from_outside(label, "model-b"), completed());
    EXPECT_EQ(ProviderConfig::try_load()->find("work")->label, label);
    (void)seed();
    EXPECT_EQ(from_the_page(label, "model-b"), "Provider details saved.");
    EXPECT_EQ(ProviderConfig::try_load()->find("work")->label, label);
  }
}

}  // namespace
}  // namespace settings::settings_app
