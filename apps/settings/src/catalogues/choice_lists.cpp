/*
 * Turns audio graph nodes, device profiles and display output descriptors into the ordered string
 * lists and (name, id) pairs that choice actions offer. Each list is capped by a limit from the
 * header. Truncation goes through a span view rather than a copy. The position, mirror and
 * colour-profile lists put a fixed entry ahead of the per-output entries.
 */
#include "catalogues/choice_lists.h"

#include <algorithm>

namespace settings::catalogues {
namespace {

// Returns a view of the leading elements; `min` keeps a limit larger than the span from
// overrunning it. For example, 3 devices with limit 128 yield all 3.
template <class T>
std::span<const T> first(std::span<const T> items, std::size_t limit) {
  return items.first(std::min(items.size(), limit));
}

// The order of these four sides fixes the order of the entries each other output adds to the
// position list.
constexpr std::array<std::string_view, 4> kPositionSides{"Left", "Right", "Above", "Below"};

}  // namespace

std::vector<std::string> to_choices(std::span<const std::string_view> labels) {
  return {labels.begin(), labels.end()};
}

std::vector<std::string> audio_device_names(std::span<const media::audio::AudioNode> devices) {
  std::vector<std::string> names;
  for (const auto& device : first(devices, kAudioChoiceLimit)) names.push_back(device.description);
  return names;
}

actions::AudioDeviceList audio_device_list(std::span<const media::audio::AudioNode> devices) {
  actions::AudioDeviceList list;
  for (const auto& device : first(devices, kAudioChoiceLimit)) list.push_back({device.description, device.id});
  return list;
}

actions::AudioProfileList available_profiles(const media::audio::AudioDevice& device) {
  actions::AudioProfileList profiles;
  for (const auto& profile : device.profiles) {
    // The cap counts profiles kept, not profiles seen. Unavailable profiles are skipped without
    // using up the 128, so a device whose first profiles are unavailable can still yield 128.
    if (profiles.size() == kAudioChoiceLimit) break;
    if (profile.available) profiles.push_back({profile.description, profile.index});
  }
  return profiles;
}

std::vector<std::string> profile_names(const actions::AudioProfileList& profiles) {
  std::vector<std::string> names;
  names.reserve(profiles.size());
  for (const auto& profile : profiles) names.push_back(profile.name);
  return names;
}

std::vector<std::string> device_names(const actions::AudioDeviceList& devices) {
  std::vector<std::string> names;
  names.reserve(devices.size());
  for (const auto& device : devices) names.push_back(device.name);
  return names;
}

std::string output_display_name(const settings_store::OutputDescriptor& output) {
  return output.display_name.empty() ? output.connector : output.display_name;
}

std::vector<OutputPair> output_pairs(std::span<const settings_store::OutputDescriptor> outputs) {
  std::vector<OutputPair> pairs;
  for (const auto& output : first(outputs, kOutputPairLimit)) {
    pairs.push_back({output.connector, output_display_name(output)});
  }
  return pairs;
}

std::vector<std::string> output_mode_choices(const settings_store::OutputDescriptor& output) {
  std::vector<std::string> labels;
  for (const auto& mode : first(std::span(output.modes), kOutputModeLimit)) labels.push_back(mode.label());
  return labels;
}

std::vector<std::string> output_position_choices(std::string_view connector, std::span<const OutputPair> pairs) {
  // "Automatic" comes first, and each other output adds four entries. With three outputs, the list
  // for one of them has 1 + 2×4 = 9 entries.
  std::vector<std::string> choices{std::string(kAutomaticPosition)};
  for (const auto& other : pairs) {
    // The output itself is skipped by connector, not by display name, so two outputs sharing a
    // display name both stay in the list.
    if (other.connector == connector) continue;
    for (const auto side : kPositionSides) {
      std::string label(side);
      label += " of ";
      label += other.display_name;
      choices.push_back(std::move(label));
    }
  }
  return choices;
}

std::vector<std::string> output_mirror_choices(std::string_view connector, std::span<const OutputPair> pairs) {
  std::vector<std::string> choices{std::string(kExtendWorkspace)};
  for (const auto& other : pairs) {
    if (other.connector != connector) choices.push_back("Mirror " + other.display_name);
  }
  return choices;
}

std::vector<std::string> output_color_profile_choices(const settings_store::OutputDescriptor& output) {
  std::vector<std::string> choices{std::string(kSystemDefaultColorProfile)};
  // The cap applies to ids looked at before the name check, so with "System default" the list
  // holds at most 128 entries.
  for (const auto& id : first(std::span(output.color_profiles), kColorProfileLimit)) {
    const auto& names = output.color_profile_names;
    // Matches the id against the first element of each name pair. For example, id "icc-1" named
    // "sRGB" gives "sRGB · icc-1".
    const auto named = std::ranges::find(names, id, &std::pair<std::string, std::string>::first);
    if (named == names.end()) continue;
    choices.push_back(named->second + " \u00b7 " + id);
  }
  return choices;
}

}  // namespace settings::catalogues
