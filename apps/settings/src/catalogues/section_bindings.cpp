/*
 * Binds pane controls to section actions, building each section fresh on every call. Nothing is
 * cached between calls. The display toggle, warmth and brightness functions reject an unaccepted
 * name before anything is built. Every other function passes the name straight to its binder,
 * which returns none when the section publishes no action of that name. The charge-cap binding is
 * the one exception to building through `offline_section`: it binds against the Power shell
 * carrying only an action made from the caller's percentages.
 */
#include "catalogues/section_bindings.h"

#include "actions/control_bindings.h"
#include "catalogues/action_builders.h"
#include "catalogues/charge_cap_action.h"
#include "catalogues/resource_tree.h"
#include "catalogues/section_shell.h"

namespace settings::catalogues {

using sections::SettingsSection;

std::optional<orvo_actions::ActionBinding<bool>> display_toggle_binding(std::string_view name) {
  // Any other name, even a real Displays toggle, gets no binding, and it is rejected before the
  // section is built.
  if (name != "auto_brightness" && name != "night_light") return std::nullopt;
  return bind_toggle(offline_section(SettingsSection::Displays), name);
}

// There is no name filter here; the binder itself decides whether Displays publishes a unit action
// by this name.
std::optional<orvo_actions::ActionBinding<orvo_actions::Unit>> display_unit_binding(std::string_view name) {
  return actions::unit_binding(offline_section(SettingsSection::Displays), name);
}

std::optional<orvo_actions::ActionBinding<std::string>> night_light_warmth_binding(std::string_view name) {
  if (name != "night_light_temperature") return std::nullopt;
  return actions::choice_binding(offline_section(SettingsSection::Displays), name);
}

std::optional<orvo_actions::ActionBinding<double>> brightness_binding(std::string_view name) {
  if (name != "brightness") return std::nullopt;
  return actions::number_binding(offline_section(SettingsSection::Displays), name);
}

std::optional<orvo_actions::ActionBinding<std::string>> charge_cap_binding(std::span<const std::uint32_t> percents,
                                                                           std::uint32_t default_percent) {
  // No action means no binding; the header says this happens when no percentage is supported.
  auto action = charge_cap_action(percents, default_percent);
  if (!action) return std::nullopt;
  // The binding is built from the bare Power shell with this one action, not from the full Power
  // catalogue, so it depends only on the given percentages.
  return actions::percent_binding(section_shell(SettingsSection::Power).with_action(std::move(*action)), "set-charge-cap");
}

std::optional<orvo_actions::ActionBinding<bool>> network_toggle_binding(std::string_view name) {
  return bind_toggle(offline_section(SettingsSection::Network), name);
}

std::optional<orvo_actions::ActionBinding<bool>> bluetooth_toggle_binding(std::string_view name) {
  return bind_toggle(offline_section(SettingsSection::Bluetooth), name);
}

std::optional<orvo_actions::ActionBinding<bool>> updates_toggle_binding(std::string_view name) {
  return actions::toggle_binding(offline_section(SettingsSection::Updates), name);
}

std::optional<orvo_actions::ActionBinding<orvo_actions::Unit>> updates_unit_binding(std::string_view name) {
  return actions::unit_binding(offline_section(SettingsSection::Updates), name);
}

std::optional<orvo_actions::ActionBinding<bool>> time_date_toggle_binding(std::string_view name) {
  return actions::toggle_binding(offline_section(SettingsSection::TimeDate), name);
}

std::optional<orvo_actions::ActionBinding<std::string>> time_date_choice_binding(std::string_view name) {
  return actions::choice_binding(offline_section(SettingsSection::TimeDate), name);
}

}  // namespace settings::catalogues
