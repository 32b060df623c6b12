// The application started offscreen with stand-ins for the sound server's tools first on its PATH,
// and driven from outside with the developer tool.
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "harness/stub_programs.h"
#include "orvo_testing/temp_dir.h"

namespace settings::panes::sound::testing {
namespace {

using door_tests::ToolRun;
using namespace std::chrono_literals;

std::string fixture(const char* name) { return orvo_testing::read_file(std::string(ORVO_SOUND_FIXTURES) + "/" + name); }

TEST(AudioPaneEndToEnd, VolumeRepeatsAtOnceAndFreesTheRunner) {
  door_tests::OffscreenApp app;
  panes::testing::StubPrograms stubs(app.home() / "stubs");
  stubs.answer("wpctl", "Volume: 0.50\n");
  stubs.answer("pw-dump", fixture("pw-dump-two-outputs.json"));
  stubs.answer("pw-metadata", "");
  stubs.script("pw-cat", "exec /bin/cat > /dev/null\n");
  ASSERT_TRUE(app.start()) << app.process().err();

  const std::vector<std::string> volume = {"--timeout", "20", "invoke", "settings.section:sound", "volume",
                                           R"({"value":0.4})"};
  ToolRun first = app.tool(volume);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "Output volume set to 40%.\n") << first.err;
  const auto log = stubs.log();
  EXPECT_NE(std::find(log.begin(), log.end(), "wpctl set-volume @DEFAULT_AUDIO_SINK@ 0.40"), log.end());

  // The same change again ends by itself with its own sentence: a caller that gave up would be told
  // that instead, however long a busy machine took.
  ToolRun again = app.tool(volume);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "Output volume set to 40%.\n") << again.err;

  ToolRun muted = app.tool({"--timeout", "20", "invoke", "settings.section:sound", "muted", R"({"value":true})"});
  EXPECT_EQ(muted.status, 0) << muted.err;
  EXPECT_EQ(muted.out, "Output muted.\n") << muted.err;
  const auto after = stubs.log();
  EXPECT_NE(std::find(after.begin(), after.end(), "wpctl set-mute @DEFAULT_AUDIO_SINK@ 1"), after.end());

  app.process().signal(SIGTERM);
  EXPECT_EQ(app.process().wait(), 0) << app.process().err();
}

}  // namespace
}  // namespace settings::panes::sound::testing
