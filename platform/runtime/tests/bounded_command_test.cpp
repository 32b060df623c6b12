/*
 * Exercises bounded_command with real child processes, mostly sh scripts: the blocking run, the
 * background spawn_prepared and spawn_streaming, and what happens to commands when the program
 * ends. A successful result is an Output with both streams, truncation flags and a status holding
 * either an exit code or a signal. A failure is an Error with a kind and a display sentence.
 * Lifetimes are checked through /proc: scripts write their pids to temporary files, and wait_until
 * polls until those pids vanish or become zombies. The async tests poll try_wait, which yields
 * Running until the command ends, then its Output or an error such as TimedOut.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "orvo_runtime/bounded_command.h"
#include "orvo_testing/temp_dir.h"
#include "orvo_testing/wait.h"

namespace {

using namespace std::chrono_literals;
using bounded_command::ErrorKind;
using orvo_testing::TempDir;
using orvo_testing::wait_until;

// Builds the argument list for sh -c; the program name itself is passed to run separately.
std::vector<std::string> sh(std::string script) { return {"-c", std::move(script)}; }

// A process that is gone, or a zombie that is no longer ours to reap.
bool process_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  // With no /proc entry the process is gone entirely.
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  // The command name in parentheses may itself hold spaces or parentheses, so the state letter is
  // found after the last ')'. For "1234 (sleep) Z ...", close is 11 and line[13] is 'Z'.
  const auto close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

std::vector<pid_t> read_pids(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<pid_t> pids;
  // Reads whitespace-separated pids until extraction fails. A missing or empty file gives an empty
  // vector.
  for (pid_t pid; in >> pid;) pids.push_back(pid);
  return pids;
}

// Polls a command until it has ended: its output, or the error it ended with (still Running when
// it never ends).
template <class Command>
auto until_ended(Command& command) {
  // Default-constructed, so if wait_until gives up, poll holds the last Running result.
  decltype(command.try_wait()) poll;
  wait_until([&] {
    poll = command.try_wait();
    // Polling stops on an error or on any state other than Running.
    return !poll.has_value() || !std::holds_alternative<bounded_command::AsyncCommand::Running>(*poll);
  });
  return poll;
}

TEST(BoundedCommand, ReturnsBothStreamsAndExitStatusWithLcAllC) {
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  auto result = bounded_command::run("sh", sh("printf 'locale=%s' \"$LC_ALL\"; echo oops >&2; exit 3"), std::nullopt,
                                     bounded_command::kDefaultOutputLimit, 5s);
  ::unsetenv("LC_ALL");
  ASSERT_TRUE(result.has_value()) << result.error().display();
  EXPECT_EQ(result->standard_output, "locale=C");
  EXPECT_EQ(result->standard_error, "oops\n");
  EXPECT_EQ(result->status.code, 3);
  EXPECT_FALSE(result->status.success());
  EXPECT_FALSE(result->standard_output_truncated);
}

TEST(BoundedCommand, ReportsTheSignalThatEndedTheChild) {
  // The shell signals itself, so there is no exit code, only signal 15.
  auto result = bounded_command::run("sh", sh("kill -TERM $$"), std::nullopt, 1024, 5s);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->status.code.has_value());
  EXPECT_EQ(result->status.signal, SIGTERM);
}

TEST(BoundedCommand, InputReachesTheChildAndOutputOverTheCapIsCut) {
  // Three MiB through `cat` with a one MiB cap: both pipes must keep moving without a deadlock.
  std::string input(3 * 1024 * 1024, 'x');
  // A marker at the start proves the kept megabyte is the beginning of the output.
  input.replace(0, 6, "first\n");
  // 3 MiB in with a 1 MiB cap. The output is cut to exactly 1048576 bytes, yet cat still exits
  // successfully, so the cap did not stop it.
  auto result = bounded_command::run("cat", {}, input, 1024 * 1024, 10s);
  ASSERT_TRUE(result.has_value()) << result.error().display();
  EXPECT_TRUE(result->status.success());
  EXPECT_EQ(result->standard_output.size(), 1024u * 1024u);
  EXPECT_TRUE(result->standard_output.starts_with("first\nxxx"));
  EXPECT_TRUE(result->standard_output_truncated);
  EXPECT_FALSE(result->standard_error_truncated);
}

TEST(BoundedCommand, WithoutInputStandardInputIsEmpty) {
  // With std::nullopt, cat must see end of input at once; an input left open would keep it reading
  // until the 5 s limit.
  auto result = bounded_command::run("cat", {}, std::nullopt, 1024, 5s);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->status.success());
  EXPECT_EQ(result->standard_output, "");
}

TEST(BoundedCommand, ChildThatIgnoresItsInputDoesNotHurtTheCaller) {
  // true exits without reading any of its 8 MiB of input. The run must still return the child's
  // successful status.
  auto result = bounded_command::run("true", {}, std::string(8 * 1024 * 1024, 'y'), 1024, 5s);
  ASSERT_TRUE(result.has_value()) << result.error().display();
  EXPECT_TRUE(result->status.success());
}

TEST(BoundedCommand, TimeLimitKillsTheWholeProcessGroupAndReapsTheChild) {
  TempDir dir;
  const auto pid_file = dir.root() / "pids";
  const auto started = std::chrono::steady_clock::now();
  // The script writes its own pid, then the pid of a background 30 s sleep, then waits. The limit
  // is 300 ms.
  auto result = bounded_command::run(
      "sh", sh("echo $$ > " + pid_file.string() + "; sleep 30 & echo $! >> " + pid_file.string() + "; wait"),
      std::nullopt, 1024, 300ms);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ErrorKind::TimedOut);
  // The display sentence quotes the program and gives the limit in milliseconds.
  EXPECT_EQ(result.error().display(), "\"sh\" did not finish within 300 ms and was stopped");
  // Well under the 30 s sleep, so run did not wait for the grandchild.
  EXPECT_LT(elapsed, 5s);

  const auto pids = read_pids(pid_file);
  ASSERT_EQ(pids.size(), 2u);
  // The shell was our child: reaped, so not even a zombie remains.
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pids[0])));
  // Its own child was killed with the group.
  EXPECT_TRUE(wait_until([&] { return process_ended(pids[1]); }));
}

TEST(BoundedCommand, ChildThatLeavesABackgroundProcessHoldingItsPipesStillFinishes) {
  // The background sleep keeps copies of the output pipes open for 3 s after sh exits. The run
  // must still end with sh's own output.
  auto result = bounded_command::run("sh", sh("echo done; sleep 3 &"), std::nullopt, 1024, 10s);
  ASSERT_TRUE(result.has_value()) << result.error().display();
  EXPECT_EQ(result->standard_output, "done\n");
}

TEST(BoundedCommand, MissingProgramGivesItsSentence) {
  // The empty program name is also reported as NotFound, with empty quotes in the sentence.
  for (const std::string program : {"orvo-no-such-program", "/nonexistent/tool", ""}) {
    auto result = bounded_command::run(program, {}, std::nullopt, 1024, 1s);
    ASSERT_FALSE(result.has_value()) << program;
    EXPECT_EQ(result.error().kind, ErrorKind::NotFound);
    EXPECT_EQ(result.error().display(), "program \"" + program + "\" was not found");
  }
}

TEST(BoundedCommand, ProgramIsFoundOnTheCallersPath) {
  TempDir dir;
  const auto stub = dir.root() / "orvo-stub";
  // The stub prints its argument count and first argument. "stub 1: two words" shows the argument
  // is passed as one word, with no splitting by a shell.
  std::ofstream(stub) << "#!/bin/sh\necho \"stub $#: $1\"\n";
  // owner_all is 0700, which makes the script executable for its owner.
  std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
  const std::string old_path = ::getenv("PATH");
  ::setenv("PATH", (dir.root().string() + ":" + old_path).c_str(), 1);
  auto result = bounded_command::run("orvo-stub", std::vector<std::string>{"two words"}, std::nullopt, 1024, 5s);
  ::setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(result.has_value()) << result.error().display();
  EXPECT_EQ(result->standard_output, "stub 1: two words\n");
}

TEST(BoundedCommandAsync, RunsInTheBackgroundAndReportsItsOutput) {
  TempDir dir;
  const auto go = dir.root() / "go";
  // It answers once the test lets it.
  auto command = bounded_command::spawn_prepared(
      {"sh", sh("read line; while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done; echo \"got $line\"")},
      std::string("policy\n"), 1024, 60s);
  ASSERT_TRUE(command.has_value()) << command.error().display();
  auto first = command->try_wait();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(std::holds_alternative<bounded_command::AsyncCommand::Running>(*first));
  // Creating the file releases the script.
  std::ofstream(go).flush();
  const auto ended = until_ended(*command);
  ASSERT_TRUE(ended.has_value()) << ended.error().display();
  const auto* output = std::get_if<bounded_command::Output>(&*ended);
  ASSERT_NE(output, nullptr) << "the command never finished";
  EXPECT_EQ(output->standard_output, "got policy\n");
  EXPECT_TRUE(output->status.success());
}

TEST(BoundedCommandAsync, TimeLimitAndMissingProgramAreErrors) {
  // A missing program is reported by spawn_prepared itself, not later by try_wait.
  auto missing = bounded_command::spawn_prepared({"orvo-no-such-program", {}}, std::nullopt, 1024, 1s);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);

  // The 100 ms limit has to be enforced while the caller is only polling.
  auto slow = bounded_command::spawn_prepared({"sleep", {"30"}}, std::nullopt, 1024, 100ms);
  ASSERT_TRUE(slow.has_value());
  const auto ended = until_ended(*slow);
  ASSERT_FALSE(ended.has_value()) << "the time limit was not enforced";
  EXPECT_EQ(ended.error().kind, ErrorKind::TimedOut);
}

TEST(BoundedCommandAsync, DroppingARunningCommandKillsIt) {
  TempDir dir;
  const auto pid_file = dir.root() / "pid";
  {
    // exec replaces the shell with sleep, so the recorded pid is the sleep itself.
    auto command = bounded_command::spawn_prepared({"sh", sh("echo $$ > " + pid_file.string() + "; exec sleep 30")},
                                                   std::nullopt, 1024, 60s);
    ASSERT_TRUE(command.has_value());
    ASSERT_TRUE(wait_until([&] { return !read_pids(pid_file).empty(); }));
  }
  const auto pids = read_pids(pid_file);
  ASSERT_EQ(pids.size(), 1u);
  // Killed at once; on a busy machine the reaper may take a moment longer than the drop's grace to
  // collect it. Its 30 s sleep is far off.
  const auto proc = "/proc/" + std::to_string(pids[0]);
  EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(proc); }));
}

TEST(BoundedCommandAsync, DroppingAChildThatOutlivesItsSignalReturnsAtOnceAndLeavesNoZombie) {
  TempDir dir;
  const auto pid_file = dir.root() / "pid";
  // With this testing switch off, the drop does not end the child, so the child outlives its
  // signal. The drop must still return within 200 ms.
  bounded_command::testing::deliver_signals(false);
  std::chrono::steady_clock::duration drop_took{};
  {
    auto command = bounded_command::spawn_prepared({"sh", sh("echo $$ > " + pid_file.string() + "; exec sleep 1")},
                                                   std::nullopt, 1024, 60s);
    ASSERT_TRUE(command.has_value());
    ASSERT_TRUE(wait_until([&] { return !read_pids(pid_file).empty(); }));
    const auto start = std::chrono::steady_clock::now();
    { auto dropped = std::move(*command); }
    drop_took = std::chrono::steady_clock::now() - start;
  }
  bounded_command::testing::deliver_signals(true);
  EXPECT_LT(drop_took, 200ms);
  const auto pids = read_pids(pid_file);
  ASSERT_EQ(pids.size(), 1u);
  // Still present right after the drop, which shows the child was not ended by the drop.
  EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(pids[0]))) << "the child was not signalled";
  // It ends by itself within its second and the background reaper leaves nothing behind.
  EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists("/proc/" + std::to_string(pids[0])); }));
}

TEST(BoundedCommandStreaming, OutputArrivesWhileTheCommandRunsAndIsNotKept) {
  TempDir dir;
  const auto go = dir.root() / "go";
  std::mutex mutex;
  std::string heard;
  // It goes on once the test lets it.
  auto command = bounded_command::spawn_streaming(
      {"sh", sh("echo first; while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done; echo second; echo oops >&2")},
      60s, [&](std::string_view piece) {
        std::lock_guard lock(mutex);
        heard += piece;
      });
  ASSERT_TRUE(command.has_value()) << command.error().display();
  auto heard_now = [&] {
    std::lock_guard lock(mutex);
    return heard;
  };
  EXPECT_TRUE(wait_until([&] { return !heard_now().empty(); }));
  // Only the first line has been written before the go file exists.
  EXPECT_EQ(heard_now(), "first\n");
  auto poll = command->try_wait();
  ASSERT_TRUE(poll.has_value());
  EXPECT_TRUE(std::holds_alternative<bounded_command::AsyncCommand::Running>(*poll));
  std::ofstream(go).flush();
  const auto ended = until_ended(*command);
  ASSERT_TRUE(ended.has_value()) << ended.error().display();
  const auto* output = std::get_if<bounded_command::Output>(&*ended);
  ASSERT_NE(output, nullptr) << "the command never finished";
  EXPECT_EQ(heard_now(), "first\nsecond\n");
  // Streamed standard output is handed to the callback and not kept in Output; standard error is
  // still collected.
  EXPECT_EQ(output->standard_output, "");
  EXPECT_EQ(output->standard_error, "oops\n");
}


// A program that ends while a worker of its own waits on a command: the command's group goes with
// it, both when main returns and by quick_exit (the application's end while workers still run).
TEST(BoundedCommandAtExit, GroupsStillRunningAreKilledWhenTheProgramEnds) {
  for (const std::string how : {"return", "quick_exit"}) {
    SCOPED_TRACE(how);
    TempDir dir;
    const auto pid_file = dir.root() / "pid";
    // ORVO_BOUNDED_COMMAND_EXIT_HELPER is the path of the helper program. It starts a sleep
    // through bounded_command, writes the sleep's pid and ends in the given way.
    auto helper = bounded_command::run(ORVO_BOUNDED_COMMAND_EXIT_HELPER, std::vector<std::string>{how, pid_file.string()},
                                       std::nullopt, 4096, 60s);
    ASSERT_TRUE(helper.has_value()) << helper.error().display();
    ASSERT_TRUE(helper->status.success()) << helper->standard_error;
    const auto pids = read_pids(pid_file);
    ASSERT_EQ(pids.size(), 1u);
    // Generous: only a sleep left running for its five minutes misses it.
    const bool ended = wait_until([&] { return process_ended(pids[0]); });
    // The sleep took over its shell's pid by exec. Sending to the negative pid targets the process
    // group with that id, cleaning up if the group survived.
    if (!ended) ::kill(-pids[0], SIGKILL);
    EXPECT_TRUE(ended) << "the sleep outlived the program that started it";
  }
}

// A command started to be left to finish (a firmware installation) is not killed with its program.
TEST(BoundedCommandAtExit, ACommandLeftToFinishOutlivesTheProgram) {
  TempDir dir;
  const auto pid_file = dir.root() / "pid";
  auto helper = bounded_command::run(ORVO_BOUNDED_COMMAND_EXIT_HELPER,
                                     std::vector<std::string>{"let_finish", pid_file.string()}, std::nullopt, 4096, 60s);
  ASSERT_TRUE(helper.has_value()) << helper.error().display();
  ASSERT_TRUE(helper->status.success()) << helper->standard_error;
  const auto pids = read_pids(pid_file);
  ASSERT_EQ(pids.size(), 1u);
  // Gives any kill at program end time to land before checking that the sleep is still running.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(process_ended(pids[0])) << "the command was killed with the program";
  ::kill(-pids[0], SIGKILL);
  ::kill(pids[0], SIGKILL);
}

}  // namespace
