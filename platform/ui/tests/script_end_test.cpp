// A scripted offscreen run ends when the session ends it (SIGTERM, SIGINT), as a run without a
// script does: also while it sleeps or waits for a control that may still come.
#include <pthread.h>
#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_ui/launch.h"
#include "test_widget.h"

namespace orvo_ui {
namespace {

class ScriptEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptEnd, TheSessionEndingTheRunEndsTheScript) {
  OffscreenBackend backend(200, 100);
  testing::TestWidget root;
  App app;
  FrameLoop loop(backend, root, app, TextRenderer::Metrics::Fixed);
  // The backend takes these signals on the loop's thread: one sent now waits for its next sleep.
  ASSERT_EQ(::pthread_kill(::pthread_self(), SIGTERM), 0);
  const auto ran = loop.run_script(*launch::parse_script(GetParam()), backend);
  EXPECT_TRUE(ran) << ran.error();
}

INSTANTIATE_TEST_SUITE_P(SleepingOrWaiting, ScriptEnd,
                         ::testing::Values("sleep 600000\n", "wait page.never 600\n", "frames 2\nsleep 600000\n"));

}  // namespace
}  // namespace orvo_ui
