#pragma once
// Where keyboard focus is in a root driven in its frame loop.
#include <algorithm>
#include <optional>
#include <string>

#include "root_support.h"
#include "settings_app/search_field.h"

namespace settings::settings_app::testing {

// The id of the focused widget, if any.
inline std::optional<std::string> focused_id(RootInALoop& ui) {
  const orvo_ui::Widget* w = ui.loop().focused();
  if (!w) return std::nullopt;
  return w->widget_id();
}

// Whether the widget is the sidebar's search field or one of its rows (named by the section title).
inline bool in_sidebar(const std::optional<std::string>& id) {
  if (!id) return false;
  if (*id == kSearchFieldId) return true;
  return std::any_of(sections::SIDEBAR_ORDER.begin(), sections::SIDEBAR_ORDER.end(), [&](sections::SettingsSection s) { return *id == s.title(); });
}

}  // namespace settings::settings_app::testing
