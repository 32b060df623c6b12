// Device Privacy & Security and About end to end: the application running offscreen with stub
// base-system programs first on PATH and the two tools they open installed in a temporary data
// directory, driven by orvo-settings-actions.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "harness/stub_programs.h"
#include "orvo_testing/scoped_env.h"
#include "orvo_testing/temp_dir.h"

namespace settings::door_tests {
namespace {

using namespace std::chrono_literals;
using orvo_testing::ScopedEnv;
using panes::testing::StubPrograms;

// Reads a test fixture by name from the ORVO_OS_FIXTURES directory; here it supplies the pw-dump
// stub's JSON answer.
std::string fixture(const char* name) { return orvo_testing::read_file(std::string(ORVO_OS_FIXTURES) + "/" + name); }

// A tool's desktop entry whose program writes its arguments to `marker`.
void install_tool(const std::filesystem::path& data, std::string_view desktop_id, const std::filesystem::path& marker) {
  // The program sits under data/bin and is named after the desktop id; the entry's Exec line below
  // names it by this absolute path.
  const auto program = data / "bin" / desktop_id;
  std::filesystem::create_directories(program.parent_path());
  // The script writes to marker.part and then moves it onto the marker, so the marker only appears
  // with its whole text and when_written never reads a partial line; for example, run with
  // --page=2 it leaves "opened --page=2\n".
  std::ofstream(program) << "#!/bin/sh\necho \"opened $*\" > '" << marker.string() << ".part'\n/bin/mv '" << marker.string()
                         << ".part' '" << marker.string() << "'\n";
  // owner_all replaces every permission bit with read, write and execute for the owner, which the
  // launcher needs to run the script.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // Entries go in data/applications, where desktop entries are looked up once XDG_DATA_HOME points
  // at data.
  const auto entry = data / "applications" / (std::string(desktop_id) + ".desktop");
  std::filesystem::create_directories(entry.parent_path());
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << desktop_id << "\nExec=" << program.string()
                       << "\n";
}

// The file's text once it exists, waiting at most 20 s; empty when it never appears.
std::string when_written(const std::filesystem::path& path) {
  // 400 checks 50 ms apart make the 20 s limit; read_file runs even when the loop gives up.
  for (int i = 0; i < 400 && !std::filesystem::exists(path); ++i) std::this_thread::sleep_for(50ms);
  return read_file(path);
}

// The stub log's lines of the device checks, once all four have run (at most 30 s).
std::vector<std::string> device_checks(const StubPrograms& stubs) {
  std::vector<std::string> checks;
  // 600 rounds of 50 ms make the 30 s limit; each round rebuilds the list from the whole log, so
  // it keeps the log's order.
  for (int i = 0; i < 600; ++i) {
    checks.clear();
    for (const auto& line : stubs.log()) {
      // The trailing space keeps a longer program name that merely begins with one of these from
      // matching.
      for (const char* program : {"findmnt ", "lsblk ", "firewall-cmd ", "nft "}) {
        if (line.starts_with(program)) checks.push_back(line);
      }
    }
    // At least four, not exactly four, so a repeated check still ends the wait; the equality check
    // in the test then reports the extra line.
    if (checks.size() >= 4) break;
    std::this_thread::sleep_for(50ms);
  }
  return checks;
}

TEST(PrivacyAboutEndToEnd, OpeningThePagesRunsTheChecksAndTheirButtonsOpenTheTools) {
  OffscreenApp app;
  StubPrograms stubs(app.home() / "stubs");
  stubs.answer("findmnt", "/dev/mapper/luks-root\n");
  stubs.answer("lsblk", "crypt\ndisk\n");
  // firewall-cmd answers with exit status 252 as well as text; the test only requires that it is
  // run.
  stubs.answer("firewall-cmd", "not running\n", 252);
  stubs.answer("nft", "table inet filter {\n}\n");
  stubs.answer("wpctl", "Volume: 1.00\n");
  stubs.answer("pw-dump", fixture("pw-dump-capture.json"));
  const auto data = app.home() / "data";
  install_tool(data, "so.orvo.WorkspaceSettings", app.home() / "workspace-settings-opened");
  install_tool(data, "so.orvo.IdentityBackup", app.home() / "identity-backup-opened");
  // Both variables are set before start so the started application looks for the tools only in the
  // test's data directory; XDG_DATA_DIRS names a directory that is never created.
  ScopedEnv data_home("XDG_DATA_HOME", data.string());
  ScopedEnv data_dirs("XDG_DATA_DIRS", (app.home() / "no-system-data").string());
  ASSERT_TRUE(app.start()) << app.process().err();

  ToolRun open = app.tool({"invoke", "settings.section:permissions", "open"});
  ASSERT_EQ(open.status, 0) << open.err;
  // The lsblk line carries the device findmnt answered, so findmnt must run, and be answered,
  // before lsblk.
  const std::vector<std::string> expected{"findmnt -no SOURCE /", "lsblk -s -n -o TYPE /dev/mapper/luks-root",
                                          "firewall-cmd --state", "nft list ruleset"};
  EXPECT_EQ(device_checks(stubs), expected);

  ToolRun workspace = app.tool({"invoke", "orvo.control:open-workspace-privacy", "invoke"});
  EXPECT_EQ(workspace.status, 0) << workspace.out << workspace.err;
  EXPECT_EQ(when_written(app.home() / "workspace-settings-opened"), "opened --page=2\n");

  ToolRun about = app.tool({"invoke", "settings.section:about", "open"});
  ASSERT_EQ(about.status, 0) << about.err;
  ToolRun backup = app.tool({"invoke", "orvo.control:about.identity-backup.button", "invoke"});
  EXPECT_EQ(backup.status, 0) << backup.out << backup.err;
  // The identity tool is opened with no arguments, so $* is empty and only the space after
  // "opened" remains.
  EXPECT_EQ(when_written(app.home() / "identity-backup-opened"), "opened \n");

  EXPECT_EQ(app.stop(), 0) << app.process().err();
}

}  // namespace
}  // namespace settings::door_tests
