/*
 * Builds the Updates section and appends its actions in this order: an automatic-updates switch,
 * five fixed commands from a table, a rollback review, a schedule choice and a metered-network
 * switch. Every action except the review gets the operation contract with the tags from
 * update_tags(). The review is built with the Navigation class, and no contract is attached to it
 * here. A table command whose spec cannot be built is skipped.
 */
#include "actions/system_handlers.h"
#include "catalogues/effect_actions.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"

namespace settings::catalogues {
namespace {

using Op = actions::UpdateOperation;
// The update operation kind shared by both switches and the schedule choice.
constexpr std::string_view kUpdateKind = Op::kKind;

actions::Tags update_tags() { return {"device-local", "system-update"}; }

// Has the same shape as a storage table row: name, title, operation and the destructive flag.
struct UpdateCommand {
  std::string_view name;
  std::string_view title;
  actions::UpdateOperation operation;
  bool destructive;
};

}  // namespace

orvo_actions::Resource updates_resource(const SectionInputs& /*inputs*/) {
  // Only the rollback throws work away: it boots the previous image.
  const UpdateCommand commands[] = {
      {"check", "Check for updates", Op::Check{}, false},
      {"restart", "Restart into staged update", Op::Restart{}, false},
      {"rollback", "Roll back to previous image", Op::Rollback{}, true},
      {"refresh-firmware", "Refresh firmware updates", Op::RefreshFirmware{}, false},
      {"install-firmware", "Install firmware updates", Op::InstallFirmware{}, false},
  };

  orvo_actions::Resource resource = section_shell(sections::SettingsSection::Updates);
  append_action(resource, with_operation_contract(switch_spec("automatic", "Set automatic updates", kUpdateKind,
                                                              actions::update_switch_handler(actions::UpdateSwitch::Automatic)),
                                                  update_tags()));
  // Table order is the order in which the five commands appear after the automatic switch.
  for (const auto& command : commands) {
    auto spec = fixed_operation_spec(std::string(command.name), std::string(command.title), command.operation);
    if (!spec) continue;
    auto action = with_operation_contract(std::move(*spec), update_tags());
    // A failed contract leaves action empty; it is still passed to append_action, without being
    // marked.
    if (action && command.destructive) action = std::move(*action).destructive();
    append_action(resource, std::move(action));
  }
  // Opens the rollback review for the user; it keeps the navigation class's own contract.
  append_action(resource, fixed_operation_spec("review-rollback", "Review rollback", Op{Op::ReviewRollback{}},
                                               orvo_actions::OperationClass::Navigation));
  // The three fixed schedule choices, in the order they are offered.
  append_action(resource, with_operation_contract(choice_spec("schedule", "Set update schedule", kUpdateKind,
                                                              {"System schedule", "Daily", "Weekly"},
                                                              actions::update_schedule_handler()),
                                                  update_tags()));
  append_action(resource,
                with_operation_contract(switch_spec("metered", "Set metered-network update policy", kUpdateKind,
                                                    actions::update_switch_handler(actions::UpdateSwitch::Metered)),
                                        update_tags()));
  return resource;
}

}  // namespace settings::catalogues
