// The Sound page behind the root's runner while the sound service takes its time over a volume
// change: only the volume slider rests; Mute, the input level and the device profiles stay live, and
// a mute asked meanwhile is carried out and answered while the volume change still waits, which then
// ends with its own answer.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "device_local/device_probe.h"
#include "fake_audio.h"
#include "harness/pane_harness.h"
#include "orvo_ui/widgets/slider.h"
#include "panes/sound/audio_pane.h"

namespace settings::panes::sound::testing::resting {
namespace {

using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;

const std::string kWaiting = "Waiting for the sound service to apply the change\u2026";
constexpr std::string_view kAudioKind = "settings.audio-operation";


orvo_ui::RequestId request(std::uint8_t n) {
  orvo_ui::RequestId id{};
  id[0] = n;
  return id;
}

bool enabled(AudioPane& pane, std::string_view id) {
  auto* control = find_widget(pane, id);
  return control && control->is_enabled();
}

TEST(SoundSlowVolumeChange, OnlyTheVolumeRestsAndMuteAnswersMeanwhile) {
  PaneHarness harness;
  settings_app::SettingsApp& app = harness.app();
  // Volume and mute need nothing of the machine read for the runner's checks.
  app.set_device_probe(std::make_shared<device_local::UnreadDeviceProbe>("not read in this test"));
  auto audio = std::make_shared<FakeAudio>();
  audio->graph = sample_graph();
  std::promise<void> open;
  audio->gates["set_volume"] = open.get_future().share();
  AudioPane pane = AudioPane(fake_services(audio))
                       .with_pane_operation(harness.operation_cell())
                       .with_operation_status(harness.status_cell())
                       .with_parked_operations(app.parked_operations());
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return !pane.probing(); }));

  std::optional<orvo_ui::OperationCompletion> ended[3];
  const auto start = [&](std::uint8_t n, std::string_view payload) {
    return app.start_resource_operation_with_document(request(n), orvo_ui::OperationClass::Effect, kAudioKind, payload,
                                                      nullptr);
  };
  // Frames as the window runs them: the page's pass, then the toolkit's poll of every request.
  const auto polled = [&](const std::function<bool()>& done) {
    return loop.frames_until([&] {
      for (std::uint8_t n = 1; n <= 2; ++n) {
        if (!ended[n]) ended[n] = app.poll_operation_results(request(n), false);
      }
      return done();
    });
  };

  ASSERT_EQ(start(1, R"({"SetOutputVolume":{"value":0.4}})"), orvo_ui::StartAnswer(orvo_ui::start::InFlight{}));
  ASSERT_TRUE(polled([&] { return shows_text(pane, kWaiting) && !app.operation_running(); }))
      << "the volume change holds the runner";
  EXPECT_FALSE(enabled(pane, kVolumeKey)) << "the volume whose change waits rests";
  for (const std::string_view id : {std::string_view("audio.mute"), kInputVolumeKey, std::string_view("audio.profile.30"),
                                    kOutputDeviceKey}) {
    EXPECT_TRUE(enabled(pane, id)) << id << " rests with the volume";
  }

  ASSERT_EQ(start(2, R"({"SetOutputMuted":{"muted":true}})"), orvo_ui::StartAnswer(orvo_ui::start::InFlight{}))
      << "Mute was refused while the volume change waits";
  ASSERT_TRUE(polled([&] { return ended[2].has_value(); }));
  EXPECT_EQ(*ended[2], orvo_ui::OperationCompletion(orvo_ui::completion::Succeeded{"Output muted."}));
  EXPECT_TRUE(pane.output_muted());
  EXPECT_FALSE(ended[1].has_value()) << "the volume change ended before the sound service answered";
  loop.frame();
  EXPECT_TRUE(enabled(pane, "audio.mute"));
  EXPECT_FALSE(enabled(pane, kVolumeKey));

  open.set_value();
  ASSERT_TRUE(polled([&] { return ended[1].has_value(); }));
  EXPECT_EQ(*ended[1], orvo_ui::OperationCompletion(orvo_ui::completion::Succeeded{"Output volume set to 40%."}));
  EXPECT_TRUE(app.parked_operations().snapshot().empty());
  loop.frame();
  EXPECT_TRUE(enabled(pane, kVolumeKey));
  auto* volume = dynamic_cast<orvo_ui::Slider*>(find_widget(pane, kVolumeKey));
  ASSERT_NE(volume, nullptr);
  EXPECT_NEAR(volume->value(), 0.4, 1e-6);
}

}  // namespace
}  // namespace settings::panes::sound::testing::resting
