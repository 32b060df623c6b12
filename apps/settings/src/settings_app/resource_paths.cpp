/*
 * Maps resource ids to the section that owns them and resolves them to resources. resolve_resource
 * routes an id through resource_owner, then builds only that owner's actions to search them. The
 * root id gets a light tree without any catalogue, and open_section_resource answers only the open
 * action.
 */
#include "settings_app/resource_paths.h"

#include "actions/section_address.h"
#include "catalogues/resource_tree.h"
#include "sidebar/lookups.h"

namespace settings::settings_app {

std::optional<sections::SettingsSection> resource_owner(std::string_view id) {
  // A section's own resource id is checked before the prefix table. For example,
  // "settings.printer:x" misses here and then matches the Printers prefix.
  if (auto section = sidebar::section_for_resource_id(sections::SIDEBAR_ORDER, id)) return section;
  for (const auto& [prefix, owner] : kResourcePrefixes) {
    if (id.starts_with(prefix)) return owner;
  }
  return std::nullopt;
}

orvo_actions::Resource light_root_resource() {
  auto root = orvo_actions::Resource::make(std::string(catalogues::kRootResourceId),
                                           std::string(catalogues::kRootResourceKind), "Settings");
  // One child per sidebar section, so the reserve matches the final size.
  root.children.reserve(sections::SIDEBAR_ORDER.size());
  for (const sections::SettingsSection section : sections::SIDEBAR_ORDER) root.children.push_back(actions::section_resource(section));
  return root;
}

std::optional<orvo_actions::Resource> resolve_resource(std::string_view id, const catalogues::SectionInputs& inputs) {
  if (id == catalogues::kRootResourceId) return light_root_resource();
  const std::optional<sections::SettingsSection> owner = resource_owner(id);
  if (!owner) return std::nullopt;
  return catalogues::find_resource(catalogues::build_settings_actions(*owner, inputs), id);
}

std::optional<orvo_actions::Resource> open_section_resource(const orvo_actions::ActionAddress& address) {
  if (address.action != actions::kOpenSectionAction) return std::nullopt;
  // Unlike resolve_resource, this needs the address's resource to be a section id itself; prefixed
  // ids are not routed to their owner.
  const auto section = sidebar::section_for_resource_id(sections::SIDEBAR_ORDER, address.resource);
  if (!section) return std::nullopt;
  return actions::section_resource(*section);
}

}  // namespace settings::settings_app
