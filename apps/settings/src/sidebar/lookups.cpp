/*
 * Finds entries in small lists by scanning them in order: a section by its id or resource id, and
 * a keyboard layout by its label. It also gives a fixed order for two-text pairs. Each lookup
 * returns the first match, so any later duplicate is never seen, and gives nullopt for an empty
 * list or no match.
 */
#include "sidebar/lookups.h"

#include "actions/section_address.h"

namespace settings::sidebar {

using sections::SettingsSection;

std::optional<SettingsSection> section_for_id(std::span<const SettingsSection> sections, std::string_view id) {
  for (SettingsSection section : sections) {
    if (section.id() == id) return section;
  }
  return std::nullopt;
}

std::optional<SettingsSection> section_for_resource_id(std::span<const SettingsSection> sections,
                                                       std::string_view resource_id) {
  for (SettingsSection section : sections) {
    if (actions::section_resource_id(section) == resource_id) return section;
  }
  return std::nullopt;
}

std::optional<KeyboardLayoutEntry> find_layout_by_label(std::vector<KeyboardLayoutEntry> layouts,
                                                        std::string_view label) {
  // The key is the label, which is the pair's second element. The list is taken by value, so the
  // match can be moved out.
  return find_by_key(std::move(layouts), label, [](const KeyboardLayoutEntry& e) -> const std::string& {
    return e.second;
  });
}

bool entry_sorts_before(const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b) {
  // Example: (b, Alpha) sorts before (a, Beta) because the second texts decide first. Only equal
  // second texts fall back to comparing the first.
  if (a.second != b.second) return a.second < b.second;
  return a.first < b.first;
}

}  // namespace settings::sidebar
