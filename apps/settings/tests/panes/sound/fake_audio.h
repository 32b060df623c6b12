/*
 * Fakes of the Sound pane's services that all share one FakeAudio through shared_ptr, so a test
 * sets that object up before the pane runs and reads it afterwards. Each change, whether from the
 * dispatcher, the graph control, the runtime or the two lambdas in fake_services, goes through
 * FakeAudio::call. call waits on any gate, records the line, counts the answer and turns a chosen
 * failure into an error. The enumerator and get_volume_state only read FakeAudio and record
 * nothing. The runtime's handles share a FakeTestState with the test, which is how the test steers
 * a running speaker test or meter.
 */
#pragma once
// A sound system for pane tests: a graph the test edits, every call recorded as one line
// ("set_volume 40", "route_stream 7 1050"), failures chosen per call name, and speaker and
// microphone tests whose progress the test drives.
#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "panes/sound/audio_services.h"

namespace settings::panes::sound::testing {

// A running test as the fake runtime hands it out.
struct FakeTestState {
  // The node name the pane passed when it started the test.
  std::string node;
  // Channel of a speaker test; meters keep the default false.
  bool left = false;
  // still_running() answers this, so a test ends a speaker test or meter by setting it to false.
  bool running = true;
  float level = 0;
  // Set by the Handle's destructor, so a test can see that the pane let go of the test.
  bool dropped = false;
};

struct FakeAudio {
  media::audio::AudioGraph graph;
  // What get_volume_state answers: half volume, unmuted, unless a test replaces it with a value or
  // a Failure.
  std::expected<os_actions::audio::VolumeState, orvo_runtime::Failure> volume_state = os_actions::audio::VolumeState{0.5F, false};
  // What wpctl_output answers for any arguments whose first one is not "status".
  std::optional<std::string> input_answer = "Volume: 0.60";
  std::optional<std::string> status_answer;
  media::audio_runtime::RuntimeCapabilities capabilities{true, true, true, true};
  // Lines in the order they took calls_lock, which for changes running at once need not be the
  // order they started.
  std::vector<std::string> calls;
  // Call name → the error it answers.
  std::map<std::string, std::string> failures;
  std::vector<std::shared_ptr<FakeTestState>> speaker_tests;
  std::vector<std::shared_ptr<FakeTestState>> meters;

  // While valid, every change and every `wpctl` reading waits for it (they run on the pane's workers).
  std::shared_future<void> gate;
  // Call name → what calls of that name alone wait for (set before the pane runs).
  std::map<std::string, std::shared_future<void>> gates;
  // Counts every call that got past its gates, failing ones included. It is atomic so a test
  // thread can read it while workers call.
  std::atomic<int> answered{0};
  // Changes of different controls may run at once.
  std::mutex calls_lock;

  // Both waits happen before the lock is taken, so a call held at its gate never stops calls of
  // other names from being recorded. The line is recorded and counted even when a failure is
  // chosen: with failures["set_mute"] = "the sink is busy", set_mute still records "set_mute true"
  // and then answers that error text.
  media::audio::ControlResult call(std::string name, std::string line) {
    if (gate.valid()) gate.wait();
    if (const auto held = gates.find(name); held != gates.end()) held->second.wait();
    std::lock_guard lock(calls_lock);
    calls.push_back(std::move(line));
    media::audio::ControlResult result;
    if (auto failing = failures.find(name); failing != failures.end()) result = std::unexpected(failing->second);
    ++answered;
    return result;
  }
};

// The dispatcher answers in words only.
inline os_actions::DispatchResult as_text(const media::audio::ControlResult& result) {
  // Success becomes an empty DispatchResult; a failure keeps only its text.
  if (result) return {};
  return std::unexpected(result.error().text);
}

class FakeDispatcher final : public os_actions::Dispatcher {
 public:
  explicit FakeDispatcher(std::shared_ptr<FakeAudio> audio) : audio_(std::move(audio)) {}
  os_actions::DispatchResult set_volume(float percent) const override {
    // {:.0f} rounds to a whole number, so a percent of 40.4 is recorded as "set_volume 40".
    return as_text(audio_->call("set_volume", fmt::format("set_volume {:.0f}", percent)));
  }
  os_actions::DispatchResult set_mute(bool muted) const override {
    // fmt writes the bool as a word, giving "set_mute true" or "set_mute false".
    return as_text(audio_->call("set_mute", fmt::format("set_mute {}", muted)));
  }

 private:
  std::shared_ptr<FakeAudio> audio_;
};

class FakeEnumerator final : public media::audio::AudioEnumerator {
 public:
  explicit FakeEnumerator(std::shared_ptr<FakeAudio> audio) : audio_(std::move(audio)) {}
  // Never fails and returns a copy of the current graph, so edits a test makes show on the next
  // enumeration.
  std::expected<media::audio::AudioGraph, orvo_runtime::Failure> enumerate() override { return audio_->graph; }

