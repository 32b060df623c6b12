// Sections of the settings file: each part of the system rewrites its own top-level member and
// leaves everything else as it found it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvo_runtime/system_paths.h"
#include "orvo_testing/temp_dir.h"
#include "settings_store/settings_file.h"

namespace settings_store {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using orvo_testing::read_file;

// Each test gets its own temporary root, with system paths overridden to root/config, so the
// settings file resolves to file() below and not to the user's real configuration.
class SettingsSections : public ::testing::Test {
 protected:
  SettingsSections() {
    char pattern[] = "/tmp/orvo-sections-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    root_ = ::mkdtemp(pattern);
    paths_.emplace("/", root_ / "config");
  }
  ~SettingsSections() override {
    // The override is dropped before the directory it points into is removed.
    paths_.reset();
    fs::remove_all(root_);
  }

  fs::path file() const { return root_ / "config" / "orvo" / "settings.json"; }
  void write(const std::string& text) {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }

  // Returns whether the section changed; setting a key to the value it already holds reports
  // false, and the second test below shows that a false result leaves the file unwritten.
  static bool set_flag(Json& section, const char* key, bool value) {
    if (section.contains(key) && section[key] == value) return false;
    section[key] = value;
    return true;
  }

  fs::path root_;
  std::optional<system_paths::ScopedOverride> paths_;
};

TEST_F(SettingsSections, AWrittenSectionKeepsTheOtherSectionsTheirOrderAndForeignKeys) {
  // The target section sits between two others and holds a foreign key. The expected text shows
  // that section order and key order are kept, with two-space indentation and no trailing newline.
  write(R"({"zeta":{"owner":"another program"},"text_assistance":{"check_spelling":true,"x-foreign":1},"alpha":[1,2]})");
  const auto updated = update_section("text_assistance", [](Json& s) { return set_flag(s, "check_spelling", false); });
  ASSERT_TRUE(updated.has_value()) << updated.error();
  EXPECT_EQ(read_file(file()),
            "{\n"
            "  \"zeta\": {\n    \"owner\": \"another program\"\n  },\n"
            "  \"text_assistance\": {\n    \"check_spelling\": false,\n    \"x-foreign\": 1\n  },\n"
            "  \"alpha\": [\n    1,\n    2\n  ]\n"
            "}");
  EXPECT_EQ(load_section("text_assistance"), Json::parse(R"({"check_spelling":false,"x-foreign":1})"));
  // A top-level member that is absent reads as nullopt.
  EXPECT_EQ(load_section("missing"), std::nullopt);

  // Nothing changed: the file is not written again.
  const auto before = fs::last_write_time(file());
  // The time is moved an hour back, so an unchanged time afterwards proves the file was not
  // rewritten, even on file systems with coarse timestamps.
  fs::last_write_time(file(), before - std::chrono::hours(1));
  ASSERT_TRUE(update_section("text_assistance", [](Json& s) { return set_flag(s, "check_spelling", false); }));
  EXPECT_EQ(fs::last_write_time(file()), before - std::chrono::hours(1));
}

TEST_F(SettingsSections, AMissingFileIsCreatedWithTheSectionAlone) {
  EXPECT_EQ(load_section("text_assistance"), std::nullopt);
  ASSERT_TRUE(update_section("text_assistance", [](Json& s) { return set_flag(s, "auto_correct", false); }));
  EXPECT_EQ(load_section("text_assistance"), Json::parse(R"({"auto_correct":false})"));
  // A newly created settings file must be readable and writable by its owner only, which is mode
  // 0600.
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsSections, AFileThatCannotBeReadOrIsNotAnObjectIsNeverRewritten) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // none: a directory stands where the file should be
    const char* error_part;
  };
  // Each case must fail with a message containing error_part, never call the callback, and leave
  // the bytes or the directory exactly as they were. load_section must then report no section.
  const Case cases[] = {
      {"directory", std::nullopt, "Is a directory"},
      {"not json", "version = 1\n", "could not read"},
      {"an array", "[1, 2]", "not an object"},
      {"not utf-8", "{\"a\": \"\xff\"}", "not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file());
    if (c.text) {
      write(*c.text);
    } else {
      // Creating directories at the file's own path puts a directory where the file should be.
      fs::create_directories(file());
    }
    bool asked = false;
    const auto updated = update_section("text_assistance", [&](Json& s) {
      asked = true;
      return set_flag(s, "check_spelling", false);
    });
    ASSERT_FALSE(updated.has_value());
    EXPECT_NE(updated.error().find(c.error_part), std::string::npos) << updated.error();
    EXPECT_FALSE(asked);
    if (c.text) {
      EXPECT_EQ(read_file(file()), *c.text);
    } else {
      EXPECT_TRUE(fs::is_directory(file()));
    }
    EXPECT_EQ(load_section("text_assistance"), std::nullopt);
  }
}

}  // namespace
}  // namespace settings_store
