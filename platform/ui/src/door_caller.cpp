#include "orvo_ui/door_caller.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <iterator>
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

// The words of a shell's command text when it is one simple command of plain words, quoted or not,
// with its redirections and leading variable assignments left out; none when it is more (a list, a
// pipeline, a subshell) or holds what only the shell could expand (`$`, backquotes, patterns, `~`),
// so that the words it runs cannot be told from the text.
std::optional<std::vector<std::string>> one_command_words(std::string_view text) {
  constexpr auto npos = std::string_view::npos;
  const auto blank_after = [&](std::size_t at) { return text.find_first_not_of(" \t\n", at) == npos; };
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  bool target_next = false;  // the next word is where a redirection goes
  const auto end_word = [&] {
    if (!in_word) return;
    if (target_next) {
      target_next = false;
    } else {
      words.push_back(std::move(word));
    }
    word.clear();
    in_word = quoted = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      end_word();
      if (c == '\n' && !blank_after(i)) return std::nullopt;
    } else if (c == '\\') {
      if (i + 1 >= text.size()) return std::nullopt;
      if (text[++i] != '\n') word += text[i];
      in_word = quoted = true;
    } else if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      if (close == npos) return std::nullopt;
      word.append(text.substr(i + 1, close - i - 1));
      i = close;
      in_word = quoted = true;
    } else if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '$' || text[i] == '`') return std::nullopt;
        if (text[i] == '\\' && i + 1 < text.size() && std::string_view("$`\"\\\n").find(text[i + 1]) != npos) {
          if (text[++i] == '\n') continue;
        }
        word += text[i];
      }
      if (i >= text.size()) return std::nullopt;
      in_word = quoted = true;
    } else if (c == '<' || c == '>') {
      if (target_next || (c == '<' && i + 1 < text.size() && text[i + 1] == '<')) return std::nullopt;
      // A file descriptor's number written against it belongs to the redirection.
      if (in_word && !quoted && digits(word)) {
        word.clear();
        in_word = false;
      }
      end_word();
      std::size_t next = i + 1;
      if (next < text.size() && (text[next] == '>' || text[next] == '|' || (c == '<' && text[next] == '>'))) ++next;
      if (next < text.size() && text[next] == '&') {
        const std::size_t to = text.find_first_not_of("0123456789-", next + 1);
        if ((to == npos ? text.size() : to) == next + 1) return std::nullopt;
        i = (to == npos ? text.size() : to) - 1;
        continue;
      }
      i = next - 1;
      target_next = true;
    } else if (c == ';' && blank_after(i + 1)) {
      break;
    } else if (std::string_view(";&|()$`*?[").find(c) != npos || (!in_word && (c == '~' || c == '#'))) {
      return std::nullopt;
    } else {
      word += c;
      in_word = true;
    }
  }
  end_word();
  if (target_next) return std::nullopt;
  // `NAME=value tool …` runs the tool with that variable: its words start after the assignments.
  const auto assignment = [](const std::string& w) {
    const std::size_t equals = w.find('=');
    return equals != std::string::npos && equals > 0 && !(w[0] >= '0' && w[0] <= '9') &&
           w.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == equals;
  };
  words.erase(words.begin(), std::find_if_not(words.begin(), words.end(), assignment));
  if (words.empty()) return std::nullopt;
  return words;
}

// The command text of a shell run as `sh -c TEXT` (any of the usual shells, options before it);
// none for any other command line.
std::optional<std::string_view> shell_command_text(const std::vector<std::string>& line) {
  if (line.empty()) return std::nullopt;
  std::string_view shell(line[0]);
  shell.remove_prefix(std::min(shell.size(), shell.rfind('/') + 1));
  if (shell.starts_with('-')) shell.remove_prefix(1);
  constexpr std::string_view kShells[] = {"sh", "dash", "bash", "ash", "ksh", "mksh", "zsh"};
  if (std::ranges::find(kShells, shell) == std::end(kShells)) return std::nullopt;
  bool command_text = false;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const std::string& arg = line[i];
    if (arg == "--" || arg == "-") {
      if (!command_text || i + 1 >= line.size()) return std::nullopt;
      return std::optional<std::string_view>(line[i + 1]);
    }
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '+')) {
      return command_text ? std::optional<std::string_view>(arg) : std::nullopt;
    }
    if (arg.starts_with("--")) continue;  // bash's long options take no value
    if (arg == "-o" || arg == "+o" || arg == "-O" || arg == "+O") {
      ++i;
      continue;
    }
    command_text = command_text || (arg[0] == '-' && arg.find('c') != std::string::npos);
  }
  return std::nullopt;
}

// Whether `outer` only ran `inner`: its command line is longer and ends with all of inner's (as
// `timeout 30 tool …` has), or it is a shell whose command text is inner's command alone (as
// `sh -c "tool …"` is when the shell starts the command as its child instead of in its own place:
// Debian's sh does, and Python's shell=True, os.system and make run each step so).
bool wraps_command(const std::vector<std::string>& outer, const std::vector<std::string>& inner) {
  if (outer.size() > inner.size() && std::equal(inner.rbegin(), inner.rend(), outer.rbegin())) return true;
  const auto text = shell_command_text(outer);
  return text && one_command_words(*text) == inner;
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