 private:
  std::shared_ptr<FakeAudio> audio_;
};

class FakeGraphControl final : public media::audio::GraphControl {
 public:
  explicit FakeGraphControl(std::shared_ptr<FakeAudio> audio) : audio_(std::move(audio)) {}
  media::audio::ControlResult set_default_sink(std::uint32_t id) override {
    return audio_->call("set_default_sink", fmt::format("set_default_sink {}", id));
  }
  media::audio::ControlResult set_default_source(std::uint32_t id) override {
    return audio_->call("set_default_source", fmt::format("set_default_source {}", id));
  }
  media::audio::ControlResult route_stream(std::uint32_t stream, std::uint32_t routing) override {
    return audio_->call("route_stream", fmt::format("route_stream {} {}", stream, routing));
  }
  media::audio::ControlResult unroute_stream(std::uint32_t stream) override {
    return audio_->call("unroute_stream", fmt::format("unroute_stream {}", stream));
  }
  media::audio::ControlResult set_node_volume(std::uint32_t node, float volume) override {
    // Two decimals, so node 70 at 0.8 records "set_node_volume 70 0.80".
    return audio_->call("set_node_volume", fmt::format("set_node_volume {} {:.2f}", node, volume));
  }
  media::audio::ControlResult set_node_mute(std::uint32_t node, bool muted) override {
    return audio_->call("set_node_mute", fmt::format("set_node_mute {} {}", node, muted));
  }
  media::audio::ControlResult set_device_profile(std::uint32_t device, std::uint32_t index) override {
    return audio_->call("set_device_profile", fmt::format("set_device_profile {} {}", device, index));
  }

 private:
  std::shared_ptr<FakeAudio> audio_;
};

class FakeRuntime final : public media::audio_runtime::AudioRuntime {
 public:
  explicit FakeRuntime(std::shared_ptr<FakeAudio> audio) : audio_(std::move(audio)) {}
  media::audio_runtime::RuntimeCapabilities capabilities() override { return audio_->capabilities; }
  std::expected<std::unique_ptr<media::audio_runtime::SpeakerTest>, std::string> start_channel_test(std::string_view node,
                                                                                                  bool left) override {
    // Starting a test goes through call, so gates and failures["channel_test"] apply; a refused
    // start records its line but creates no FakeTestState.
    if (auto done = audio_->call("channel_test", fmt::format("channel_test {} {}", node, left ? "left" : "right")); !done) {
      return std::unexpected(done.error().text);
    }
    auto state = std::make_shared<FakeTestState>(FakeTestState{std::string(node), left});
    audio_->speaker_tests.push_back(state);
    return std::make_unique<Handle>(state);
  }
  std::expected<std::unique_ptr<media::audio_runtime::MicrophoneMeter>, std::string> start_microphone_meter(
      std::string_view node, std::chrono::milliseconds duration) override {
    // Records the duration as milliseconds, so a three-second meter on "alsa_input.mic" records
    // "meter alsa_input.mic 3000".
    if (auto done = audio_->call("meter", fmt::format("meter {} {}", node, duration.count())); !done) {
      return std::unexpected(done.error().text);
    }
    auto state = std::make_shared<FakeTestState>(FakeTestState{std::string(node)});
    audio_->meters.push_back(state);
    return std::make_unique<Handle>(state);
  }

 private:
  // One type serves both interfaces; each method reads the shared state at the moment it is
  // called, so changes the test makes show on the next poll.
  struct Handle final : media::audio_runtime::SpeakerTest, media::audio_runtime::MicrophoneMeter {
    explicit Handle(std::shared_ptr<FakeTestState> state) : state(std::move(state)) {}
    ~Handle() override { state->dropped = true; }
    bool still_running() override { return state->running; }
    float level() override { return state->level; }
    std::shared_ptr<FakeTestState> state;
  };
  std::shared_ptr<FakeAudio> audio_;
};

inline AudioServices fake_services(const std::shared_ptr<FakeAudio>& audio) {
  AudioServices services;
  services.dispatcher = std::make_shared<FakeDispatcher>(audio);
  services.enumerator = std::make_shared<FakeEnumerator>(audio);
  services.graph_control = std::make_shared<FakeGraphControl>(audio);
  services.runtime = std::make_shared<FakeRuntime>(audio);
  // These go through call under their own names, so failures and gates are keyed "input_level" and
  // "set_default".
  services.set_input_level = [audio](float percent) {
    return audio->call("input_level", fmt::format("input_level {:.0f}", percent));
  };
  services.set_default_device = [audio](std::uint32_t id) {
    return audio->call("set_default", fmt::format("set_default {}", id));
  };
  services.get_volume_state = [audio] { return audio->volume_state; };
  // Waits on the shared gate only, not on per-name gates, and records nothing in calls. The first
  // argument picks the answer: "status" gets status_answer, which is empty unless set.
  services.wpctl_output = [audio](const std::vector<std::string>& arguments) -> std::optional<std::string> {
    if (audio->gate.valid()) audio->gate.wait();
    return arguments.front() == "status" ? audio->status_answer : audio->input_answer;
  };
  return services;
}

// Two stereo outputs (the first the default), one microphone, a sound card with three profiles of
// which two are available, two playback streams (one on the second output) and one recording.
inline media::audio::AudioGraph sample_graph() {
  media::audio::AudioGraph graph;
  graph.sinks = {{"alsa_output.speakers", "Built-in Speakers", 2, 40, 1040, true},
                 {"bluez_output.headphones", "Wireless Headphones", 2, 41, 1041, false}};
  graph.sources = {{"alsa_input.mic", "Built-in Microphone", 1, 50, 1050, true}};
  graph.playback_streams = {{"Music", std::string("Night Drive"), 41, 0.8F, 70, true, false},
                            {"Browser", std::nullopt, std::nullopt, std::nullopt, 71, true, false}};
  graph.recording_streams = {{"Recorder", std::nullopt, 50, 0.5F, 72, false, false}};
  graph.devices = {{30, "Built-in Audio", 1, {{"Analog Stereo Output", 1, true}, {"Pro Audio", 2, true}, {"Off", 3, false}}, std::nullopt},
                   {31, "Wireless Headphones", 5, {{"High Fidelity Playback", 5, true}}, std::string("AAC")}};
  return graph;
}

}  // namespace settings::panes::sound::testing
