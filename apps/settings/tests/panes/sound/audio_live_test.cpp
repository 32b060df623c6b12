// The Sound page left open while the sound server starts and stops, with stand-ins for its tools
// that answer only while a flag file says the server runs: it follows with no input, within two
// seconds each way.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "harness/stub_programs.h"
#include "panes/service_presence.h"
#include "panes/sound/audio_pane.h"

namespace settings::panes::sound {
namespace {

using namespace std::chrono_literals;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::texts_of;


// The tools as they behave with the server running (the flag exists) and without it.
void install_server_tools(panes::testing::StubPrograms& stubs, const std::filesystem::path& flag) {
  const std::string down = "echo 'Could not connect to PipeWire' >&2; exit 1\n";
  const std::string fixture = std::string(ORVO_SOUND_FIXTURES) + "/pw-dump-two-outputs.json";
  stubs.script("pw-dump", "[ -e '" + flag.string() + "' ] || { " + down + "}\nexec /bin/cat '" + fixture + "'\n");
  stubs.script("wpctl", "[ -e '" + flag.string() + "' ] || { " + down +
                            "}\n[ \"$1\" = get-volume ] && echo 'Volume: 0.40'\nexit 0\n");
}

TEST(SoundPageFollowsItsServer, AServerThatStartsIsReadAndOneThatStopsBringsTheCaptionBack) {
  PaneHarness harness;
  panes::testing::StubPrograms stubs(harness.home().root() / "stubs");
  const auto flag = harness.home().root() / "server-up";
  install_server_tools(stubs, flag);

  AudioPane pane;
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return !pane.probing() && pane.presence().missing(); }, 8s))
      << "opens with the caption";

  std::ofstream(flag) << "up";
  EXPECT_TRUE(loop.frames_until([&] { return !pane.probing() && !pane.presence().missing() && !pane.output_devices().empty(); },
                           2s))
      << "read within two seconds of the server starting, with no input";
  loop.frame();
  EXPECT_EQ(find_widget(pane, kServiceMissingId), nullptr);
  auto* mute = find_widget(pane, "audio.mute");
  ASSERT_NE(mute, nullptr);
  EXPECT_TRUE(mute->is_enabled()) << "the controls are live";
  EXPECT_FLOAT_EQ(pane.applied_output_volume(), 0.40F);

  std::filesystem::remove(flag);
  EXPECT_TRUE(loop.frames_until([&] { return pane.presence().missing(); }, 2s))
      << "the caption is back within two seconds of the server stopping";
  loop.frame();
  EXPECT_NE(find_widget(pane, kServiceMissingId), nullptr);
  EXPECT_TRUE(pane.output_devices().empty());
  EXPECT_TRUE(pane.graph().sinks.empty() && pane.graph().playback_streams.empty()) << "no stale state";
  mute = find_widget(pane, "audio.mute");
  ASSERT_NE(mute, nullptr);
  EXPECT_FALSE(mute->is_enabled()) << "the controls rest";
}

}  // namespace
}  // namespace settings::panes::sound
