// The Disks and Backups tools: the first installed entry of each tool's list is the one opened.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "orvo_testing/scoped_env.h"
#include "orvo_testing/wait.h"
#include "os_actions/tool_intent.h"
#include "temp_tree.h"

namespace {

using namespace std::chrono_literals;
using namespace os_actions::tool_intent;
using orvo_testing::ScopedEnv;

// The desktop entry's Exec script runs as a separate process, so its marker may appear only after
// open_tool returns; this polls until the file exists or wait_until gives up.
bool appears(const std::filesystem::path& path) {
  return orvo_testing::wait_until([&] { return std::filesystem::exists(path); });
}

// XDG_DATA_DIRS points at a directory that is never created, so only the tree's data/applications
// is searched, and with nothing there both tools report that they are not installed. Each loop
// pass then installs one desktop entry whose Exec script touches a marker, and opening the tool
// must run that script.
TEST(StorageTools, EachToolOpensTheFirstInstalledEntryOfItsList) {
  os_actions_testing::TempTree tree;
  ScopedEnv home("XDG_DATA_HOME", (tree.root() / "data").string());
  ScopedEnv dirs("XDG_DATA_DIRS", (tree.root() / "none").string());
  EXPECT_EQ(open_tool(ToolIntent(Tool::Disks)).error(), "Disks is not installed on this device.");
  EXPECT_EQ(open_tool(ToolIntent(Tool::Backups)).error(), "Backups is not installed on this device.");

  struct Case {
    Tool tool;
    std::string second_entry;
  };
  for (const auto& [tool, entry] : {Case{Tool::Disks, "so.orvo.DiskUtility"}, Case{Tool::Backups, "so.orvo.BackupTool"}}) {
    const auto marker = tree.root() / (entry + ".opened");
    const auto script = tree.script("bin/" + entry, "touch '" + marker.string() + "'");
    tree.write("data/applications/" + entry + ".desktop",
               "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + script.string() + "\n");
    ASSERT_TRUE(open_tool(ToolIntent(tool)).has_value()) << entry;
    EXPECT_TRUE(appears(marker)) << entry;
  }
}

}  // namespace
