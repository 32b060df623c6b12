/*
 * Tests RealAudioRuntime's channel test and microphone meter against pw-cat stubs on a PATH
 * limited to a temporary tree. The stubs record their arguments and sometimes their pid into
 * files, and either capture the PCM written to them or emit prepared PCM. The helpers decode
 * little-endian 16-bit samples, build square waves, and check through kill with signal 0 whether a
 * recorded stub is gone. The tests check the sound and the recorded arguments, and also check that
 * each child process ends when its duration runs out or its handle is dropped.
 */
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "media/audio_runtime.h"
#include "orvo_testing/wait.h"
#include "temp_tree.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using media::audio_runtime::RealAudioRuntime;
using os_actions_testing::PathPrefix;
using os_actions_testing::TempTree;
using orvo_testing::read_file;
using orvo_testing::wait_until;

std::vector<std::int16_t> samples_of(const std::string& pcm) {
  std::vector<std::int16_t> samples;
  // Each pair of bytes is read low byte first; a trailing odd byte is dropped. For example, bytes
  // 0x00 0x80 give 0x8000, which is -32768.
  for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
    samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(
        static_cast<unsigned char>(pcm[i]) | (static_cast<unsigned char>(pcm[i + 1]) << 8))));
  }
  return samples;
}

// `samples` 16-bit samples of a square wave of height `height`, as little-endian bytes.
std::string square_wave(std::size_t samples, std::int16_t height) {
  std::string pcm;
  for (std::size_t i = 0; i < samples; ++i) {
    // Even samples are +height and odd ones -height. The negative value's two's-complement bits
    // are written, so -3277 becomes 0xF333.
    const auto bits = static_cast<std::uint16_t>(i % 2 == 0 ? height : static_cast<std::int16_t>(-height));
    pcm.push_back(static_cast<char>(bits & 0xFF));
    pcm.push_back(static_cast<char>(bits >> 8));
  }
  return pcm;
}

// Whether the stub whose pid it recorded is still alive or unreaped. The stubs end in `exec`, so
// the recorded process is the one left running.
bool stub_alive(const std::filesystem::path& pid_file) {
  const pid_t pid = std::stoi(read_file(pid_file));
  // Signal 0 delivers nothing and only tests the pid. An unreaped child still answers, and any
  // error other than ESRCH is counted as alive.
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

TEST(ChannelTest, PlaysTheToneOnOneChannelIntoPwCat) {
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "left" : "right");
    TempTree tree;
    const auto heard = tree.root() / "heard.pcm";
    // The stub execs cat, so the tone fed to pw-cat's input lands in heard.pcm and the stub ends
    // only at end of input.
    tree.script("bin/pw-cat", "echo \"$*\" > '" + (tree.root() / "args").string() + "'; exec /bin/cat > '" +
                                  heard.string() + "'");
    PathPrefix path(tree.root() / "bin", /*only=*/true);
    RealAudioRuntime runtime;
    auto test = runtime.start_channel_test("alsa_output.analog-stereo", left);
    ASSERT_TRUE(test.has_value()) << test.error();
    ASSERT_TRUE(wait_until([&] { return !(*test)->still_running(); }));

    EXPECT_EQ(read_file(tree.root() / "args"),
              "--playback --target alsa_output.analog-stereo --rate 48000 --channels 2 --format s16 -\n");
    const auto samples = samples_of(read_file(heard));
    // 48000 frames at 48000 Hz is one second, and two interleaved channels give 96000 samples.
    ASSERT_EQ(samples.size(), 48000u * 2);  // one second of stereo frames
    int loudest_played = 0, loudest_silent = 0;
    // Frames are interleaved left then right, so index 0 of each pair is the left channel.
    for (std::size_t i = 0; i < samples.size(); i += 2) {
      const int played = std::abs(samples[i + (left ? 0 : 1)]);
      const int silent = std::abs(samples[i + (left ? 1 : 0)]);
      loudest_played = std::max(loudest_played, played);
      loudest_silent = std::max(loudest_silent, silent);
    }
    EXPECT_EQ(loudest_silent, 0);
    EXPECT_GT(loudest_played, 3000);  // audible but quiet
    // 16384 is half of full scale.
    EXPECT_LT(loudest_played, 16384);
  }
}

