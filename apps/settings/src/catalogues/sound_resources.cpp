/*
 * Builds the sound settings' action specs and the resources that carry them. Named lookups map
 * action names to switch and level enums. Each spec function builds one switch, level or choice
 * action of the audio operation kind, with tags from audio_tags(). The wrapper functions place a
 * single spec either on the Sound section shell or on a numbered device or stream resource, so the
 * bindings expose one live control at a time. Device, profile and route choices list names taken
 * from the given lists and hand the lists themselves to the handlers.
 */
#include "catalogues/sound_resources.h"

#include <utility>

#include "actions/hardware_operations.h"
#include "catalogues/choice_lists.h"
#include "catalogues/device_local_params.h"
#include "catalogues/section_shell.h"

namespace settings::catalogues {
namespace {

constexpr std::string_view kKind = actions::AudioOperation::kKind;

// The id is the prefix followed by the decimal id: prefix "settings.audio-device:" and id 42 give
// "settings.audio-device:42".
orvo_actions::Resource numbered_resource(std::string_view prefix, std::string_view kind, std::uint32_t id,
                                         std::string title) {
  return orvo_actions::Resource::make(std::string(prefix) + std::to_string(id), std::string(kind), std::move(title));
}

}  // namespace

// The qualifier is copied as the third tag, so audio_tags("hardware") yields device-local, audio,
// hardware.
actions::Tags audio_tags(std::string_view qualifier) { return {"device-local", "audio", std::string(qualifier)}; }

orvo_actions::Resource sound_section_with(orvo_actions::ActionSpec action) {
  return section_shell(sections::SettingsSection::Sound).with_action(std::move(action));
}

// The playback flag alone picks the prefix and kind: true gives a playback resource, false a
// recording one.
orvo_actions::Resource audio_stream_shell(std::uint32_t stream_id, bool playback, std::string title) {
  if (playback) return numbered_resource(kAudioPlaybackPrefix, kAudioPlaybackKind, stream_id, std::move(title));
  return numbered_resource(kAudioRecordingPrefix, kAudioRecordingKind, stream_id, std::move(title));
}

orvo_actions::Resource audio_device_shell(std::uint32_t device_id, std::string title) {
  return numbered_resource(kAudioDevicePrefix, kAudioDeviceKind, device_id, std::move(title));
}

orvo_actions::Resource audio_stream_resource(std::uint32_t stream_id, bool playback, std::string title,
                                             orvo_actions::ActionSpec action) {
  return audio_stream_shell(stream_id, playback, std::move(title)).with_action(std::move(action));
}

orvo_actions::Resource audio_device_resource(std::uint32_t device_id, std::string title,
                                             orvo_actions::ActionSpec action) {
  return audio_device_shell(device_id, std::move(title)).with_action(std::move(action));
}

std::optional<actions::AudioSwitch> sound_switch_named(std::string_view name) {
  if (name == "muted") return actions::AudioSwitch::OutputMuted;
  if (name == "mono") return actions::AudioSwitch::Mono;
  return std::nullopt;
}

// Any value other than OutputMuted falls through to the mono switch.
std::optional<orvo_actions::ActionSpec> sound_switch_spec(actions::AudioSwitch which) {
  if (which == actions::AudioSwitch::OutputMuted) {
    return switch_action("muted", "Set output mute", kKind, actions::audio_switch_handler(which), audio_tags("hardware"));
  }
  return switch_action("mono", "Set mono output", kKind, actions::audio_switch_handler(which), audio_tags("session"));
}

std::optional<actions::AudioLevel> sound_level_named(std::string_view name) {
  if (name == "volume") return actions::AudioLevel::OutputVolume;
  if (name == "input-volume") return actions::AudioLevel::InputVolume;
  if (name == "balance") return actions::AudioLevel::Balance;
  return std::nullopt;
}

std::optional<orvo_actions::ActionSpec> sound_level_spec(actions::AudioLevel which) {
  switch (which) {
    case actions::AudioLevel::OutputVolume:
      return level_action("volume", "Set output volume", kKind, actions::audio_level_handler(which), audio_tags("hardware"));
    case actions::AudioLevel::InputVolume:
      return level_action("input-volume", "Set input volume", kKind, actions::audio_level_handler(which),
                          audio_tags("hardware"));
    // Balance breaks out of the switch, so it reaches the balance spec below, as does any value
    // that matches no case.
    case actions::AudioLevel::Balance: break;
  }
  return level_action("balance", "Set output balance", kKind, actions::audio_level_handler(which), audio_tags("session"));
}

std::optional<orvo_actions::ActionSpec> audio_device_choice_spec(std::string_view name, actions::AudioDeviceList devices) {
  std::string title;
  // Only these two names are accepted; any other name returns none before the device names are
  // read.
  if (name == "output-device") {
    title = "Set output device";
  } else if (name == "input-device") {
    title = "Set input device";
  } else {
    return std::nullopt;
  }
  // The names are read before devices is moved into the handler below.
  std::vector<std::string> names = device_names(devices);
  return choice_action(std::string(name), std::move(title), kKind, std::move(names),
                       actions::audio_device_choice_handler(std::move(devices), std::string(name)), audio_tags("live-device"));
}

std::optional<orvo_actions::ActionSpec> audio_profile_spec(std::uint32_t device_id, actions::AudioProfileList profiles) {
  // The profile names are taken before profiles moves into the handler.
  std::vector<std::string> names = profile_names(profiles);
  return choice_action("profile", "Set audio device profile", kKind, std::move(names),
                       actions::audio_device_profile_handler(device_id, std::move(profiles)), audio_tags("live-device"));
}

std::optional<orvo_actions::ActionSpec> stream_route_spec(std::uint32_t stream_id, bool playback,
                                                          actions::AudioDeviceList devices) {
  // "Default" is always the first choice, followed by each device's name in list order, so two
  // devices give three choices.
  std::vector<std::string> choices{std::string(actions::kDefaultRoute)};
  for (const auto& device : devices) choices.push_back(device.name);
  return choice_action("route", "Set audio stream route", kKind, std::move(choices),
                       actions::audio_route_stream_handler(stream_id, playback, std::move(devices)), audio_tags("live-stream"));
}

// Stream actions reuse the section actions' names "volume" and "muted"; they are told apart by the
// stream resource they are placed on.
std::optional<orvo_actions::ActionSpec> stream_volume_spec(std::uint32_t stream_id) {
  return level_action("volume", "Set audio stream volume", kKind, actions::audio_stream_volume_handler(stream_id),
                      audio_tags("live-stream"));
}

std::optional<orvo_actions::ActionSpec> stream_mute_spec(std::uint32_t stream_id) {
  return switch_action("muted", "Set audio stream mute", kKind, actions::audio_stream_muted_handler(stream_id),
                       audio_tags("live-stream"));
}

}  // namespace settings::catalogues
