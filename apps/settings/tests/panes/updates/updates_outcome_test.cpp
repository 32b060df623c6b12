// Rolling back needs an earlier image: without one the request is refused before any command runs,
// in the pane and from outside with no system services.
#include <csignal>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "fake_update_system.h"
#include "harness/pane_harness.h"
#include "harness/stub_programs.h"
#include "panes/updates/updates_pane.h"

namespace settings::panes::updates {
namespace {

using panes::OperationStatus;
using testing::Answer;
using testing::FakeUpdateSystem;
using Op = actions::UpdateOperation;

// The exact command a rollback would run. Every check here expects it to appear zero times, in the
// fake's record or in the stub log, so a refused rollback must stop before this command is issued.
constexpr std::string_view kRollbackLine = "systemctl start --wait orvo-deployment-rollback.service";
// A status reading that names a previous image. It is used only as the first reading of the case
// where the image is gone by the time the rollback asks again.
constexpr std::string_view kWithRollback = R"({"status":{"rollback":{"image":{"image":{"image":"quay.io/orvo/os:42"}}}}})";

// Three ways to lack an earlier image: none at load, one at load that is gone when the rollback
// reads again, and no status program at all. Each must end Failed with kNoEarlierImage, set the
// same pane message and run no rollback command.
TEST(UpdatesOutcomes, RollbackWithoutAnEarlierImageRunsNothing) {
  struct Case {
    const char* name;
    std::string status_at_start;
    std::string status_at_rollback;  // the image may go after the page's reading
  };
  for (const Case& c : {Case{"none from the start", R"({"status":{"rollback":null}})", R"({"status":{"rollback":null}})"},
                        Case{"gone since the reading", std::string(kWithRollback), R"({"status":{}})"},
                        Case{"no bootc at all", "", ""}}) {
    SCOPED_TRACE(c.name);
    panes::testing::PaneHarness harness;
    auto fake = std::make_shared<FakeUpdateSystem>();
    // An empty JSON string stands for a machine without the status program. It is answered with
    // exit code 127 and a not-found message, while any other string is answered with exit 0 and
    // the JSON on standard output.
    const auto status_answer = [](const std::string& json) {
      return json.empty() ? Answer{127, "", "bootc: not found\n"} : Answer{0, json, ""};
    };
    fake->answer("bootc status --format json", status_answer(c.status_at_start));
    UpdatesPane pane =
        UpdatesPane(fake->services()).with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell());
    // The first reading must have arrived, so the rollback is judged against a loaded page and not
    // queued behind the load.
    ASSERT_TRUE(panes::testing::PaneHarness::passes_until(pane, [&] { return pane.state().loaded; }));
    // The answer is swapped after the load. The "gone since the reading" case can only fail the
    // rollback if the pane reads the status again at rollback time instead of trusting the image
    // it read first.
    fake->answer("bootc status --format json", status_answer(c.status_at_rollback));
    const std::string key = harness.hand_over(Op::Rollback{});
    EXPECT_TRUE(panes::testing::PaneHarness::passes_until(pane, [&] { return !harness.status().is_running(key); }));
    EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Failed{key, std::string(kNoEarlierImage)}));
    EXPECT_EQ(pane.state().message, std::string(kNoEarlierImage));
    EXPECT_EQ(fake->count(std::string(kRollbackLine)), 0);
    EXPECT_TRUE(fake->wait_for_workers());
  }
}

// The same refusal through the command-line tool against a running offscreen app. systemctl is a
// stub whose calls land in a log, so zero matching lines shows nothing was started. Exit status 1
// and the sentence on stderr are what the outside caller sees.
TEST(UpdatesOutcomes, RollbackFromOutsideWithoutSystemServicesIsRefused) {
  door_tests::OffscreenApp app;
  panes::testing::StubPrograms stubs(app.home() / "stubs");
  stubs.answer("systemctl", "");  // records what would have been started
  ASSERT_TRUE(app.start()) << app.process().err();
  const auto run = app.tool({"--timeout", "20", "invoke", "settings.section:updates", "rollback"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find(kNoEarlierImage), std::string::npos) << run.err;
  const auto log = stubs.log();
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string(kRollbackLine)), 0);
  // After the refused request the app must still stop on SIGTERM with exit code 0.
  app.process().signal(SIGTERM);
  EXPECT_EQ(app.process().wait(), 0) << app.process().err();
}

}  // namespace
}  // namespace settings::panes::updates