TEST(MicrophoneMeter, FollowsTheLevelAndEndsAfterItsDurationLeavingNothingBehind) {
  TempTree tree;
  // 1600 samples at the meter's 16000 Hz rate last 100 ms.
  tree.write("quiet.pcm", square_wave(1600, 3277));   // 0.1 of full scale, 100 ms
  tree.write("loud.pcm", square_wave(1600, 19661));   // 0.6 of full scale
  // The half-second pause keeps the level at the quiet value long enough to observe. The final
  // exec sleep 30 outlives the meter, so only the runtime can end it.
  tree.script("bin/pw-cat", "echo \"$*\" > '" + (tree.root() / "args").string() + "'; echo $$ > '" +
                                (tree.root() / "pid").string() + "'; /bin/cat '" + (tree.root() / "quiet.pcm").string() +
                                "'; /bin/sleep 0.5; /bin/cat '" + (tree.root() / "loud.pcm").string() +
                                "'; exec /bin/sleep 30");
  PathPrefix path(tree.root() / "bin", /*only=*/true);
  // The entries counted here are compared at the end to show the meter adds no files of its own.
  const auto files_before = std::distance(std::filesystem::directory_iterator(tree.root()), {});
  RealAudioRuntime runtime;
  const auto started = Clock::now();
  auto meter = runtime.start_microphone_meter("alsa_input.analog-stereo", 1500ms);
  ASSERT_TRUE(meter.has_value()) << meter.error();

  EXPECT_TRUE(wait_until([&] { return std::abs((*meter)->level() - 0.1f) < 0.01f; }));
  EXPECT_TRUE((*meter)->still_running());
  EXPECT_TRUE(wait_until([&] { return std::abs((*meter)->level() - 0.6f) < 0.01f; }));
  EXPECT_TRUE(wait_until([&] { return !(*meter)->still_running(); }));
  // The meter ran for about its 1500 ms, even though its stub would have gone on for 30 s.
  EXPECT_GE(Clock::now() - started, 1400ms);

  EXPECT_EQ(read_file(tree.root() / "args"),
            "--record --target alsa_input.analog-stereo --rate 16000 --channels 1 --format s16 -\n");
  // False means the child was both killed and reaped.
  EXPECT_FALSE(stub_alive(tree.root() / "pid"));
  // The stub's own two notes are the only new files: the meter writes nothing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.root()), {}), files_before + 2);
}

TEST(AudioRuntime, DroppingAHandleEndsItsChild) {
  TempTree tree;
  const auto pid = tree.root() / "pid";
  // Written aside and moved into place, so the file never shows without its number.
  tree.script("bin/pw-cat", "echo $$ > '" + pid.string() + ".new'; /bin/mv '" + pid.string() + ".new' '" + pid.string() +
                                "'; exec /bin/sleep 30");
  PathPrefix path(tree.root() / "bin", /*only=*/true);
  RealAudioRuntime runtime;
  {
    auto test = runtime.start_channel_test("sink", true);
    ASSERT_TRUE(test.has_value());
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(pid); }));
  }
  EXPECT_FALSE(stub_alive(pid));
  // Removing the old pid file makes the next wait see the new stub's number, not the previous one.
  std::filesystem::remove(pid);
  {
    // The 8 s duration outlasts the test, so only dropping the handle can end this child.
    auto meter = runtime.start_microphone_meter("source", 8s);
    ASSERT_TRUE(meter.has_value());
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(pid); }));
    EXPECT_TRUE((*meter)->still_running());
  }
  EXPECT_FALSE(stub_alive(pid));
}

TEST(AudioRuntime, TheTestsAreOfferedOnlyWithPwCat) {
  TempTree tree;
  PathPrefix path(tree.root() / "bin", /*only=*/true);
  RealAudioRuntime runtime;
  auto none = runtime.capabilities();
  EXPECT_FALSE(none.channel_test || none.microphone_meter || none.balance || none.mono_output);
  auto test = runtime.start_channel_test("sink", true);
  ASSERT_FALSE(test.has_value());
  EXPECT_EQ(test.error(), "program \"pw-cat\" was not found");

  tree.script("bin/pw-cat", "exit 0");
  // The same runtime reports the new stub, so capabilities are looked up on each call rather than
  // once. Balance and mono output stay off even with pw-cat.
  auto some = runtime.capabilities();
  EXPECT_TRUE(some.channel_test && some.microphone_meter);
  EXPECT_FALSE(some.balance || some.mono_output);
}

}  // namespace
