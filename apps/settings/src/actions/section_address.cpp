/*
 * Derives a section's resource id, its open-action address and its light resource from one
 * prefixed id, so all three name the same resource.
 */
#include "actions/section_address.h"

#include "actions/contracts.h"

namespace settings::actions {

std::string section_resource_id(sections::SettingsSection section) {
  std::string id(kSectionResourcePrefix);
  id += section.id();
  return id;
}

orvo_actions::ActionAddress open_section_address(sections::SettingsSection section) {
  return {section_resource_id(section), std::string(kOpenSectionAction)};
}

orvo_actions::Resource section_resource(sections::SettingsSection section) {
  orvo_actions::Resource resource =
      orvo_actions::Resource::make(section_resource_id(section), "settings.section", std::string(section.title()));
  auto open = fixed_action_spec(PaneId{std::string(section.id()), std::string(section.title())});
  // When fixed_action_spec fails, the resource is still returned, just with an empty action list.
  if (open) resource.actions.push_back(std::move(*open));
  return resource;
}

}  // namespace settings::actions
