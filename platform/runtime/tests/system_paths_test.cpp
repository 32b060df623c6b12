/*
 * Checks that system_paths resolves system directories under a root set by ScopedOverride, only
 * while the override lives. It also checks where the user config and data directories come from:
 * an absolute XDG variable first, then HOME, and the override's own directory arguments when it
 * supplies them. The tests change the process environment and put the saved XDG values back at the
 * end.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "orvo_runtime/system_paths.h"

namespace {

TEST(SystemPaths, ResolveUnderTheOverriddenRootAndRestoreAfterwards) {
  EXPECT_EQ(system_paths::etc(), "/etc");
  {
    // The override lasts for this block only; afterwards the plain paths return.
    system_paths::ScopedOverride root("/tmp/fake-root");
    EXPECT_EQ(system_paths::sys() / "class/power_supply", "/tmp/fake-root/sys/class/power_supply");
    // system_path puts the root in front of an absolute path.
    EXPECT_EQ(system_paths::system_path("/usr/share/zoneinfo/zone1970.tab"),
              "/tmp/fake-root/usr/share/zoneinfo/zone1970.tab");
    EXPECT_EQ(system_paths::proc(), "/tmp/fake-root/proc");
  }
  EXPECT_EQ(system_paths::run(), "/run");
}

TEST(SystemPaths, ConfigDirectoryFollowsXdgThenHome) {
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_xdg = old_xdg ? old_xdg : "";
  ::setenv("HOME", "/home/ada", 1);
  ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  EXPECT_EQ(system_paths::user_config_dir(), std::filesystem::path("/xdg/config"));
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
  // A relative XDG_CONFIG_HOME is ignored, so the directory falls back to HOME plus .config.
  EXPECT_EQ(system_paths::user_config_dir(), std::filesystem::path("/home/ada/.config"));
  {
    system_paths::ScopedOverride root("/tmp/r", std::filesystem::path("/tmp/r/config"));
    // An override's config directory wins over the environment.
    EXPECT_EQ(system_paths::user_config_dir(), std::filesystem::path("/tmp/r/config"));
  }
  if (old_xdg) ::setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
}

TEST(SystemPaths, DataDirectoryFollowsXdgThenHome) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const std::string saved_xdg = old_xdg ? old_xdg : "";
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("HOME", "/home/ada", 1);
  ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
  EXPECT_EQ(system_paths::user_data_dir(), std::filesystem::path("/xdg/data"));
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(system_paths::user_data_dir(), std::filesystem::path("/home/ada/.local/share"));
  ::unsetenv("HOME");
  // With no HOME and a relative XDG_DATA_HOME, there is no data directory at all.
  EXPECT_EQ(system_paths::user_data_dir(), std::nullopt);
  {
    // Here the fourth argument gives the data directory; the second and third stay unset.
    system_paths::ScopedOverride root("/tmp/r", std::nullopt, std::nullopt, std::filesystem::path("/tmp/r/data"));
    EXPECT_EQ(system_paths::user_data_dir(), std::filesystem::path("/tmp/r/data"));
  }
  if (old_xdg) ::setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  if (old_home) ::setenv("HOME", saved_home.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace
