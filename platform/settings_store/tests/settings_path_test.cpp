/*
 * Checks where settings_path places the settings file. It uses $XDG_CONFIG_HOME when that is
 * absolute, otherwise $HOME/.config, and gives nothing when neither is usable. A system_paths
 * override takes precedence over both. EnvironmentScope puts the variables back after each row.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "orvo_runtime/system_paths.h"
#include "settings_store/settings_path.h"

namespace {

// Sets or clears environment variables for one test and puts them back.
class EnvironmentScope {
 public:
  void set(const char* name, const char* value) {
    // The old value is copied into a string before it is changed, because the pointer returned by
    // getenv may not stay valid after setenv or unsetenv.
    saved_.push_back({name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt});
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvironmentScope() {
    // Restoring in reverse order means a variable set twice in one scope ends with the value it
    // had before the first set.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first, it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(SettingsPath, FollowsTheXdgConfigDirectory) {
  // A relative or empty XDG value is ignored like an unset one and falls back to HOME. With both
  // variables unset there is no path at all.
  const struct {
    const char* xdg;
    const char* home;
    std::optional<std::string> want;
  } rows[] = {
      {"/xdg", "/home/u", "/xdg/orvo/settings.json"},
      {nullptr, "/home/u", "/home/u/.config/orvo/settings.json"},
      {"relative/dir", "/home/u", "/home/u/.config/orvo/settings.json"},
      {"", "/home/u", "/home/u/.config/orvo/settings.json"},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& row : rows) {
    EnvironmentScope env;
    env.set("XDG_CONFIG_HOME", row.xdg);
    env.set("HOME", row.home);
    const auto path = settings_store::settings_path();
    EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, row.want)
        << (row.xdg ? row.xdg : "(unset)");
  }
  // The override replaces the configuration base directory, and "orvo/settings.json" is appended
  // to it.
  system_paths::ScopedOverride paths("/", "/tmp/override");
  EXPECT_EQ(settings_store::settings_path().value(), "/tmp/override/orvo/settings.json");
}

}  // namespace
