/*
 * Runs one base-system command through the bounded runner with no standard input and the default
 * output cap, converting the seconds limit to milliseconds and turning a runner error into a
 * Failure.
 */
#include "panes/updates/service_commands.h"

#include <optional>

#include "orvo_runtime/command_failure.h"

namespace settings::panes::updates {

CommandResult run_command(std::string_view program, std::span<const std::string> arguments,
                          std::chrono::seconds time_limit) {
  auto output = bounded_command::run(program, arguments, std::nullopt, bounded_command::kDefaultOutputLimit,
                                     std::chrono::duration_cast<std::chrono::milliseconds>(time_limit));
  if (!output) return std::unexpected(bounded_command::failure_of(output.error()));
  return std::move(*output);
}

}  // namespace settings::panes::updates
