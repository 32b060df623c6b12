#pragma once
// The settings resource tree: the root "settings.root" with one resource per section beneath it, in
// the sidebar's order, each section opening with its "open" action. The tree is built afresh for
// every request; nothing of it is kept.
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "catalogues/section_inputs.h"
#include "orvo_actions/resource.h"
#include "sections/sections.h"

namespace settings::catalogues {

inline constexpr std::string_view kRootResourceId = "settings.root";
inline constexpr std::string_view kRootResourceKind = "settings.root";

// The sections in the order the root lists them.
inline constexpr std::array<sections::SettingsSection::Value, sections::SettingsSection::kCount>
    kRootSectionOrder{
        sections::SettingsSection::Network,        sections::SettingsSection::Bluetooth,
        sections::SettingsSection::DevicesSync,    sections::SettingsSection::Sound,
        sections::SettingsSection::Displays,       sections::SettingsSection::MouseKeyboard,
        sections::SettingsSection::KeyboardShortcuts, sections::SettingsSection::Printers,
        sections::SettingsSection::Appearance,     sections::SettingsSection::Accessibility,
        sections::SettingsSection::Notifications,  sections::SettingsSection::DefaultApps,
        sections::SettingsSection::Storage,        sections::SettingsSection::Power,
        sections::SettingsSection::TimeDate,       sections::SettingsSection::Users,
        sections::SettingsSection::RegionFormats,  sections::SettingsSection::ExternalAccounts,
        sections::SettingsSection::AgentModels,    sections::SettingsSection::Permissions,
        sections::SettingsSection::Updates,        sections::SettingsSection::About,
    };

// The whole tree: a list holding the root only. The preferences are loaded from their file.
std::vector<orvo_actions::Resource> settings_root_resource(const orvo_doc::Document& document,
                                                           std::span<const ::accounts::Account> accounts,
                                                           const CatalogueQueries& queries = system_queries());

// One section with all its actions and children, "open" first.
orvo_actions::Resource build_settings_actions(sections::SettingsSection section, const SectionInputs& inputs);

// A section as the bindings of pane controls see it: built against an empty settings document, the
// given preferences and `offline_queries()`, so it asks the running system nothing.
orvo_actions::Resource offline_section(sections::SettingsSection section,
                                       const preferences::Preferences& preferences = {});

// The first resource of the tree, in depth-first pre-order, whose id equals `id` byte for byte.
std::optional<orvo_actions::Resource> find_resource(orvo_actions::Resource tree, std::string_view id);

}  // namespace settings::catalogues
