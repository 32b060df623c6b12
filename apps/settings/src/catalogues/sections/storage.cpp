/*
 * Builds the Storage settings section from a fixed table of four commands. Each command becomes a
 * fixed operation spec, gets the operation contract with the "device-local" and "storage" tags, is
 * marked destructive when its flag is set, and is appended to the section shell. A command whose
 * spec cannot be built is left out.
 */
#include "catalogues/effect_actions.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"

namespace settings::catalogues {
namespace {

// One row of the command table: the action name, the visible title, the operation it runs, and
// whether the action is marked destructive.
struct StorageCommand {
  std::string_view name;
  std::string_view title;
  actions::StorageOperation operation;
  bool destructive;
};

}  // namespace

orvo_actions::Resource storage_resource(const SectionInputs& /*inputs*/) {
  using Op = actions::StorageOperation;
  // The two clean-ups delete files; the two tools only open a program.
  const StorageCommand commands[] = {
      {"cleanup-caches", "Clean application caches", Op::CleanupCaches{}, true},
      {"free-synced-files", "Free downloaded synced files", Op::FreeSyncedFiles{}, true},
      {"open-disks", "Open Disks", Op::OpenDisks{}, false},
      {"open-backups", "Open Backups", Op::OpenBackups{}, false},
  };

  orvo_actions::Resource resource = section_shell(sections::SettingsSection::Storage);
  for (const auto& command : commands) {
    auto spec = fixed_operation_spec(std::string(command.name), std::string(command.title), command.operation);
    if (!spec) continue;
    auto action = with_operation_contract(std::move(*spec), {"device-local", "storage"});
    if (action && command.destructive) action = std::move(*action).destructive();
    append_action(resource, std::move(action));
  }
  return resource;
}

}  // namespace settings::catalogues
