// A quiet pass of the sound pane (40 streams, 10 devices, nothing changed), refreshing its graph
// from the cached snapshot on every pass with an unchanged topology: it must make no platform call
// and stay well under a frame (target: under 0.2 ms).
#include <atomic>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "panes/sound/audio_pane.h"

namespace {

using settings::panes::sound::AudioPane;
using settings::panes::sound::AudioServices;

// Counts every platform-facing call made by the stubs below. The benchmark resets it after warm-up
// and fails the run if any timed pass raises it.
std::atomic<long> g_calls{0};

// Builds a fixed topology: 10 sinks, 10 sources and 10 devices with two profiles each, then 40
// streams. Only sink 0 and source 0 get true in their last field.
media::audio::AudioGraph busy_graph() {
  media::audio::AudioGraph graph;
  for (std::uint32_t i = 0; i < 10; ++i) {
    graph.sinks.push_back({fmt::format("sink.{}", i), fmt::format("Output {}", i), 2, 100 + i, 1100 + i, i == 0});
    graph.sources.push_back({fmt::format("source.{}", i), fmt::format("Input {}", i), 1, 200 + i, 1200 + i, i == 0});
    graph.devices.push_back({300 + i, fmt::format("Card {}", i), 1, {{"Analog Stereo", 1, true}, {"Pro Audio", 2, true}}, std::nullopt});
  }
  for (std::uint32_t i = 0; i < 40; ++i) {
    media::audio::AudioStream stream{fmt::format("App {}", i), fmt::format("Track {}", i), 100 + i % 10, 0.5F, 400 + i, i < 30, false};
    (stream.playback ? graph.playback_streams : graph.recording_streams).push_back(std::move(stream));
  }
  return graph;
}

// enumerate returns graph_ by value, so every refresh sees the same topology. graph_ is built
// once, when the object is constructed.
class CachedGraph final : public media::audio::AudioEnumerator {
 public:
  std::expected<media::audio::AudioGraph, orvo_runtime::Failure> enumerate() override { return graph_; }

 private:
  media::audio::AudioGraph graph_ = busy_graph();
};

// Every control method counts through count() and returns a default ControlResult, so any control
// call made during the timed loop shows up in g_calls.
class CountingControl final : public media::audio::GraphControl {
 public:
  media::audio::ControlResult set_default_sink(std::uint32_t) override { return count(); }
  media::audio::ControlResult set_default_source(std::uint32_t) override { return count(); }
  media::audio::ControlResult route_stream(std::uint32_t, std::uint32_t) override { return count(); }
  media::audio::ControlResult unroute_stream(std::uint32_t) override { return count(); }
  media::audio::ControlResult set_node_volume(std::uint32_t, float) override { return count(); }
  media::audio::ControlResult set_node_mute(std::uint32_t, bool) override { return count(); }
  media::audio::ControlResult set_device_profile(std::uint32_t, std::uint32_t) override { return count(); }

 private:
  static media::audio::ControlResult count() {
    ++g_calls;
    return {};
  }
};

class QuietRuntime final : public media::audio_runtime::AudioRuntime {
 public:
  media::audio_runtime::RuntimeCapabilities capabilities() override { return {false, false, true, true}; }
  // Starting a speaker test or a microphone meter counts as a platform call and is refused with an
  // error message.
  std::expected<std::unique_ptr<media::audio_runtime::SpeakerTest>, std::string> start_channel_test(std::string_view,
                                                                                                  bool) override {
    ++g_calls;
    return std::unexpected("not in a benchmark");
  }
  std::expected<std::unique_ptr<media::audio_runtime::MicrophoneMeter>, std::string> start_microphone_meter(
      std::string_view, std::chrono::milliseconds) override {
    ++g_calls;
    return std::unexpected("not in a benchmark");
  }
};

// The setters count their calls. get_volume_state and wpctl_output return fixed answers without
// counting, so reads alone leave g_calls at zero.
AudioServices busy_machine() {
  AudioServices s;
  s.dispatcher = std::make_shared<os_actions::Dispatcher>();
  s.enumerator = std::make_shared<CachedGraph>();
  s.graph_control = std::make_shared<CountingControl>();
  s.runtime = std::make_shared<QuietRuntime>();
  s.set_input_level = [](float) { ++g_calls; return media::audio::ControlResult{}; };
  s.set_default_device = [](std::uint32_t) { ++g_calls; return media::audio::ControlResult{}; };
  s.get_volume_state = [] { return os_actions::audio::VolumeState{0.5F, false}; };
  s.wpctl_output = [](const std::vector<std::string>&) -> std::optional<std::string> { return "Volume: 0.50"; };
  return s;
}

void BM_QuietSoundPass(benchmark::State& state) {
  // Mounted as the pane table mounts it, with no operation running.
  settings::panes::PaneOperationCell operations{std::nullopt};
  settings::panes::OperationStatusCell status{settings::panes::OperationStatus::Idle{}};
  AudioPane pane = AudioPane(busy_machine()).with_pane_operation(operations).with_operation_status(status);
  // With a zero interval, no pass is skipped for lack of elapsed time, so each timed sync goes
  // through the refresh path.
  pane.set_refresh_interval(std::chrono::steady_clock::duration::zero());
  orvo_ui::SyncContext context;
  while (pane.probing()) pane.sync(context);  // the first reading
  pane.sync(context);                           // seeds and adopts the streams
  // Resetting after the warm-up syncs keeps any calls made while probing or adopting streams out
  // of the timed count.
  g_calls = 0;
  for (auto _ : state) {
    pane.sync(context);
  }
  // Even when the run is failed, the counter is still recorded, so the number of calls is
  // reported.
  if (g_calls != 0) state.SkipWithError("a quiet pass called the platform");
  state.counters["platform_calls"] = static_cast<double>(g_calls.load());
}
// Microseconds, so the 0.2 ms target reads as 200.
BENCHMARK(BM_QuietSoundPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
