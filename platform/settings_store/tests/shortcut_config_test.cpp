/*
 * Tests KeyChord parsing and the shortcut and desktop-controls files. Parsing must produce one
 * canonical display, with modifiers ordered Super, Ctrl, Alt, Shift and then the key in fixed
 * spelling, and that display must parse back to itself. ShortcutConfig maps numeric action codes
 * to chords and refuses to give one chord to two codes. It saves under the orvo directory of the
 * overridden paths. A damaged file loads as defaults and is never rewritten.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvo_runtime/system_paths.h"
#include "settings_store/shortcut_config.h"

namespace {

namespace fs = std::filesystem;
namespace hw = settings_store::hardware;

TEST(KeyChord, ParsesToTheCanonicalForm) {
  // Modifiers may come in any order or case. "Ctrl++" shows that the key itself may be "+".
  // Letters are upper-cased, and named keys get fixed capitals, so pageup becomes PageUp and f4
  // becomes F4.
  const struct {
    const char* text;
    const char* want;
  } rows[] = {
      {"Super+L", "Super+L"},
      {"ctrl+super+l", "Super+Ctrl+L"},
      {"SHIFT+alt+Ctrl+Super+x", "Super+Ctrl+Alt+Shift+X"},
      {"Ctrl+Alt+Super+L", "Super+Ctrl+Alt+L"},
      {"Super+Shift+/", "Super+Shift+/"},
      {"Ctrl++", "Ctrl++"},
      {"Super+7", "Super+7"},
      {"Super+pageup", "Super+PageUp"},
      {"Alt+f4", "Alt+F4"},
      {"F24", "F24"},
      {"Escape", "Escape"},
      {"Ctrl+Backspace", "Ctrl+Backspace"},
      {"Left", "Left"},
  };
  for (const auto& row : rows) {
    const auto chord = hw::KeyChord::parse(row.text);
    ASSERT_TRUE(chord) << row.text << ": " << chord.error();
    EXPECT_EQ(chord->display(), row.want) << row.text;
    // Round trip: parsing the display text again must yield the same display, so stored text stays
    // stable.
    EXPECT_EQ(hw::KeyChord::parse(chord->display()).value().display(), chord->display()) << row.text;
  }
}

TEST(KeyChord, TakesEveryTextTheRecorderWrites) {
  // The recorder's order is Ctrl, Alt, Shift, Super, with these key names.
  for (const char* key : {"Enter", "Space", "Tab", "Delete", "Left", "Right", "Up", "Down", "Home", "End", "PageUp",
                          "PageDown", "A", "Z", "0", "9", "/", "?", ",", "["}) {
    // The recorder writes Super last; parsing moves it to the front.
    const std::string text = std::string("Ctrl+Alt+Shift+Super+") + key;
    const auto chord = hw::KeyChord::parse(text);
    ASSERT_TRUE(chord) << text;
    EXPECT_EQ(chord->display(), std::string("Super+Ctrl+Alt+Shift+") + key);
  }
}

TEST(KeyChord, RefusesMalformedChords) {
  // Refused inputs include an empty chord, a missing key, an unknown key or modifier, F keys
  // outside 1 to 24 or zero-padded, a repeated modifier in any case, and an extra key after "+".
  // Also refused are a leading "+", a non-ASCII key, and a lone letter, digit, symbol or Space
  // with no modifier. F24, Escape and Left alone do pass, as shown above.
  for (const char* text : {"", "Super+", "Ctrl+Super+Nope", "Super+F25", "Super+F0", "Super+F01", "Hyper+L",
                           "Ctrl+ctrl+L", "Super+Ctrl+Super+L", "L", "7", "/", "Space", "Ctrl++A", "+Super+L",
                           "Super+é"}) {
    EXPECT_FALSE(hw::KeyChord::parse(text)) << '"' << text << '"';
  }
}

class ConfigFiles : public ::testing::Test {
 protected:
  // The directory name carries the process id so separate test processes do not share it. Anything
  // left from an earlier run is removed first.
  ConfigFiles() : home_(fs::temp_directory_path() / ("shortcut-config-" + std::to_string(::getpid()))) {
    fs::remove_all(home_);
    fs::create_directories(home_);
    paths_.emplace("/", home_);
  }
  ~ConfigFiles() override {
    paths_.reset();
    fs::remove_all(home_);
  }
  fs::path file(const char* name) const { return home_ / "orvo" / name; }
  void write(const char* name, const std::string& text) const {
    fs::create_directories(home_ / "orvo");
    std::ofstream(file(name)) << text;
  }
  std::string read(const char* name) const {
    std::stringstream text;
    text << std::ifstream(file(name)).rdbuf();
    return text.str();
  }

  fs::path home_;
  std::optional<system_paths::ScopedOverride> paths_;
};

TEST_F(ConfigFiles, DefaultsAreDistinctAndSuperBased) {
  const auto config = hw::ShortcutConfig::load();
  // There are 17 default bindings, each using Super, each with a distinct display, and each equal
  // to default_for its code; code 13 has no default.
  EXPECT_EQ(config.bindings.size(), 17u);
  std::set<std::string> seen;
  for (const auto& [code, chord] : config.bindings) {
    EXPECT_TRUE(chord.super) << int(code);
    EXPECT_TRUE(seen.insert(chord.display()).second) << chord.display();
    EXPECT_EQ(hw::ShortcutConfig::default_for(code), chord);
  }
  EXPECT_EQ(config.bindings.at(0).display(), "Super+Space");
  EXPECT_EQ(config.bindings.at(4).display(), "Super+Shift+/");
  EXPECT_FALSE(hw::ShortcutConfig::default_for(13));
  // Loading defaults must not create the file.
  EXPECT_FALSE(fs::exists(file("shortcuts.json")));
}

TEST_F(ConfigFiles, SetRefusesAChordOfAnotherAction) {
  auto config = hw::ShortcutConfig::defaults();
  // Super+Space already belongs to code 0, so binding it to code 2 fails and code 2 keeps its
  // default. Rebinding code 0 to its own chord is allowed.
  EXPECT_FALSE(config.set(2, *hw::KeyChord::parse("Super+Space")));
  EXPECT_EQ(config.bindings.at(2), hw::ShortcutConfig::default_for(2));
  EXPECT_TRUE(config.set(0, *hw::KeyChord::parse("Super+Space")));  // its own chord again
  EXPECT_TRUE(config.set(2, *hw::KeyChord::parse("Super+Ctrl+Alt+L")));
  EXPECT_EQ(config.bindings.at(2).display(), "Super+Ctrl+Alt+L");
}

TEST_F(ConfigFiles, SavesAtomicallyAndReadsBack) {
  auto config = hw::ShortcutConfig::defaults();
  ASSERT_TRUE(config.set(0, *hw::KeyChord::parse("ctrl+super+k")));
  ASSERT_TRUE(config.save());
  // Codes are stored as string keys and chords in display form, so the lowercase input is written
  // canonically.
  EXPECT_NE(read("shortcuts.json").find("\"0\": \"Super+Ctrl+K\""), std::string::npos);
  EXPECT_EQ(hw::ShortcutConfig::load().bindings, config.bindings);

  ::chmod(file("shortcuts.json").c_str(), 0600);
  ASSERT_TRUE(config.set(1, *hw::KeyChord::parse("Super+O")));
  ASSERT_TRUE(config.save());
  struct stat info {};
  ASSERT_EQ(::stat(file("shortcuts.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  for (const auto& entry : fs::directory_iterator(home_ / "orvo")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

TEST_F(ConfigFiles, FileLeavesOutSomeCodes) {
  // A code the file leaves out keeps its default unless the file gave that chord away.
  write("shortcuts.json", R"({"bindings": {"0": "Super+Escape", "13": "Super+Ctrl+M"}})");
  // Code 13 has no default, yet the file can still bind it.
  const auto config = hw::ShortcutConfig::load();
  EXPECT_EQ(config.bindings.at(0).display(), "Super+Escape");
  EXPECT_EQ(config.bindings.at(13).display(), "Super+Ctrl+M");
  EXPECT_FALSE(config.bindings.contains(2));  // its default Super+Escape is taken
  EXPECT_EQ(config.bindings.at(1), hw::ShortcutConfig::default_for(1));
}

TEST_F(ConfigFiles, DamagedFilesLoadAsDefaultsAndStayUntouched) {
  // Each text is broken in a different way. They cover bad JSON, a non-object top level, an
  // invalid chord, a non-numeric code, a non-string chord, and a member of the wrong type. Each
  // one makes both loaders fall back to defaults instead of loading part of the file.
  for (const char* text : {"{not json", "[]", R"({"bindings": {"0": "L"}})", R"({"bindings": {"x": "Super+L"}})",
                           R"({"bindings": {"0": 3}})", R"({"vim_mode": "yes"})"}) {
    write("shortcuts.json", text);
    write("desktop-controls.json", text);
    EXPECT_EQ(hw::ShortcutConfig::load().bindings, hw::ShortcutConfig::defaults().bindings) << text;
    EXPECT_FALSE(hw::DesktopControlsConfig::load().vim_mode) << text;
    EXPECT_EQ(read("shortcuts.json"), text);
    EXPECT_EQ(read("desktop-controls.json"), text);
  }
}

TEST_F(ConfigFiles, DesktopControlsKeepOtherMembers) {
  EXPECT_FALSE(hw::DesktopControlsConfig::load().vim_mode);
  write("desktop-controls.json", R"({"edge_swipe": {"left": true}, "vim_mode": false})");
  auto config = hw::DesktopControlsConfig::load();
  config.vim_mode = true;
  ASSERT_TRUE(config.save());
  // Parsed before comparing, so key order is not checked; the unknown edge_swipe member must
  // survive the save.
  const auto saved = nlohmann::json::parse(read("desktop-controls.json"));
  EXPECT_EQ(saved, nlohmann::json::parse(R"({"vim_mode": true, "edge_swipe": {"left": true}})"));
  EXPECT_TRUE(hw::DesktopControlsConfig::load().vim_mode);
}

}  // namespace
