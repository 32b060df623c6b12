// The sound pane's pass: the tests' progress, the graph refresh, seeding, stream adoption, the
// handed-over operation, the appliers and the end of the operation in hand.
#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "actions/audio_handlers.h"
#include "device_local/device_checks.h"
#include "lib/settings_document.h"
#include "orvo_runtime/overloaded.h"
#include "panes/sound/audio_document.h"
#include "panes/sound/audio_pane.h"

namespace settings::panes::sound {

namespace {

using actions::AudioOperation;
using media::audio::AudioGraph;
using media::audio::AudioNode;
using media::audio::AudioStream;

using orvo_runtime::Overloaded;

// Searches only the list for the given direction. The pointer refers into graph_ and holds only
// until refresh_graph replaces the graph.
const AudioStream* find_stream(const AudioGraph& graph, std::uint32_t stream_id, bool playback) {
  const auto& streams = playback ? graph.playback_streams : graph.recording_streams;
  const auto found = std::find_if(streams.begin(), streams.end(), [&](const AudioStream& s) { return s.id == stream_id; });
  return found == streams.end() ? nullptr : &*found;
}

const AudioNode* find_node(const AudioGraph& graph, std::uint32_t node_id, bool playback) {
  return playback ? graph.sink_by_id(node_id) : graph.source_by_id(node_id);
}

std::string on_off_sentence(bool muted) { return muted ? "Output muted." : "Output unmuted."; }

// Both sentences are appended after a "...could not be changed: " prefix in hand_over.
constexpr std::string_view kStreamGone = "audio stream is no longer available";
constexpr std::string_view kRouteGone = "audio route is no longer available";

}  // namespace

// A pane that is not attached and owns its document moves to the frame's document before the
// shared glue runs the pass.
void AudioPane::sync(orvo_ui::SyncContext& context) {
  if (!attached_ && own_document()) use_frame_document();
  PaneGlue::sync(context);
}

// The order matters. The probe and the handed-over operation are taken first. Tests and the graph
// are refreshed before any document work, so the appliers see the current graph. Replies land
// before seeding. Streams are adopted before hand_over writes to their keys, and settling comes
// last, once the written key's change is known to wait or not.
void AudioPane::sync_pane(Document* document, orvo_ui::SyncContext&) {
  take_probe();
  take_operation();
  // An operation handed over meanwhile waits in hand for the first reading.
  if (probing()) return;
  poll_tests();
  refresh_graph();
  if (!document) return;
  take_change_replies(*document);
  if (needs_seeding_) seed(*document);
  adopt_streams(*document);
  hand_over(*document);
  // The appliers run when the status cell is not attached, or while an audio operation is the
  // running one.
  if (!status_attached_ || audio_operation_running()) run_appliers(*document);
  // The operation in hand waits while its control's change does (in hand without the shell's
  // parked list, or when it asks the control again while an earlier change of it waits).
  operations_.settle(written_key_ && change_waits(*written_key_), settled_);
  // The key written for an earlier operation is dropped once nothing is in hand, so the next
  // settle does not wait on its change.
  if (!operations_.in_hand()) written_key_.reset();
}

void AudioPane::poll_tests() {
  if (speaker_test_ && !speaker_test_->still_running()) {
    speaker_test_.reset();
    set_message("Speaker test finished.");
  }
  if (!microphone_meter_) return;
  const float level = microphone_meter_->level();
  // The move in hundredths of a percent, so that float rounding does not hide a move of exactly 0.02.
  if (std::lround(std::fabs(static_cast<double>(level) - microphone_level_) * 10000.0) >= 200) {
    microphone_level_ = level;
    mark_structure_dirty();
  }
  if (!microphone_meter_->still_running()) {
    microphone_meter_.reset();
    set_message("Microphone test finished; no audio was saved.");
  }
}

void AudioPane::refresh_graph() {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  // The cache's reader counts each change of what it holds and wakes the window for it: a change is
  // taken at once, whatever the interval.
  const std::uint64_t changes = services_.enumerator->changes();
  // A refresh is due in three cases: the enumerator's change counter has moved; the interval is
  // zero, which means every pass; or the interval is not max and no refresh has happened yet or
  // the interval has elapsed since the last one. With a max interval, only the change counter
  // triggers a read.
  const bool due = changes != seen_graph_changes_ || refresh_interval_ == Clock::duration::zero() ||
                   (refresh_interval_ != Clock::duration::max() && (!last_refresh_ || now - *last_refresh_ >= refresh_interval_));
  if (!due) return;
  seen_graph_changes_ = changes;
  last_refresh_ = now;
  auto fresh = services_.enumerator->enumerate();
  if (!fresh) {
    // A server that went leaves nothing on the page that only it could say.
    const bool was_missing = presence_.missing();
    // State is forgotten only when presence_.failed reports true and the server was not already
    // missing. Repeated failures therefore clear the page once.
    if (presence_.failed(fresh.error()) && !was_missing) forget_service_state();
    return;
  }
  if (presence_.missing()) {
    // The server is back: it is read as at opening, and the controls come alive with its answers.
    start_probe();
    return;
  }
  std::string signature = fresh->topology_signature();
  // An equal topology signature leaves graph_, the device lists and every applied map as they
  // were.
  if (signature == graph_signature_) return;
  const auto present = [&](std::uint32_t id) {
    const auto has = [id](const std::vector<AudioStream>& streams) {
      return std::any_of(streams.begin(), streams.end(), [id](const AudioStream& s) { return s.id == id; });
    };
    return has(fresh->playback_streams) || has(fresh->recording_streams);
  };
  // Entries of streams absent from the fresh graph are erased. An id that comes back is then
  // adopted anew from what the graph reports, rather than compared with stale applied values. Any
  // topology change also stops both tests.
  std::erase_if(known_streams_, [&](std::uint32_t id) { return !present(id); });
  std::erase_if(applied_routes_, [&](const auto& entry) { return !present(entry.first); });
  std::erase_if(applied_stream_volumes_, [&](const auto& entry) { return !present(entry.first); });
  std::erase_if(applied_stream_mutes_, [&](const auto& entry) { return !present(entry.first); });
  speaker_test_.reset();
  microphone_meter_.reset();
  graph_ = std::move(*fresh);
  graph_signature_ = std::move(signature);
  rebuild_device_lists();
  mark_structure_dirty();
}

// Writes the opening values and sets each trigger flag to false. For each device whose active
// profile index matches a listed profile, it writes that profile's description and records it as
// applied, so apply_device_profile sees no change. Seeding happens once, until needs_seeding_ is
// set again.
void AudioPane::seed(Document& document) {
  put_number(document, kVolumeKey, initial_output_volume_);
  put_flag(document, kMutedKey, output_muted_);
  put_number(document, kBalanceKey, applied_balance_);
  put_flag(document, kMonoKey, applied_mono_);
  for (std::string_view trigger : {kAdvancedKey, kTestLeftKey, kTestRightKey, kMicTestKey}) put_flag(document, trigger, false);
  put_number(document, kInputVolumeKey, initial_input_volume_);
  if (default_output_name_) put_text(document, kOutputDeviceKey, *default_output_name_);
  if (default_input_name_) put_text(document, kInputDeviceKey, *default_input_name_);
  for (const auto& device : graph_.devices) {
    if (!device.active_profile) continue;
    for (const auto& profile : device.profiles) {
      if (profile.index != *device.active_profile) continue;
      put_text(document, device_profile_key(device.id), profile.description);
      applied_profiles_[device.id] = profile.description;
      break;
    }
  }
  needs_seeding_ = false;
}

// A stream enters the document once, from what the graph reports of it; later changes come only
// through operations. This runs on every pass, so that a stream's keys exist before an operation
// on it is written.
void AudioPane::adopt_streams(Document& document) {
  for (const auto* streams : {&graph_.playback_streams, &graph_.recording_streams}) {
    for (const AudioStream& stream : *streams) {
      if (known_streams_.contains(stream.id)) continue;
      std::string route = stream_route_label(stream);
      // A stream that reports no volume is adopted at 1.0. The applied maps get the same values as
      // the document, so the new stream starts no change.
      const float volume = stream.volume.value_or(1.0F);
      put_text(document, stream_sink_key(stream.id), route);
      put_number(document, stream_volume_key(stream.id), volume);
      put_flag(document, stream_muted_key(stream.id), stream.muted);
      applied_routes_[stream.id] = std::move(route);
      applied_stream_volumes_[stream.id] = volume;
      applied_stream_mutes_[stream.id] = stream.muted;
      known_streams_.insert(stream.id);
    }
  }
}

// True only when the status cell shows a running operation whose key begins with the audio
// operation kind.
bool AudioPane::audio_operation_running() const {
  const panes::OperationStatus status = operations_.status_cell().snapshot();
  const auto* running = std::get_if<panes::OperationStatus::Running>(&status);
  return running && running->key.starts_with(AudioOperation::kKind);
}

// Only AudioOperation values are taken. Each one taken is marked unwritten, so hand_over writes it
// exactly once, even though it is taken both here and in sync_pane.
void AudioPane::take_operation() {
  const auto* handed = operations_.take([](const panes::PaneOperation& operation) {
    return std::holds_alternative<AudioOperation>(operation);
  });
  if (handed) operation_unwritten_ = true;
}

// Turns the operation in hand into a write to one document key. It remembers that key in
// written_key_ and sets settled_ to the outcome sentence. It then runs the appliers at once, so
// the write's change starts in this same pass.
void AudioPane::hand_over(Document& document) {
  take_operation();
  const auto* in_hand = operations_.in_hand();
  if (!operation_unwritten_ || !in_hand) return;
  operation_unwritten_ = false;
  const AudioOperation& operation = std::get<AudioOperation>(in_hand->operation());
  written_key_.reset();
  // Without the sound service nothing is known of its levels, devices or streams, whatever the
  // document holds; balance and mono are this session's own preferences.
  if (presence_.missing() && !std::holds_alternative<AudioOperation::SetBalance>(operation) &&
      !std::holds_alternative<AudioOperation::SetMono>(operation)) {
    settled_ = PaneOutcome::failure(presence_.sentence());
    return;
  }
  // The result of put is discarded. The key is remembered either way, for settle to check whether
  // its change waits.
  const auto write = [&](std::string key, orvo_doc::ScalarValue value) {
    (void)document.put(object_, key, std::move(value));
    written_key_ = std::move(key);
  };
  const auto number = [](double value) { return orvo_doc::ScalarValue::f64(value); };
  const auto flag = [](bool value) { return orvo_doc::ScalarValue::boolean(value); };
  const auto text = [](std::string value) { return orvo_doc::ScalarValue::str(std::move(value)); };
  // Fails when the stream is not in the graph for its direction. An empty device id writes the
  // default-route label; a found node writes its description. A device id that matches no node
  // fails as route gone, without writing.
  const auto route = [&](std::uint32_t stream_id, bool playback, std::optional<std::uint32_t> device_id,
                         std::string_view failure) {
    if (!find_stream(graph_, stream_id, playback)) {
      settled_ = PaneOutcome::failure(fmt::format("{}{}", failure, kStreamGone));
      return;
    }
    if (!device_id) {
      write(stream_sink_key(stream_id), text(std::string(actions::kDefaultRoute)));
    } else if (const AudioNode* node = find_node(graph_, *device_id, playback)) {
      write(stream_sink_key(stream_id), text(node->description));
    } else {
      settled_ = PaneOutcome::failure(fmt::format("{}{}", failure, kRouteGone));
      return;
    }
    settled_ = PaneOutcome::success("Audio stream route changed.");
  };
  constexpr std::string_view kRouteFailure = "Audio stream route could not be changed: ";
  std::visit(
      Overloaded{
          [&](const AudioOperation::SetOutputVolume& op) {
            write(std::string(kVolumeKey), number(op.value));
            settled_ = PaneOutcome::success(fmt::format("Output volume set to {}%.", percent_of(static_cast<float>(op.value))));
          },
          [&](const AudioOperation::SetOutputMuted& op) {
            write(std::string(kMutedKey), flag(op.muted));
            settled_ = PaneOutcome::success(on_off_sentence(op.muted));
          },
          [&](const AudioOperation::SetInputVolume& op) {
            write(std::string(kInputVolumeKey), number(op.value));
            settled_ = PaneOutcome::success(fmt::format("Input level set to {}%.", percent_of(static_cast<float>(op.value))));
          },
          [&](const AudioOperation::SetBalance& op) {
            // Without balance capability, nothing is written and the operation fails with the
            // balance-unavailable text.
            if (!capabilities_.balance) {
              settled_ = PaneOutcome::failure(std::string(device_local::kBalanceUnavailable));
              return;
            }
            write(std::string(kBalanceKey), number(op.value));
            // The value is clamped only for the sentence; the document gets op.value as given.
            const float clamped = std::clamp(static_cast<float>(op.value), 0.0F, 1.0F);
            settled_ = PaneOutcome::success(fmt::format("Output balance set to {}%.", percent_of(clamped)));
          },
          [&](const AudioOperation::SetMono& op) {
            if (!capabilities_.mono_output) {
              settled_ = PaneOutcome::failure(std::string(device_local::kMonoUnavailable));
              return;
            }
            write(std::string(kMonoKey), flag(op.enabled));
            settled_ = PaneOutcome::success(op.enabled ? "Mono output enabled." : "Mono output disabled.");
          },
          [&](const AudioOperation::SetDeviceProfile& op) {
            constexpr std::string_view kFailure = "Audio device profile could not be changed: ";
            // The profile must be both present by index and available; its description is what
            // gets written, since apply_device_profile matches by description.
            const auto* device = graph_.device_by_id(op.device_id);
            if (!device) {
              settled_ = PaneOutcome::failure(fmt::format("{}audio hardware is no longer available", kFailure));
              return;
            }
            const auto profile = std::find_if(device->profiles.begin(), device->profiles.end(),
                                              [&](const auto& p) { return p.index == op.profile_index && p.available; });
            if (profile == device->profiles.end()) {
              settled_ = PaneOutcome::failure(fmt::format("{}audio profile is no longer available", kFailure));
              return;
            }
            write(device_profile_key(op.device_id), text(profile->description));
            settled_ = PaneOutcome::success("Audio device profile changed.");
          },
          [&](const AudioOperation::RouteStream& op) { route(op.stream_id, op.playback, op.device_id, kRouteFailure); },
          [&](const AudioOperation::RoutePlayback& op) { route(op.stream_id, true, op.device_id, kRouteFailure); },
          [&](const AudioOperation::RouteRecording& op) { route(op.stream_id, false, op.device_id, kRouteFailure); },
          [&](const AudioOperation::SetStreamVolume& op) {
            // The stream may be of either direction, so both lists are searched before its volume
            // key is written.
            if (!find_stream(graph_, op.stream_id, true) && !find_stream(graph_, op.stream_id, false)) {
              settled_ = PaneOutcome::failure(fmt::format("Audio stream volume could not be changed: {}", kStreamGone));
              return;
            }
            write(stream_volume_key(op.stream_id), number(op.value));
            settled_ = PaneOutcome::success("Audio stream volume changed.");
          },
          [&](const AudioOperation::SetStreamMuted& op) {
            if (!find_stream(graph_, op.stream_id, true) && !find_stream(graph_, op.stream_id, false)) {
              settled_ = PaneOutcome::failure(fmt::format("Audio stream mute could not be changed: {}", kStreamGone));
              return;
            }
            write(stream_muted_key(op.stream_id), flag(op.muted));
            settled_ = PaneOutcome::success("Audio stream mute changed.");
          },
          [&](const AudioOperation::ToggleDiagnostics&) {
            write(std::string(kAdvancedKey), flag(true));
            settled_ = PaneOutcome::success(diagnostics_shown_ ? "Speaker diagnostics shown." : "Speaker diagnostics hidden.");
          },
          [&](const AudioOperation::TestChannel& op) {
            // Writes the left or right test trigger. The outcome set for this operation is the
            // not-started failure.
            write(std::string(op.left ? kTestLeftKey : kTestRightKey), flag(true));
            settled_ = PaneOutcome::failure(fmt::format("Could not test the {} speaker: the test did not start", op.left ? "left" : "right"));
          },
          [&](const AudioOperation::ToggleMicrophoneMeter&) {
            write(std::string(kMicTestKey), flag(true));
            settled_ = PaneOutcome::failure("Could not test the microphone: the test did not start");
          },
          [&](const AudioOperation::SelectOutput& op) {
            // Writes the sink's description, not its id, to the output device key.
            if (const AudioNode* sink = graph_.sink_by_id(op.device_id)) {
              write(std::string(kOutputDeviceKey), text(sink->description));
              settled_ = PaneOutcome::success("Audio output device changed.");
            } else {
              settled_ = PaneOutcome::failure("Output device could not be changed: audio output device is no longer available");
            }
          },
          [&](const AudioOperation::SelectInput& op) {
            if (const AudioNode* source = graph_.source_by_id(op.device_id)) {
              write(std::string(kInputDeviceKey), text(source->description));
              settled_ = PaneOutcome::success("Audio input device changed.");
            } else {
              settled_ = PaneOutcome::failure("Input device could not be changed: audio input device is no longer available");
            }
          },
      },
      static_cast<const AudioOperation::variant&>(operation));
  // Runs the appliers straight after the write, so the written key's change is started before
  // settle checks it.
  run_appliers(document);
}

// Applies output volume and mute, then balance and mono, then diagnostics and tests, then default
// devices, and last streams and profiles.
void AudioPane::run_appliers(Document& document) {
  apply_volume_and_mute(document);
  apply_balance_and_mono(document);
  apply_diagnostics_and_tests(document);
  apply_default_devices(document);
  apply_streams_and_profiles(document);
}

}  // namespace settings::panes::sound
