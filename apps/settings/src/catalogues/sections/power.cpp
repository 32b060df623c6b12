/*
 * Builds the power section: an automatic-suspend switch, ten choice actions in two groups, and a
 * privileged charge-cap action when the device reports charge-limit support. Every choice in a
 * group shares one handler factory, which is called with the row's captured name so one handler
 * kind can serve several settings. All actions carry the power operation kind and an operation
 * contract. The switch and choices are tagged device-local power, while the charge cap is tagged
 * device-local hardware.
 */
#include <fmt/format.h>

#include "actions/power_handlers.h"
#include "catalogues/charge_cap_action.h"
#include "catalogues/effect_actions.h"
#include "catalogues/queries/device_queries.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"
#include "orvo_actions/action_param.h"

namespace settings::catalogues {
namespace {

constexpr std::string_view kPowerKind = actions::PowerOperation::kKind;

std::vector<std::string> long_delays() {
  return {"5 minutes", "10 minutes", "15 minutes", "30 minutes", "45 minutes", "1 hour", "Never"};
}
std::vector<std::string> short_delays() {
  return {"1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "Never"};
}
std::vector<std::string> button_actions() { return {"Suspend", "Lock screen", "Do nothing"}; }

actions::Tags power_tags() { return {"device-local", "power"}; }

// A choice whose handler is told which setting it changes by the captured name.
struct PowerChoice {
  std::string_view id;
  std::string_view title;
  std::vector<std::string> choices;
  std::string_view captured;
};

// rows is taken by value so that each row's choice list can be moved into its spec instead of
// copied.
void append_choices(orvo_actions::Resource& resource, std::vector<PowerChoice> rows,
                    orvo_actions::ArgumentHandler (*handler)(std::string)) {
  for (auto& row : rows) {
    append_action(resource, with_operation_contract(choice_spec(std::string(row.id), std::string(row.title), kPowerKind,
                                                                std::move(row.choices),
                                                                handler(std::string(row.captured))),
                                                    power_tags()));
  }
}

}  // namespace

std::optional<orvo_actions::ActionSpec> charge_cap_action(std::span<const std::uint32_t> supported_percents,
                                                          std::uint32_t default_percent) {
  // A device that reports no supported percentages gets no charge-cap action at all.
  if (supported_percents.empty()) return std::nullopt;
  std::vector<std::string> allowed;
  allowed.reserve(supported_percents.size());
  // Each percentage becomes a choice label such as "80%" for 80, in the order the device lists
  // them.
  for (const std::uint32_t percent : supported_percents) allowed.push_back(fmt::format("{}%", percent));
  std::vector<orvo_actions::ActionParam> params;
  params.push_back(orvo_actions::ActionParam::text("percent", "Charge percentage").with_choices(std::move(allowed)));
  auto spec = orvo_actions::typed_operation_spec("set-charge-cap", "Set battery charge cap",
                                                 "Choose a supported charge percentage",
                                                 orvo_actions::OperationClass::Effect, std::string(kPowerKind),
                                                 std::move(params), actions::charge_limit_handler(default_percent));
  auto attached = with_operation_contract(std::move(spec), {"device-local", "hardware"});
  // If the contract cannot be attached, the whole action is dropped rather than published without
  // it.
  if (!attached) return std::nullopt;
  // The action is marked privileged only after its contract is attached.
  return std::move(*attached).privileged();
}

orvo_actions::Resource power_resource(const SectionInputs& inputs) {
  orvo_actions::Resource resource = section_shell(sections::SettingsSection::Power);
  append_action(resource, with_operation_contract(switch_spec("auto_suspend", "Set automatic suspend", kPowerKind,
                                                              actions::power_auto_suspend_handler()),
                                                  power_tags()));
  // The profile row offers fixed profile names. The suspend delays use the long list, which
  // reaches one hour, and the blank and lock delays use the short list, which stops at 30 minutes;
  // both lists end with "Never".
  append_choices(resource,
                 {
                     {"profile", "Set power profile", {"Power Saver", "Balanced", "Performance"}, "active"},
                     {"suspend-after", "Set idle suspend delay", long_delays(), "default"},
                     {"blank-after", "Set screen blank delay", short_delays(), "blank"},
                     {"lock-after", "Set automatic lock delay", short_delays(), "lock"},
                     {"saver-suspend", "Set Power Saver suspend delay", long_delays(), "saver"},
                     {"balanced-suspend", "Set Balanced suspend delay", long_delays(), "balanced"},
                     {"performance-suspend", "Set Performance suspend delay", long_delays(), "performance"},
                 },
                 actions::power_timeout_choice_handler);
  // The action id is "power_key" while the handler's name for it is "power-key".
  append_choices(resource,
                 {
                     {"lid", "Set lid-close action", button_actions(), "lid"},
                     {"power_key", "Set power-key action", button_actions(), "power-key"},
                     {"critical", "Set critical-battery action", button_actions(), "critical"},
                 },
                 actions::power_button_choice_handler);
  // Without a reported capability the section has no charge-cap row, and the optional from
  // charge_cap_action is passed on as it is.
  if (auto capability = inputs.queries.devices.charge_capability()) {
    append_action(resource, charge_cap_action(capability->supported_percents, capability->default_percent));
  }
  return resource;
}

}  // namespace settings::catalogues
