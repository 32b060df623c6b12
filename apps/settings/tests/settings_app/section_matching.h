#pragma once
// The sections a search query finds, by id, in sidebar order.
#include <string>
#include <string_view>
#include <vector>

#include "sections/sections.h"

namespace settings::sections::testing {

inline std::vector<std::string> matching_ids(std::string_view query) {
  std::vector<std::string> ids;
  for (SettingsSection s : SIDEBAR_ORDER) {
    if (s.matches(query)) ids.emplace_back(s.id());
  }
  return ids;
}

}  // namespace settings::sections::testing
