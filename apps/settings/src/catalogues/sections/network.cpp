/*
 * Builds the network section: a Wi-Fi power switch followed by ten fixed commands, each binding
 * one NetworkOperation value to an action name and title. Every action gets an operation contract
 * tagged as device-local network, and only the Wi-Fi switch also carries the "hardware" tag. The
 * section reads nothing from its inputs, so every call yields the same content.
 */
#include "actions/connectivity_handlers.h"
#include "catalogues/effect_actions.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"

namespace settings::catalogues {
namespace {

struct NetworkCommand {
  std::string_view name;
  std::string_view title;
  actions::NetworkOperation operation;
};

actions::Tags network_tags() { return {"device-local", "network"}; }

}  // namespace

orvo_actions::Resource network_resource(const SectionInputs& /*inputs*/) {
  using Op = actions::NetworkOperation;
  // Paired enable and disable entries carry the same operation type with opposite flags, so each
  // state change is its own action rather than a switch.
  const NetworkCommand commands[] = {
      {"refresh", "Refresh network list", Op::Refresh{}},
      {"run-diagnostics", "Run network diagnostics", Op::RunDiagnostics{}},
      {"enable-wired", "Enable wired networking", Op::SetWiredEnabled{true}},
      {"disable-wired", "Disable wired networking", Op::SetWiredEnabled{false}},
      {"enable-airplane-mode", "Enable airplane mode", Op::SetAirplaneMode{true}},
      {"disable-airplane-mode", "Disable airplane mode", Op::SetAirplaneMode{false}},
      {"enable-hotspot", "Enable hotspot", Op::SetHotspot{true}},
      {"disable-hotspot", "Disable hotspot", Op::SetHotspot{false}},
      {"enable-mobile-broadband", "Enable mobile broadband", Op::SetMobileBroadband{true}},
      {"disable-mobile-broadband", "Disable mobile broadband", Op::SetMobileBroadband{false}},
  };

  orvo_actions::Resource resource = section_shell(sections::SettingsSection::Network);
  append_action(resource, with_operation_contract(switch_spec("wifi", "Set Wi-Fi power", Op::kKind,
                                                              actions::wifi_enabled_handler()),
                                                  {"device-local", "network", "hardware"}));
  for (const auto& command : commands) {
    auto spec = fixed_operation_spec(std::string(command.name), std::string(command.title), command.operation);
    // A command whose spec cannot be built is left out without failing the whole section.
    if (spec) append_action(resource, with_operation_contract(std::move(*spec), network_tags()));
  }
  return resource;
}

}  // namespace settings::catalogues
