/*
 * Opens a tool by finding the first installed desktop entry among the ids listed for it, splitting
 * its Exec line into arguments, resolving the program and starting it detached. open_tool walks
 * kTools, then resolve, then spawn_detached, turning each failure into a plain sentence while
 * logging the detail. workspace_page and identity_backup build intents that only set the fields
 * open_tool appends as arguments. Arguments never pass through a shell: exec_arguments splits them
 * and execv takes them as given.
 */
#include "os_actions/tool_intent.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "desktop_entry/desktop_entry.h"
#include "orvo_log/log.h"

namespace os_actions::tool_intent {
namespace {

// One tool may have several rows. They are tried in this order, and the first row's name is the
// one used in messages.
constexpr ToolEntry kTools[] = {
    {Tool::VpnStudio, "so.orvo.VpnStudio", "VPN Brellon"},
    {Tool::WorkspaceSettings, "so.orvo.WorkspaceSettings", "Workspace Settings"},
    {Tool::Disks, "so.orvo.Disks", "Disks"},
    {Tool::Disks, "so.orvo.DiskUtility", "Disks"},
    {Tool::Backups, "so.orvo.Backups", "Backups"},
    {Tool::Backups, "so.orvo.BackupTool", "Backups"},
    {Tool::IdentityBackup, "so.orvo.IdentityBackup", "Identity Backup"},
};

// The program's path: as given when it names a path, else the first executable of that name on PATH.
std::optional<std::string> resolve(const std::string& program) {
  // A name containing a slash is used as written, relative to the working directory if it is not
  // absolute, and only checked for execute permission.
  if (program.find('/') != std::string::npos) {
    if (::access(program.c_str(), X_OK) == 0) return program;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to this fixed list.
  std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    // Empty PATH elements are skipped rather than taken as the current directory.
    if (dir.empty()) continue;
    const std::string candidate = std::string(dir) + "/" + program;
    std::error_code ec;
    // The regular-file test keeps out directories, which also pass X_OK.
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Starts the program in a new session through an intermediate child that exits at once, so the
// program is nobody's child here and leaves no zombie. A failed exec is reported through a pipe
// that closes on a successful one.
std::expected<void, int> spawn_detached(const std::string& program, std::vector<std::string> arguments) {
  // argv points into the strings of the by-value arguments, which live until the function returns,
  // so the pointers stay valid in both forked processes.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int report[2];
  // O_CLOEXEC on both ends means a successful execv closes the grandchild's write end without
  // writing. The parent's read then sees end of file, which is taken as success.
  if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(errno);
  // If /dev/null cannot be opened, the program inherits standard input and output; standard error
  // is inherited in every case.
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);

  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    if (null_fd >= 0) ::close(null_fd);
    return std::unexpected(error);
  }
  // The intermediate child starts a new session, forks the program and exits at once. That lets
  // the parent's waitpid return quickly, and the program no longer belongs to this process.
  if (child == 0) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      // An empty signal mask is set so the program does not inherit signals blocked here.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (null_fd >= 0) {
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(null_fd, STDOUT_FILENO);
      }
      ::execv(program.c_str(), argv.data());
      // execv returned, so it failed: its errno goes through the pipe and the grandchild exits
      // with 127.
      const int error = errno;
      [[maybe_unused]] auto written = ::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    // A failed second fork is reported the same way, and the intermediate child still exits 0.
    if (grandchild < 0) {
      const int error = errno;
      [[maybe_unused]] auto written = ::write(report[1], &error, sizeof error);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  if (null_fd >= 0) ::close(null_fd);
  // Reaps the intermediate child, retrying when a signal interrupts the wait.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // read blocks until every write end is closed. The parent closed its own, the intermediate child
  // has exited, and the grandchild's closes on exec or exit. A full int means an errno was
  // reported; end of file or a short read counts as started.
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) return std::unexpected(error);
  return {};
}

}  // namespace

std::span<const ToolEntry> tools() { return kTools; }

// The page is appended as "--page=N" by open_tool; no profile is set.
ToolIntent workspace_page(std::uint8_t page) { return ToolIntent{Tool::WorkspaceSettings, std::nullopt, page}; }

// Neither profile nor page is set, so only the entry's own Exec words are passed.
ToolIntent identity_backup() { return ToolIntent{Tool::IdentityBackup}; }

// Nothing is started unless a row matches, its entry is found, Exec splits into words and the
// program resolves.
std::expected<void, std::string> open_tool(const ToolIntent& intent) {
  const ToolEntry* tool = nullptr;
  std::optional<desktop_entry::DesktopEntry> entry;
  std::string_view entry_id;
  const auto dirs = desktop_entry::application_dirs();
  for (const auto& line : kTools) {
    if (line.tool != intent.tool) continue;
    // The first matching row supplies the name even when its entry is missing and a later row's
    // entry is used.
    if (tool == nullptr) tool = &line;
    // The search stops at the first id whose entry desktop_entry::find returns.
    if ((entry = desktop_entry::find(line.desktop_id, dirs))) {
      entry_id = line.desktop_id;
      break;
    }
  }
  // Only reached when the intent's tool has no row in kTools.
  if (tool == nullptr) return std::unexpected(std::string("This tool is not installed on this device."));
  const std::string name(tool->name);
  if (!entry) return std::unexpected(name + " is not installed on this device.");
  // What went wrong in detail goes to the log; the sentence says it in plain words.
  const auto fail = [&](std::string sentence, std::string detail) {
    orvo_log::warn("tool could not be started", {{"tool", name}, {"error", std::move(detail)}});
    return std::unexpected(std::move(sentence));
  };
  // exec_arguments gives nullopt for an empty Exec, an Exec holding only field codes, or an
  // unclosed quote.
  auto arguments = desktop_entry::exec_arguments(entry->exec);
  if (!arguments) {
    return fail(name + " could not be started because its installation is incomplete.",
                "desktop entry " + std::string(entry_id) + " has no usable command");
  }
  const auto program = resolve(arguments->front());
  if (!program) {
    return fail(name + " could not be started because its program is not installed.",
                arguments->front() + " was not found");
  }
  // The profile is appended as one argument after the Exec words, whose field codes have already
  // been dropped.
  if (intent.profile) arguments->push_back(*intent.profile);
  if (intent.page) arguments->push_back("--page=" + std::to_string(*intent.page));
  auto started = spawn_detached(*program, std::move(*arguments));
  if (!started) {
    // ENOENT, EACCES and EPERM get their own sentence; any other errno gets the general one, and
    // each goes to the log with strerror.
    const int error = started.error();
    std::string sentence = name + " could not be started.";
    if (error == ENOENT) sentence = name + " could not be started because its program is not installed.";
    if (error == EACCES || error == EPERM) sentence = name + " could not be started: permission was refused.";
    return fail(std::move(sentence), *program + ": " + std::strerror(error));
  }
  return {};
}

}  // namespace os_actions::tool_intent
