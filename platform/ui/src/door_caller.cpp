#include "orvo_ui/door_caller.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "orvo_runtime/capped_read.h"
#include "orvo_runtime/system_paths.h"

namespace orvo_ui::door {
namespace {

// The longest command line compared; a longer one is taken for no wrapper's.
constexpr std::size_t kCallerCommandLineCap = 64 * 1024;
// Wrappers in a row looked past before the walk gives up and names the last one's parent.
constexpr int kCallerMostWrappers = 8;

struct CallerProcess {
  pid_t parent = 0;
  std::string start;  // clock ticks since boot
};

std::optional<CallerProcess> process_status(pid_t pid) {
  const auto stat = orvo_runtime::read_foreign(system_paths::proc() / std::to_string(pid) / "stat", 4096,
                                               "process status");
  // The fields after the command's closing parenthesis (the command may hold spaces and
  // parentheses): the state, the parent, …, the start time as the 20th.
  const std::size_t after = stat ? stat->rfind(')') : std::string::npos;
  if (after == std::string::npos) return std::nullopt;
  std::vector<std::string_view> fields;
  std::string_view rest = std::string_view(*stat).substr(after + 1);
  while (fields.size() < 20) {
    rest.remove_prefix(std::min(rest.find_first_not_of(" \n"), rest.size()));
    if (rest.empty()) return std::nullopt;
    fields.push_back(rest.substr(0, rest.find_first_of(" \n")));
    rest.remove_prefix(fields.back().size());
  }
  const auto number = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!number(fields[1]) || !number(fields[19])) return std::nullopt;
  pid_t parent = 0;
  std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), parent);
  return CallerProcess{parent, std::string(fields[19])};
}

std::optional<std::vector<std::string>> process_command_line(pid_t pid) {
  const auto text = orvo_runtime::read_foreign(system_paths::proc() / std::to_string(pid) / "cmdline",
                                               kCallerCommandLineCap, "process command line");
  if (!text || text->empty()) return std::nullopt;
  std::vector<std::string> args;
  std::string_view rest(*text);
  if (rest.back() == '\0') rest.remove_suffix(1);
  while (true) {
    const std::size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return args;
}

// Whether `outer` only ran `inner`: its command line is longer and ends with all of inner's.
bool wraps_command(const std::vector<std::string>& outer, const std::vector<std::string>& inner) {
  return outer.size() > inner.size() && std::equal(inner.rbegin(), inner.rend(), outer.rbegin());
}

std::string process_name(pid_t pid, const CallerProcess& entry) {
  return "process:" + std::to_string(pid) + ":" + entry.start;
}

}  // namespace

CallingProgram calling_program(pid_t self) {
  auto top = process_status(self);
  auto top_line = process_command_line(self);
  if (!top) return {"process:" + std::to_string(::getppid()), ""};
  pid_t top_pid = self;
  for (int wrappers = 0; wrappers < kCallerMostWrappers && top_line && top->parent > 1; ++wrappers) {
    auto parent = process_status(top->parent);
    auto parent_line = process_command_line(top->parent);
    if (!parent || !parent_line || !wraps_command(*parent_line, *top_line)) break;
    top_pid = top->parent;
    top = std::move(parent);
    top_line = std::move(parent_line);
  }
  CallingProgram program{"process:" + std::to_string(top->parent), process_name(top_pid, *top)};
  if (auto parent = process_status(top->parent)) program.caller = process_name(top->parent, *parent);
  return program;
}

CallingProgram calling_program() { return calling_program(::getpid()); }

}  // namespace orvo_ui::door
