/*
 * Shared builders for the section catalogues: section shells carrying the section's id, kind and
 * title, and setting toggle and flip actions whose handlers encode a set-setting settings action.
 * It also holds the on/off binding lookup and the one-action resources for the Displays section
 * and for single display outputs. Toggle and flip specs both pass through `with_settings_contract`
 * before they are returned.
 */
#include "catalogues/action_builders.h"

#include "actions/contracts.h"
#include "actions/control_bindings.h"
#include "actions/handler_support.h"
#include "actions/operation_encoding.h"
#include "actions/section_address.h"
#include "actions/settings_action.h"
#include "catalogues/section_shell.h"
#include "orvo_actions/action_constructors.h"
#include "orvo_actions/action_param.h"

namespace settings::catalogues {

namespace {

// `with_contract` works on a copy, so if it yields none the untouched spec can still be returned
// without the contract.
orvo_actions::ActionSpec with_settings_contract(orvo_actions::ActionSpec spec) {
  // The settings contract is well formed, so attaching it cannot be refused.
  auto attached = orvo_actions::ActionSpec(spec).with_contract(actions::settings_contract());
  return attached ? std::move(*attached) : std::move(spec);
}

}  // namespace

// Only DefaultApps, ExternalAccounts and AgentModels have their own kind; every other section
// shares `kSectionKind`.
std::string_view section_kind(sections::SettingsSection section) {
  switch (section) {
    case sections::SettingsSection::DefaultApps: return "settings.default-apps";
    case sections::SettingsSection::ExternalAccounts: return "settings.accounts";
    case sections::SettingsSection::AgentModels: return "settings.agent-models";
    default: return kSectionKind;
  }
}

orvo_actions::Resource section_shell(sections::SettingsSection section) {
  return section_shell(section, section_kind(section));
}

orvo_actions::Resource section_shell(sections::SettingsSection section, std::string_view kind) {
  return orvo_actions::Resource::make(actions::section_resource_id(section), std::string(kind), std::string(section.title()));
}

orvo_actions::ActionSpec setting_toggle_action(std::string id, std::string title, std::string key) {
  std::vector<orvo_actions::ActionParam> params;
  params.push_back(orvo_actions::ActionParam::boolean("value", "Whether this setting is on"));
  auto spec = orvo_actions::typed_setting_spec(
      std::move(id), std::move(title), "On or off", std::move(params),
      [key = std::move(key)](const orvo_actions::ActionArgs& args) {
        // The key is captured by value, so the handler keeps its own copy after the builder
        // returns. `flag(args)` supplies the boolean that is written.
        return actions::encode_settings_action(actions::SettingsAction::set_setting(key, actions::handler_support::flag(args)));
      });
  return with_settings_contract(std::move(spec));
}

orvo_actions::ActionSpec setting_flip_action(std::string id, std::string_view key, bool current,
                                             std::string_view label) {
  // For example, `current` true with label "Night Light" gives "Turn off Night Light", and the
  // default payload sets the key to false.
  std::string title = current ? "Turn off " : "Turn on ";
  title += label;
  auto spec = orvo_actions::flip_action_spec(
      std::move(id), std::move(title), actions::encode_settings_action(actions::SettingsAction::set_setting(key, !current)),
      [key = std::string(key)](bool value) { return actions::encode_settings_action(actions::SettingsAction::set_setting(key, value)); });
  return with_settings_contract(std::move(spec));
}

std::optional<orvo_actions::ActionBinding<bool>> bind_toggle(const orvo_actions::Resource& resource,
                                                             std::string_view action) {
  return actions::toggle_binding(resource, action);
}

orvo_actions::Resource displays_resource_with(orvo_actions::ActionSpec action) {
  return section_shell(sections::SettingsSection::Displays).with_action(std::move(action));
}

orvo_actions::Resource display_output_resource(std::string_view connector, orvo_actions::ActionSpec action) {
  // For example, connector "HDMI-A-1" gives the id "settings.display-output:HDMI-A-1", and the
  // connector is also used as the title.
  std::string id(kDisplayOutputPrefix);
  id += connector;
  return orvo_actions::Resource::make(std::move(id), std::string(kDisplayOutputKind), std::string(connector))
      .with_action(std::move(action));
}

}  // namespace settings::catalogues
