// The Sound page while the sound service takes its time over a volume change: the slider shows the
// level asked for and rests alone, the sentence under it says the page waits for the service, the
// previous outcome is gone, and the answer brings the slider back.
#include <chrono>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "fake_audio.h"
#include "harness/pane_harness.h"
#include "orvo_ui/widgets/slider.h"
#include "panes/sound/audio_pane.h"

namespace settings::panes::sound::testing {
namespace {

using namespace std::chrono_literals;
using actions::AudioOperation;
using panes::OperationStatus;
using panes::PaneOperation;
using panes::testing::answered_beside;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;

const std::string kWaiting = "Waiting for the sound service to apply the change\u2026";

TEST(SoundChangeInFlight, AVolumeChangeShowsThatItWaitsForTheSoundService) {
  PaneHarness harness;
  auto audio = std::make_shared<FakeAudio>();
  audio->graph = sample_graph();
  audio->failures["set_mute"] = "the sink is busy";
  AudioPane pane = AudioPane(fake_services(audio))
                       .with_pane_operation(harness.operation_cell())
                       .with_operation_status(harness.status_cell());
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return !pane.probing(); }, 10s));

  // A refused change leaves its sentence on the Output card.
  const std::string muting = harness.hand_over(PaneOperation(AudioOperation(AudioOperation::SetOutputMuted{true})));
  ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(muting); }, 10s));
  const std::string refused = "Mute could not be changed: the sink is busy";
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, refused); }, 2s));

  // The service now holds the next change.
  std::promise<void> open;
  audio->gate = open.get_future().share();
  const std::string key = harness.hand_over(PaneOperation(AudioOperation(AudioOperation::SetOutputVolume{0.4})));
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, kWaiting); }, 10s))
      << "the page never said that it waits";
  EXPECT_FALSE(shows_text(pane, refused)) << "the previous outcome is still shown";
  auto* volume = dynamic_cast<orvo_ui::Slider*>(find_widget(pane, kVolumeKey));
  ASSERT_NE(volume, nullptr);
  EXPECT_NEAR(volume->value(), 0.4, 1e-6) << "the volume shows as asked for";
  EXPECT_FALSE(volume->is_enabled()) << "the volume rests while the service works";
  EXPECT_TRUE(find_widget(pane, "audio.mute")->is_enabled()) << "the others rest with the volume";
  EXPECT_TRUE(answered_beside(pane, kVolumeKey, kWaiting));
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Running{key}));

  open.set_value();
  ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(key); }, 10s));
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Succeeded{key, "Output volume set to 40%."}));
  ASSERT_TRUE(loop.frames_until([&] { return !shows_text(pane, kWaiting); }, 2s));
  volume = dynamic_cast<orvo_ui::Slider*>(find_widget(pane, kVolumeKey));
  ASSERT_NE(volume, nullptr);
  EXPECT_TRUE(volume->is_enabled());
  EXPECT_NEAR(volume->value(), 0.4, 1e-6);
}

}  // namespace
}  // namespace settings::panes::sound::testing
