// While the sound service takes its time over a volume change, the sentence that says so shows on
// the volume's own line: every control below it stays where the person saw it, so a press aimed at
// Mute still lands on Mute.
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_audio.h"
#include "harness/pane_harness.h"
#include "panes/sound/audio_pane.h"

namespace settings::panes::sound::testing::waiting_in_place {
namespace {

using namespace std::chrono_literals;
using actions::AudioOperation;
using panes::PaneOperation;
using panes::testing::answered_beside;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;

const std::string kWaiting = "Waiting for the sound service to apply the change\u2026";

TEST(SoundWaitingInPlace, TheVolumesWaitingSentenceMovesNoControlBelowIt) {
  // The standard window and the harness's narrow one, where the sentence has the least room.
  for (const auto& [width, height] : {std::pair{1280u, 800u}, std::pair{480u, 600u}}) {
    SCOPED_TRACE(width);
    PaneHarness harness;
    auto audio = std::make_shared<FakeAudio>();
    audio->graph = sample_graph();
    AudioPane pane = AudioPane(fake_services(audio))
                         .with_pane_operation(harness.operation_cell())
                         .with_operation_status(harness.status_cell());
    PaneInALoop loop(pane, width, height);
    ASSERT_TRUE(loop.frames_until([&] { return !pane.probing(); }, 10s));
    loop.frame();
    const std::vector<std::string> below = {"audio.mute", std::string(kInputVolumeKey)};
    std::vector<orvo_ui::Rect> before;
    for (const std::string& id : below) {
      ASSERT_NE(find_widget(pane, id), nullptr) << id;
      before.push_back(find_widget(pane, id)->get_rect());
    }
    const orvo_ui::Rect volume_before = find_widget(pane, kVolumeKey)->get_rect();

    std::promise<void> open;
    audio->gate = open.get_future().share();
    const std::string key = harness.hand_over(PaneOperation(AudioOperation(AudioOperation::SetOutputVolume{0.4})));
    ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, kWaiting); }, 10s));
    loop.frame();
    EXPECT_TRUE(answered_beside(pane, kVolumeKey, kWaiting));
    EXPECT_EQ(find_widget(pane, kVolumeKey)->get_rect(), volume_before);
    for (std::size_t i = 0; i < below.size(); ++i) EXPECT_EQ(find_widget(pane, below[i])->get_rect(), before[i]) << below[i];

    open.set_value();
    ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(key); }, 10s));
    ASSERT_TRUE(loop.frames_until([&] { return !shows_text(pane, kWaiting); }, 2s));
    for (std::size_t i = 0; i < below.size(); ++i) EXPECT_EQ(find_widget(pane, below[i])->get_rect(), before[i]) << below[i];
  }
}

}  // namespace
}  // namespace settings::panes::sound::testing::waiting_in_place
