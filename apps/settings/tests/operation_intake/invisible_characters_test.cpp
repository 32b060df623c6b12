// A provider's name or model id that holds a character drawn as nothing (a format character, a
// filler) is refused like the control and bidirectional marks, from the page's form and from a
// request, and the providers file stays as it was: two providers cannot be made to look alike.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "agent_provider_config/provider_config.h"
#include "intake_support.h"
#include "panes/agent_models/providers.h"

namespace settings::settings_app {
namespace {

using namespace testing;
using agent_provider_config::ModelDescriptor;
using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderProfile;

constexpr std::string_view kProviderOperation = "settings.agent-provider-operation";
constexpr std::string_view kNameRefused = "the provider name must not hold control characters";
constexpr std::string_view kModelRefused = "the model id must not hold control characters";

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

class InvisibleCharacters : public RootIntake {
 protected:
  // The provider "work" as the user left it; answers the file's bytes.
  std::string seed() const {
    ProviderProfile work;
    work.id = "work";
    work.label = "Work";
    work.endpoint = "https://llm.example/v1";
    work.enabled = true;
    work.models.push_back(ModelDescriptor::named("model-a"));
    work.model = "model-a";
    ProviderConfig config;
    config.profiles = {work};
    EXPECT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
    return file_bytes();
  }
  std::string file_bytes() const { return accounts_test::file_bytes(*ProviderConfig::path()).value_or(""); }

  // "Save details" on the page; answers its sentence.
  static std::string from_the_page(const std::string& label, const std::string& model) {
    panes::agent_models::ProviderFormInputs inputs;
    inputs.label.publish(label);
    inputs.endpoint.publish("https://llm.example/v1");
    inputs.model.publish(model);
    panes::agent_models::NoticeCell notice;
    panes::agent_models::save_provider_details("work", inputs, notice);
    const auto answer = notice.snapshot();
    return answer ? answer->sentence : "(no answer)";
  }

  // The same details in a request from outside.
  orvo_ui::StartAnswer from_outside(const std::string& label, const std::string& model) {
    const std::string payload = R"({"SetDetails":{"id":"work","label":")" + label +
                                R"(","endpoint":"https://llm.example/v1","model":")" + model + R"("}})";
    return start(kEffect, kProviderOperation, payload);
  }
};

TEST_F(InvisibleCharacters, InANameOrModelIdAreRefusedFromThePageAndFromARequest) {
  const struct {
    char32_t c;
    const char* name;
  } refused[] = {
      {0xFEFF, "zero width no-break space"},
      {0x200B, "zero width space"},
      {0x200C, "zero width non-joiner"},
      {0x200D, "zero width joiner"},
      {0x2060, "word joiner"},
      {0x2061, "function application"},
      {0x00AD, "soft hyphen"},
      {0x180E, "Mongolian vowel separator"},
      {0x0600, "Arabic number sign"},
      {0xFFF9, "interlinear annotation anchor"},
      {0x1D173, "musical symbol begin beam"},
      {0xE0001, "language tag"},
      {0xE0041, "tag latin capital letter A"},
      {0xE007F, "cancel tag"},
      {0x3164, "Hangul filler"},
      {0x115F, "Hangul choseong filler"},
      {0x1160, "Hangul jungseong filler"},
      {0xFFA0, "halfwidth Hangul filler"},
      {0x2800, "braille pattern blank"},
      {0x034F, "combining grapheme joiner"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    const std::string hidden = as_utf8(r.c);
    for (const bool in_name : {true, false}) {
      SCOPED_TRACE(in_name ? "in the name" : "in the model id");
      const std::string label = in_name ? "Wo" + hidden + "rk" : "Work";
      const std::string model = in_name ? "model-b" : "model" + hidden + "-b";
      const std::string_view why = in_name ? kNameRefused : kModelRefused;
      const std::string before = seed();

      EXPECT_EQ(from_outside(label, model), rejected(std::string(why)));
      EXPECT_EQ(file_bytes(), before);
      EXPECT_EQ(from_the_page(label, model), "Provider details were not saved: " + std::string(why));
      EXPECT_EQ(file_bytes(), before);
    }
  }
}

// A joiner that joins nothing only hides in the name: at either end, doubled, or beside a Latin
// letter (the table above puts each between two).
TEST_F(InvisibleCharacters, AJoinerThatJoinsNothingIsRefused) {
  for (const std::string& label :
       {std::string("Lab \U0001F469\u200D"), std::string("\u200D\U0001F4BB Lab"),
        std::string("\u0645\u06CC\u200C\u200C\u062E"), std::string("\u0645\u200C \u062E"),
        std::string("\U0001F469\u200D\u00AD\U0001F4BB")}) {
    SCOPED_TRACE(label);
    const std::string before = seed();
    EXPECT_EQ(from_outside(label, "model-b"), rejected(std::string(kNameRefused)));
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
