// Two threads rewriting the settings file at once, each its own section: every change of both
// reaches the file, none is written over by the other's copy of what it read.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvo_runtime/system_paths.h"
#include "settings_store/settings_file.h"

namespace settings_store {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

TEST(SettingsFileWriters, TwoThreadsLoseNoChange) {
  char pattern[] = "/tmp/orvo-writers-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  std::optional<system_paths::ScopedOverride> paths;
  paths.emplace("/", root / "config");

  constexpr int kChanges = 200;
  const auto count_up = [](const char* section) {
    for (int i = 1; i <= kChanges; ++i) {
      const auto written = update_section(section, [i](Json& s) {
        s["count"] = i;
        return true;
      });
      ASSERT_TRUE(written.has_value()) << written.error();
    }
  };
  {
    std::jthread first(count_up, "first");
    std::jthread second(count_up, "second");
  }
  EXPECT_EQ(load_section("first"), Json::parse(R"({"count":200})"));
  EXPECT_EQ(load_section("second"), Json::parse(R"({"count":200})"));

  paths.reset();
  fs::remove_all(root);
}

}  // namespace
}  // namespace settings_store
