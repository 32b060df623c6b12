/*
 * Turns sound action specs into typed bindings for the sound pane. The section-level button
 * binding looks up its action in a full Sound section built offline. The switch, level and
 * device-choice bindings build the one named spec and wrap it in a Sound section resource that
 * holds only that spec. The profile and stream bindings wrap their spec in a numbered device or
 * stream resource and bind it by a fixed action name. Any failed lookup, size check or spec build
 * yields none.
 */
#include "catalogues/sound_bindings.h"

#include "actions/control_bindings.h"
#include "catalogues/choice_lists.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/sound_resources.h"
#include "orvo_doc/document.h"
#include "preferences/records.h"

namespace settings::catalogues {
namespace {

// An empty list, or one longer than kAudioChoiceLimit, gives no binding.
bool fits_choice_list(std::size_t size) { return size >= 1 && size <= kAudioChoiceLimit; }

}  // namespace

std::optional<orvo_actions::ActionBinding<orvo_actions::Unit>> sound_unit_binding(std::string_view action) {
  // The section's own actions do not depend on the audio graph, so the section is built without
  // asking the sound server.
  const orvo_doc::Document document;
  const preferences::Preferences preferences;
  // An empty document, default preferences, no value for the third input and offline queries are
  // enough for the section's nullary actions.
  const SectionInputs inputs{document, preferences, {}, offline_queries()};
  return actions::unit_binding(sound_resource(inputs), action);
}

std::optional<orvo_actions::ActionBinding<bool>> sound_toggle_binding(std::string_view action) {
  // Unknown names stop here, before any spec is built.
  const auto which = sound_switch_named(action);
  if (!which) return std::nullopt;
  auto spec = sound_switch_spec(*which);
  if (!spec) return std::nullopt;
  return actions::toggle_binding(sound_section_with(std::move(*spec)), action);
}

std::optional<orvo_actions::ActionBinding<double>> sound_level_binding(std::string_view action) {
  const auto which = sound_level_named(action);
  if (!which) return std::nullopt;
  auto spec = sound_level_spec(*which);
  if (!spec) return std::nullopt;
  return actions::number_binding(sound_section_with(std::move(*spec)), action);
}

std::optional<orvo_actions::ActionBinding<std::string>> audio_device_choice_binding(std::string_view action,
                                                                                    actions::AudioDeviceList devices) {
  // Checked before the spec is built; devices is moved only afterwards.
  if (!fits_choice_list(devices.size())) return std::nullopt;
  auto spec = audio_device_choice_spec(action, std::move(devices));
  if (!spec) return std::nullopt;
  return actions::choice_binding(sound_section_with(std::move(*spec)), action);
}

std::optional<orvo_actions::ActionBinding<std::string>> audio_profile_binding(std::uint32_t device_id,
                                                                              actions::AudioProfileList profiles) {
  if (!fits_choice_list(profiles.size())) return std::nullopt;
  auto spec = audio_profile_spec(device_id, std::move(profiles));
  if (!spec) return std::nullopt;
  // The resource title is generated from the id, so device 7 is titled "Audio device 7". The
  // action is found by the name "profile", which audio_profile_spec gives it.
  return actions::choice_binding(audio_device_resource(device_id, "Audio device " + std::to_string(device_id), std::move(*spec)),
                        "profile");
}

std::optional<orvo_actions::ActionBinding<bool>> stream_mute_binding(std::uint32_t stream_id, bool playback,
                                                                     std::string title) {
  auto spec = stream_mute_spec(stream_id);
  if (!spec) return std::nullopt;
  // Bound by "muted", the name stream_mute_spec gives its action.
  return actions::toggle_binding(audio_stream_resource(stream_id, playback, std::move(title), std::move(*spec)), "muted");
}

std::optional<orvo_actions::ActionBinding<double>> stream_volume_binding(std::uint32_t stream_id, bool playback,
                                                                        std::string title) {
  auto spec = stream_volume_spec(stream_id);
  if (!spec) return std::nullopt;
  return actions::number_binding(audio_stream_resource(stream_id, playback, std::move(title), std::move(*spec)), "volume");
}

std::optional<orvo_actions::ActionBinding<std::string>> stream_route_binding(std::uint32_t stream_id, bool playback,
                                                                             std::string title,
                                                                             actions::AudioDeviceList devices) {
  // This is only an upper bound. The limit excludes the added "Default" entry, so there are at
  // most 128 choices, and an empty list still gives a route that offers only "Default".
  if (devices.size() > kStreamRouteDeviceLimit) return std::nullopt;
  auto spec = stream_route_spec(stream_id, playback, std::move(devices));
  if (!spec) return std::nullopt;
  return actions::choice_binding(audio_stream_resource(stream_id, playback, std::move(title), std::move(*spec)), "route");
}

}  // namespace settings::catalogues
