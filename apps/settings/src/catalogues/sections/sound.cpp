/*
 * Builds the sound section: fixed switches, levels and diagnostic actions, then output and input
 * device choices, then live children read from the audio graph. The children come in four runs in
 * a fixed order: output devices, input devices, devices with selectable profiles, and finally
 * playback followed by recording streams. The graph is queried once and shared by every step, and
 * each spec goes through append_built.
 */
#include <algorithm>
#include <array>
#include <span>

#include "actions/operation_actions.h"
#include "catalogues/choice_lists.h"
#include "catalogues/device_local_params.h"
#include "catalogues/live_children.h"
#include "catalogues/queries/media_queries.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"
#include "catalogues/sound_resources.h"

namespace settings::catalogues {
namespace {

using media::audio::AudioGraph;
using media::audio::AudioNode;
using media::audio::AudioStream;
using orvo_actions::Resource;

// Live children of one kind (devices, device records, streams) stop here.

struct FixedSoundAction {
  std::string_view name;
  std::string_view title;
  actions::AudioOperation operation;
};

// The table is built once on first use; the two test rows differ only in the TestChannel flag,
// true for left and false for right.
const std::array<FixedSoundAction, 4>& diagnostic_actions() {
  static const std::array<FixedSoundAction, 4> actions{{
      {"diagnostics", "Show or hide speaker diagnostics", actions::AudioOperation::ToggleDiagnostics{}},
      {"test-left", "Test left speaker", actions::AudioOperation::TestChannel{true}},
      {"test-right", "Test right speaker", actions::AudioOperation::TestChannel{false}},
      {"microphone-meter", "Start or stop microphone meter", actions::AudioOperation::ToggleMicrophoneMeter{}},
  }};
  return actions;
}

enum class DeviceRole : std::uint8_t { Output, Input };

void append_device_children(Resource& section, std::span<const AudioNode> devices, DeviceRole role) {
  const bool output = role == DeviceRole::Output;
  // Only the first kMaxLiveChildren devices are taken, and each one becomes a child whose id is
  // the role's prefix followed by the numeric device id.
  for (const auto& device : devices.first(std::min(devices.size(), kMaxLiveChildren))) {
    std::string id(output ? kAudioOutputPrefix : kAudioInputPrefix);
    id += std::to_string(device.id);
    Resource child = Resource::make(std::move(id), std::string(output ? kAudioOutputKind : kAudioInputKind),
                                    device.description);
    // Both branches build the same variant type, so one select spec serves either role.
    const actions::AudioOperation select = output ? actions::AudioOperation{actions::AudioOperation::SelectOutput{device.id}}
                                         : actions::AudioOperation{actions::AudioOperation::SelectInput{device.id}};
    append_built(child, actions::operation_spec("select", output ? "Use as output device" : "Use as input device", select,
                                       audio_tags("live-device")));
    section.children.push_back(std::move(child));
  }
}

void append_profile_children(Resource& section, const AudioGraph& graph) {
  const std::span devices(graph.devices);
  for (const auto& device : devices.first(std::min(devices.size(), kMaxLiveChildren))) {
    actions::AudioProfileList profiles = available_profiles(device);
    // Devices with no available profiles produce no child, so this run may hold fewer children
    // than there are devices.
    if (profiles.empty()) continue;
    Resource child = audio_device_shell(device.id, device.name);
    append_built(child, audio_profile_spec(device.id, std::move(profiles)));
    section.children.push_back(std::move(child));
  }
}

actions::AudioDeviceList route_devices(std::span<const AudioNode> devices) {
  actions::AudioDeviceList list = audio_device_list(devices);
  // Each stream's route choice lists at most kStreamRouteDeviceLimit devices, taken from the front
  // of the list.
  if (list.size() > kStreamRouteDeviceLimit) list.resize(kStreamRouteDeviceLimit);
  return list;
}

void append_stream_children(Resource& section, const AudioGraph& graph) {
  const actions::AudioDeviceList outputs = route_devices(graph.sinks);
  const actions::AudioDeviceList inputs = route_devices(graph.sources);
  std::size_t count = 0;
  // One count spans both stream lists, so playback streams are placed first and recording streams
  // only get the remaining slots.
  for (const auto* streams : {&graph.playback_streams, &graph.recording_streams}) {
    for (const AudioStream& stream : *streams) {
      // The post-increment compares before counting: with a cap of 3, streams 0 to 2 are added and
      // the fourth one returns.
      if (count++ == kMaxLiveChildren) return;
      Resource child = audio_stream_shell(stream.id, stream.playback, stream.label());
      // Playback streams are offered output devices to route to, and recording streams are offered
      // input devices.
      append_built(child, stream_route_spec(stream.id, stream.playback, stream.playback ? outputs : inputs));
      append_built(child, stream_volume_spec(stream.id));
      append_built(child, stream_mute_spec(stream.id));
      section.children.push_back(std::move(child));
    }
  }
}

}  // namespace

Resource sound_resource(const SectionInputs& inputs) {
  Resource section = section_shell(sections::SettingsSection::Sound);
  append_built(section, sound_switch_spec(actions::AudioSwitch::OutputMuted));
  append_built(section, sound_level_spec(actions::AudioLevel::OutputVolume));
  append_built(section, sound_level_spec(actions::AudioLevel::Balance));
  append_built(section, sound_switch_spec(actions::AudioSwitch::Mono));
  append_built(section, sound_level_spec(actions::AudioLevel::InputVolume));
  for (const auto& action : diagnostic_actions()) {
    append_built(section, actions::operation_spec(std::string(action.name), std::string(action.title), action.operation,
                                         audio_tags("diagnostic")));
  }

  const AudioGraph graph = inputs.queries.media.audio_graph();
  // The section-level device choices use the full sink and source lists, while stream routes use
  // the truncated ones.
  append_built(section, audio_device_choice_spec("output-device", audio_device_list(graph.sinks)));
  append_built(section, audio_device_choice_spec("input-device", audio_device_list(graph.sources)));

  append_device_children(section, graph.sinks, DeviceRole::Output);
  append_device_children(section, graph.sources, DeviceRole::Input);
  append_profile_children(section, graph);
  append_stream_children(section, graph);
  return section;
}

}  // namespace settings::catalogues
