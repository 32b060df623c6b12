/*
 * Detects the assistive programs: a screen reader engine by scanning the directories of a PATH
 * value in order, and the on-screen keyboard either as a launcher package or as a startable
 * desktop entry under the XDG data directories. The parameterless on_screen_keyboard_installed
 * caches the desktop-entry answer, keyed by the file stamps of every candidate entry path and
 * guarded by a mutex. Packages are listed afresh on each call.
 */
#include "catalogues/queries/assistive_programs.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "desktop_entry/desktop_entry.h"
#include "orvo_runtime/capped_read.h"
#include "orvo_runtime/system_paths.h"

namespace settings::catalogues::queries::assistive {
namespace {

// Strips spaces, tabs and carriage returns from both ends: " a=b\r" gives "a=b"; an all-blank line
// gives an empty view.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<std::string_view> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// Visits each non-empty colon-separated entry: "/bin::/usr/bin:" visits "/bin" then "/usr/bin"; an
// empty list visits nothing.
template <class Visit>
void for_each_entry(std::string_view list, Visit visit) {
  while (true) {
    const auto colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    if (!entry.empty()) visit(entry);
    if (colon == std::string_view::npos) return;
    list.remove_prefix(colon + 1);
  }
}

// Reads the keys of the [Desktop Entry] group that decide whether the entry can be started.
// An entry that cannot be read (not a regular file, too large) is not one that can be started.
bool startable_application(const std::filesystem::path& entry) {
  const auto content = orvo_runtime::read_foreign(entry, desktop_entry::kMaxDesktopFileBytes, "desktop entry");
  if (!content) return false;
  bool in_main_group = false;
  bool application = false;
  bool hidden = false;
  bool has_exec = false;
  std::string_view rest = *content;
  // The last line may lack a newline; end is then npos and the whole remainder is consumed.
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view text = trimmed(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      in_main_group = text == "[Desktop Entry]";
      continue;
    }
    // Keys before any group header, or inside any other group, are ignored.
    if (!in_main_group) continue;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(text.substr(0, equals));
    const std::string_view value = trimmed(text.substr(equals + 1));
    // A key repeated within the group is decided by its last occurrence; Hidden counts only when
    // exactly "true".
    if (key == "Type") application = value == "Application";
    if (key == "Hidden") hidden = value == "true";
    if (key == "Exec") has_exec = !value.empty();
  }
  return application && has_exec && !hidden;
}

}  // namespace

bool on_search_path(std::string_view program, std::string_view search_path) {
  bool found = false;
  // After the first hit, the remaining directories are still visited but not checked; a directory
  // that cannot be examined counts as not holding the program.
  for_each_entry(search_path, [&](std::string_view dir) {
    std::error_code error;
    if (!found) found = std::filesystem::is_regular_file(std::filesystem::path(dir) / program, error);
  });
  return found;
}

std::optional<std::string> screen_reader_engine(std::optional<std::string_view> search_path) {
  if (!search_path) return std::nullopt;
  // Speech Dispatcher wins when both programs are present.
  if (on_search_path("speech-dispatcher", *search_path)) return "Speech Dispatcher";
  if (on_search_path("espeak-ng", *search_path)) return "eSpeak NG";
  return std::nullopt;
}

std::optional<std::string> screen_reader_engine() { return screen_reader_engine(environment("PATH")); }

bool on_screen_keyboard_installed(std::span<const launcher::registry::InstalledPackage> packages,
                                  std::span<const std::filesystem::path> data_dirs) {
  for (const auto& package : packages) {
    if (package.app_id() == kOnScreenKeyboardId && package.manifest.gui_entrypoint("service")) return true;
  }
  // A first entry that is hidden or not startable answers false even when a later directory holds
  // a startable one; an entry whose existence cannot be checked is passed over.
  for (const auto& dir : data_dirs) {
    const auto entry = dir / "applications" / kOnScreenKeyboardEntry;
    std::error_code error;
    // The first entry found stands for the application, as a user's own entry hides the system's.
    if (std::filesystem::exists(entry, error)) return startable_application(entry);
  }
  return false;
}

bool on_screen_keyboard_installed() {
  const auto packages = launcher::registry::list_installed();
  const auto dirs = data_directories();
  // The entries' answer is kept until one of them changes: the catalogue asks at every build, and
  // only the first ask (on the door's thread, for a listing) reads. Kept for the life of the process
  // (never destroyed): the door's thread may still ask while it exits.
  struct Cache {
    std::mutex mutex;
    std::optional<std::vector<std::pair<std::filesystem::path, std::optional<orvo_runtime::FileStamp>>>> read_at;
    bool entry_found = false;
  };
  static Cache& cache = *new Cache;
  auto& [mutex, read_at, entry_found] = cache;
  // Stamps are taken before locking; the entries are read again when any entry's stamp changes or
  // the directory list itself differs, since the vectors compare path by path.
  std::vector<std::pair<std::filesystem::path, std::optional<orvo_runtime::FileStamp>>> stamps;
  for (const auto& dir : dirs) {
    auto entry = dir / "applications" / kOnScreenKeyboardEntry;
    auto stamp = orvo_runtime::file_stamp(entry);
    stamps.emplace_back(std::move(entry), std::move(stamp));
  }
  std::lock_guard lock(mutex);
  if (!read_at || *read_at != stamps) {
    entry_found = on_screen_keyboard_installed({}, dirs);
    read_at = std::move(stamps);
  }
  // Packages are not cached: they are listed on every call and consulted only when the entry
  // answer is false.
  return entry_found || on_screen_keyboard_installed(packages, {});
}

std::vector<std::filesystem::path> data_directories() {
  std::vector<std::filesystem::path> dirs;
  const auto data_home = environment("XDG_DATA_HOME");
  const auto home = environment("HOME");
  // A relative XDG_DATA_HOME is ignored in favour of HOME; when neither is absolute, no user
  // directory is listed.
  if (data_home && data_home->starts_with('/')) {
    dirs.emplace_back(*data_home);
  } else if (home && home->starts_with('/')) {
    dirs.push_back(std::filesystem::path(*home) / ".local/share");
  }
  const auto data_dirs = environment("XDG_DATA_DIRS");
  // An unset or empty XDG_DATA_DIRS falls back to the two default system directories.
  const std::string_view system_dirs =
      data_dirs && !data_dirs->empty() ? *data_dirs : std::string_view("/usr/local/share:/usr/share");
  for_each_entry(system_dirs, [&dirs](std::string_view dir) {
    if (dir.starts_with('/')) dirs.push_back(system_paths::system_path(dir));
  });
  return dirs;
}

}  // namespace settings::catalogues::queries::assistive
