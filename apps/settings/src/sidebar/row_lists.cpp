/*
 * Builds sidebar rows by filtering a section list with a predicate and making one SidebarRow for
 * each section that passes, in list order. Each row gets the current section and the shared
 * selection cell, so the row for `current` is marked selected. When nothing passes, the result is
 * an empty list.
 */
#include "sidebar/row_lists.h"

namespace settings::sidebar {

using sections::SettingsSection;

namespace {

template <typename Passes>
WidgetList rows_where(std::span<const SettingsSection> sections, std::optional<SettingsSection> current,
                      const SidebarSelectionCell& selection, Passes passes) {
  WidgetList rows;
  for (SettingsSection section : sections) {
    if (passes(section)) rows.push_back(SidebarRow::make(current, selection, section));
  }
  return rows;
}

}  // namespace

WidgetList group_rows(std::span<const SettingsSection> sections, sections::SidebarGroup group,
                      std::optional<SettingsSection> current, const SidebarSelectionCell& selection) {
  return rows_where(sections, current, selection, [&](SettingsSection s) { return s.group() == group; });
}

WidgetList search_rows(std::span<const SettingsSection> sections, std::string_view query,
                       std::optional<SettingsSection> current, const SidebarSelectionCell& selection) {
  // The query is passed through unchanged; any trimming is up to the caller.
  return rows_where(sections, current, selection, [&](SettingsSection s) { return s.matches(query); });
}

}  // namespace settings::sidebar
