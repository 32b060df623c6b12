// A scripted offscreen run ends on SIGTERM as the window's run does, also while its script sleeps or
// waits for a control: at once, with its files written.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "offscreen_app.h"

namespace settings::door_tests {
namespace {

using namespace std::chrono_literals;

struct LongStep {
  const char* name;
  const char* script;
};

class ScriptedRun : public ::testing::TestWithParam<LongStep> {};

TEST_P(ScriptedRun, EndsOnSigtermWithItsFilesWritten) {
  OffscreenApp app;
  app.keep_last_frame();
  // The door opens once the run takes its signals; the script's step lasts ten minutes.
  ASSERT_TRUE(app.start_script(GetParam().script)) << app.process().err();
  app.process().signal(SIGTERM);
  // Generous, for a loaded machine: the step itself would take 600 s.
  const std::optional<int> status = app.process().wait({}, 20s);
  ASSERT_TRUE(status) << "still running after SIGTERM";
  EXPECT_EQ(*status, 0) << app.process().err();
  EXPECT_TRUE(std::filesystem::exists(app.last_frame()));
  EXPECT_TRUE(std::filesystem::exists(app.home() / "state.json"));
}

INSTANTIATE_TEST_SUITE_P(LongSteps, ScriptedRun,
                         ::testing::Values(LongStep{"Sleep", "frames 1\nsleep 600000\n"},
                                           LongStep{"Wait", "frames 1\nwait no-such-control 600\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings::door_tests
