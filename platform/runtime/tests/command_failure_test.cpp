// The kind each end of a command carries: a program that is not there, the time limit, its exit.
#include <gtest/gtest.h>

#include "orvo_runtime/command_failure.h"

namespace {

using namespace std::chrono_literals;
using orvo_runtime::FailureKind;

// Runs a script through sh -c with a 1024-byte output limit and, unless given, a 5 s time limit.
std::expected<bounded_command::Output, bounded_command::Error> run_sh(const std::string& script,
                                                                      std::chrono::milliseconds limit = 5s) {
  const std::vector<std::string> arguments{"-c", script};
  return bounded_command::run("sh", arguments, std::nullopt, 1024, limit);
}

TEST(CommandFailureKind, MissingProgramIsNotInstalledAndTheTimeLimitTimesOut) {
  const auto missing = bounded_command::run("/nonexistent/orvo-tool", {}, std::nullopt, 1024, 1s);
  ASSERT_FALSE(missing);
  const auto not_installed = bounded_command::failure_of(missing.error());
  EXPECT_EQ(not_installed.kind, FailureKind::NotInstalled);
  // The subject names only the last path component: "/nonexistent/orvo-tool" becomes "the program
  // orvo-tool".
  EXPECT_EQ(not_installed.subject, "the program orvo-tool");
  EXPECT_TRUE(not_installed.says_missing());

  const auto slow = run_sh("sleep 10", 200ms);
  ASSERT_FALSE(slow);
  const auto timed_out = bounded_command::failure_of(slow.error());
  EXPECT_EQ(timed_out.kind, FailureKind::TimedOut);
  EXPECT_EQ(timed_out.subject, "the program sh");
  EXPECT_FALSE(timed_out.says_missing());
}

TEST(CommandFailureKind, AnUnsuccessfulExitIsTheProgramsOwnFailure) {
  struct Case {
    std::string script;
    std::string text;
  };
  // The text is the child's standard error when there is any; otherwise it is a sentence built
  // from the exit code or from the signal, 15 being SIGTERM.
  const Case cases[] = {
      {"echo 'no such device' >&2; exit 3", "no such device"},
      {"exit 4", "sh exited with status 4"},
      {"kill -TERM $$", "sh was ended by signal 15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const auto ran = run_sh(c.script);
    ASSERT_TRUE(ran) << ran.error().display();
    ASSERT_FALSE(ran->status.success());
    // exit_failure takes the program name and a run that finished with an unsuccessful status. It
    // classifies the result as the program's own failure, kind Other.
    const auto failure = bounded_command::exit_failure("sh", *ran);
    EXPECT_EQ(failure.kind, FailureKind::Other);
    EXPECT_EQ(failure.text, c.text);
  }
}

}  // namespace
