// The caller a client run by a script names: the program that ran it, past the wrappers that only
// ran it (their command line ends with its whole command line), and the topmost of those as the
// program it may go on for; read from a process table laid out by the test.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvo_runtime/system_paths.h"
#include "orvo_ui/door_caller.h"

namespace orvo_ui::door {
namespace {

// Describes one row of the fake process table; lay_out writes it as proc/<pid>/stat and
// proc/<pid>/cmdline under the test root.
struct ProcessRow {
  pid_t pid;
  pid_t parent;
  // Written as field 22 of stat, the start time in proc(5), it becomes the third part of names
  // such as "process:200:2000".
  std::string start;
  std::vector<std::string> args;
  std::string command = "prog";  // as the kernel shows it, in parentheses
};

class DoorCaller : public ::testing::Test {
 protected:
  // Removes the whole temporary root, proc tree included, after each test.
  void TearDown() override { std::filesystem::remove_all(root_); }

  void lay_out(const std::vector<ProcessRow>& table) {
    for (const ProcessRow& p : table) {
      const auto dir = root_ / "proc" / std::to_string(p.pid);
      std::filesystem::create_directories(dir);
      // The command goes between parentheses, as in the kernel's stat line; the last case puts
      // spaces and parentheses inside the commands ("a) (b", "x) y") and expects the same names as
      // plain commands give.
      std::ofstream(dir / "stat") << p.pid << " (" << p.command << ") S " << p.parent
                                  << " 7 7 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 " << p.start
                                  << " 1000 200 18446744073709551615\n";
      std::ofstream line(dir / "cmdline", std::ios::binary);
      // Each argument is followed by a NUL byte, the layout the kernel uses for cmdline.
      for (const std::string& arg : p.args) line << arg << '\0';
    }
  }

  // mkdtemp replaces the XXXXXX in pattern in place; if it fails, the fixed path /tmp/caller is
  // used instead.
  std::filesystem::path root_ = [] {
    char pattern[] = "/tmp/caller-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::filesystem::path(made ? made : "/tmp/caller");
  }();
};

TEST_F(DoorCaller, NamesTheProgramThatRanItPastTheWrappersThatOnlyRanIt) {
  const std::vector<std::string> tool{"orvo-settings-actions", "invoke", "r", "a"};
  // Puts wrapper words in front of the tool's whole command line, e.g. with({"timeout", "30"})
  // gives timeout 30 orvo-settings-actions invoke r a.
  const auto with = [&](std::vector<std::string> front) {
    front.insert(front.end(), tool.begin(), tool.end());
    return front;
  };
  // The script is pid 200 with parent 100 and start 2000; its command line, bash run.sh, does not
  // end with the tool's.
  const ProcessRow script{200, 100, "2000", {"bash", "run.sh"}};
  struct Case {
    const char* what;
    std::vector<ProcessRow> table;  // the tool is pid 300
    CallingProgram expected;
  };
  // Worked case "under time and timeout": pid 250's line ends with the tool's, and 240's ends with
  // 250's, so both count as wrappers, while 200's does not. The caller is 200 and continues names
  // the topmost wrapper, 240. In the cases where a shell's text runs more than the tool, expands a
  // variable or is a script file, the shell is the caller itself.
  const Case cases[] = {
      {"run by the script", {script, {300, 200, "3000", tool}}, {"process:200:2000", "process:300:3000"}},
      {"under timeout",
       {script, {250, 200, "2500", with({"timeout", "30"})}, {300, 250, "3000", tool}},
       {"process:200:2000", "process:250:2500"}},
      {"under time and timeout",
       {script, {240, 200, "2400", with({"time", "timeout", "30"})}, {250, 240, "2500", with({"timeout", "30"})},
        {300, 250, "3000", tool}},
       {"process:200:2000", "process:240:2400"}},
      {"run by a shell whose command text is it alone, as its child",
       {script, {250, 200, "2500", {"/bin/sh", "-c", "orvo-settings-actions invoke r a"}}, {300, 250, "3000", tool}},
       {"process:200:2000", "process:250:2500"}},
      {"the same with quotes, redirections, options and a variable set for it",
       {script,
        {250, 200, "2500",
         {"bash", "-e", "-o", "pipefail", "-c", "LC_ALL=C orvo-settings-actions 'invoke' \"r\" a >out 2>&1"}},
        {300, 250, "3000", tool}},
       {"process:200:2000", "process:250:2500"}},
      {"under timeout in a shell's text",
       {script, {240, 200, "2400", {"sh", "-c", "timeout 30 orvo-settings-actions invoke r a"}},
        {250, 240, "2500", with({"timeout", "30"})}, {300, 250, "3000", tool}},
       {"process:200:2000", "process:240:2400"}},
      {"run by a shell whose text runs more than it",
       {script, {250, 200, "2500", {"sh", "-c", "orvo-settings-actions invoke r a; orvo-settings-actions invoke r a"}},
        {300, 250, "3000", tool}},
       {"process:250:2500", "process:300:3000"}},
      {"run by a shell whose text the shell expands",
       {script, {250, 200, "2500", {"sh", "-c", "$TOOL invoke r a"}}, {300, 250, "3000", tool}},
       {"process:250:2500", "process:300:3000"}},
      {"run by a shell given a script file", {script, {250, 200, "2500", {"sh", "orvo-settings-actions invoke r a"}},
        {300, 250, "3000", tool}},
       {"process:250:2500", "process:300:3000"}},
      {"run by a program with the same command line", {script, {250, 200, "2500", tool}, {300, 250, "3000", tool}},
       {"process:250:2500", "process:300:3000"}},
      {"run by a wrapper whose command holds spaces and parentheses",
       {script, {250, 200, "2500", with({"timeout", "30"}), "a) (b"}, {300, 250, "3000", tool, "x) y"}},
       {"process:200:2000", "process:250:2500"}},
  };
  // Each case gets a fresh proc tree, and the override redirects system paths to root_ only for
  // that iteration.
  for (const Case& c : cases) {
    std::filesystem::remove_all(root_ / "proc");
    lay_out(c.table);
    system_paths::ScopedOverride in(root_);
    // Every case asks about pid 300, the tool.
    const CallingProgram named = calling_program(300);
    EXPECT_EQ(named.caller, c.expected.caller) << c.what;
    EXPECT_EQ(named.continues, c.expected.continues) << c.what;
  }
}

TEST_F(DoorCaller, WithoutAProcessTableNamesTheParentAlone) {
  std::filesystem::create_directories(root_ / "proc");
  system_paths::ScopedOverride in(root_);
  // With an empty proc directory, the call with no pid names only the real parent from getppid,
  // with no start time, and leaves continues empty.
  const CallingProgram named = calling_program();
  EXPECT_EQ(named.caller, "process:" + std::to_string(::getppid()));
  EXPECT_EQ(named.continues, "");
}

}  // namespace
}  // namespace orvo_ui::door
