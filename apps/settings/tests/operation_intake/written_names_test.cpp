// Names as people write them in their scripts and emoji are kept, from the page's form, from a
// request and through the outside door; a character that only hides is refused, named, and the
// file stays as it was; a value the application itself offers as a choice is taken as offered.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "offscreen_app.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_testing/scoped_env.h"
#include "provider_details_intake.h"

namespace settings::settings_app {
namespace {

using namespace testing;

// A subdivision's flag: the black flag, its code in tag letters (U+E0000 and the ASCII code), the
// cancel tag.
std::string flag(std::string_view subdivision) {
  std::string out = "\U0001F3F4";
  for (const char c : subdivision) {
    const auto tag = static_cast<char32_t>(0xE0000 + static_cast<unsigned char>(c));
    out += {static_cast<char>(0xF0 | (tag >> 18)), static_cast<char>(0x80 | ((tag >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((tag >> 6) & 0x3F)), static_cast<char>(0x80 | (tag & 0x3F))};
  }
  return out + "\U000E007F";
}

const std::string kKhmer = "\u1797\u17B6\u179F\u17B6\u200B\u1781\u17D2\u1798\u17C2\u179A";  // two words, as typed

class WrittenNames : public ProviderDetailsIntake {};

TEST_F(WrittenNames, AreKeptAsWrittenAndWhatOnlyHidesIsRefusedByNameFromThePageAndFromARequest) {
  struct Case {
    const char* what;
    std::string label;
    std::string model = "model-b";
    const char* refused = nullptr;  // the sentence's end
  };
  const Case cases[] = {
      {"Khmer words", "Lab " + kKhmer},
      {"the England, Scotland and Wales flags", "Team " + flag("gbeng") + flag("gbsct") + flag("gbwls")},
      {"Mongolian with the vowel separator", "\u1828\u180E\u1820 lab"},
      {"Mongolian with a free variation selector", "\u182D\u180B\u1820 lab"},
      {"a Malayalam chillu at a word's end", "\u0D32\u0D3E\u0D2C\u0D4D \u0D05\u0D35\u0D28\u0D4D\u200D"},
      {"a model id in Khmer", "Lab", kKhmer},
      {"an invisible Khmer vowel", "\u1780\u17B4\u1781", "model-b",
        "the provider name must not hold U+17B4 khmer vowel inherent aq"},
      {"the other invisible Khmer vowel", "\u1780\u17B5", "model-b",
        "the provider name must not hold U+17B5 khmer vowel inherent aa"},
      {"a joiner between Latin letters", "\u00E9\u200D\u00E9", "model-b",
        "the provider name must not hold U+200D zero width joiner"},
      {"a joiner between Greek letters", "\u03B1\u200D\u03B1", "model-b",
        "the provider name must not hold U+200D zero width joiner"},
      {"a joiner between Cyrillic letters", "\u0430\u200D\u0430", "model-b",
        "the provider name must not hold U+200D zero width joiner"},
      {"a zero width space between Latin letters", "Work\u200Blab", "model-b",
        "the provider name must not hold U+200B zero width space"},
      {"tag letters outside a flag", "Work" + flag("gbeng").substr(4), "model-b",
        "the provider name must not hold U+E0067 tag latin small letter g"},
      {"the vowel separator after a Latin letter", "Lab", "model\u180E",
        "the model id must not hold U+180E mongolian vowel separator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = seed();
    if (c.refused == nullptr) {
      EXPECT_EQ(from_outside(c.label, c.model), completed());
      EXPECT_EQ(stored_label(), c.label);
      (void)seed();
      EXPECT_EQ(from_the_page(c.label, c.model), "Provider details saved.");
      EXPECT_EQ(stored_label(), c.label);
      EXPECT_EQ(agent_provider_config::ProviderConfig::try_load()->find("work")->model, c.model);
    } else {
      EXPECT_EQ(from_outside(c.label, c.model), rejected(c.refused));
      EXPECT_EQ(file_bytes(), before);
      EXPECT_EQ(from_the_page(c.label, c.model), "Provider details were not saved: " + std::string(c.refused));
      EXPECT_EQ(file_bytes(), before);
    }
  }
}

// The whole application offscreen, driven through the door by orvo-settings-actions: a provider's
// name as written is kept, one with a joiner between Latin letters is refused by the argument check
// with the character named, and an installed application whose name holds a flag (and a character
// free text refuses) is taken as the default when its offered choice is sent back.
TEST(WrittenNamesThroughTheDoor, AWrittenNameIsKeptAHidingOneIsRefusedByNameAndAnOfferedChoiceIsTaken) {
  door_tests::OffscreenApp app;
  orvo_testing::ScopedEnv data_home("XDG_DATA_HOME", (app.home() / "data").native());
  orvo_testing::ScopedEnv data_dirs("XDG_DATA_DIRS", (app.home() / "no-system-data").native());
  // Its name holds a flag, and a zero width space free text would refuse: the name is the entry's.
  const std::string chat = "Team\u200BChat " + flag("gbsct");
  const auto entry = app.home() / "data" / "applications" / "org.example.Chat.desktop";
  std::filesystem::create_directories(entry.parent_path());
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << chat << "\nExec=chat\nMimeType=text/plain;\n";
  const system_paths::ScopedOverride paths("/", app.config());
  agent_provider_config::ProviderProfile work;
  work.id = "work";
  work.label = "Work";
  work.endpoint = std::string(kProviderEndpoint);
  work.enabled = true;
  agent_provider_config::ProviderConfig config;
  config.profiles = {work};
  ASSERT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
  ASSERT_TRUE(app.start());

  const auto details = [&](const std::string& label) {
    return app.tool({"invoke", "settings.agent-provider:work", "set-details",
                     nlohmann::json{{"label", label}, {"endpoint", kProviderEndpoint}}.dump()});
  };
  const auto stored_label = [] {
    const auto stored = agent_provider_config::ProviderConfig::try_load();
    const auto* profile = stored ? stored->find("work") : nullptr;
    return profile ? profile->label : "(no provider)";
  };
  const std::string written = kKhmer + " " + flag("gbwls");
  door_tests::ToolRun kept = details(written);
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(stored_label(), written);

  door_tests::ToolRun hiding = details("\u00E9\u200D\u00E9");
  EXPECT_EQ(hiding.status, 1);
  EXPECT_EQ(hiding.err, "argument `label` must not hold U+200D zero width joiner\n");
  EXPECT_EQ(stored_label(), written);

  door_tests::ToolRun chosen = app.tool({"invoke", "settings.default-app:mime:text/plain", "set-handler",
                                         nlohmann::json{{"choice", chat + " \u2014 org.example.Chat"}}.dump()});
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  const auto defaults =
      nlohmann::json::parse(door_tests::read_file(app.config() / "orvo" / "personal-defaults.json"), nullptr, false);
  EXPECT_EQ(defaults.value("mime:text/plain", ""), "org.example.Chat") << defaults.dump();
  EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace settings::settings_app
