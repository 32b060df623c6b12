/*
 * Finds the system's display name in the os-release file. read_pretty_name reads the file, capped
 * at kMaxFileBytes, decodes it as lenient UTF-8 and hands the text to pretty_name, which scans it
 * line by line for a non-empty PRETTY_NAME value.
 */
#include "os_actions/os_release.h"

#include "orvo_runtime/capped_read.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_runtime/text.h"

namespace os_actions::os_release {
namespace {

constexpr std::string_view kKey = "PRETTY_NAME=";
// A few lines of KEY=value; a larger file is not an os-release file.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// Strips every leading and trailing copy of `quote`, so ""Name"" becomes Name; a value made only
// of quotes becomes empty.
std::string_view trim_runs_of(std::string_view text, char quote) {
  while (!text.empty() && text.front() == quote) text.remove_prefix(1);
  while (!text.empty() && text.back() == quote) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> pretty_name(std::string_view file_text, NameSearch search) {
  while (!file_text.empty()) {
    const auto end = file_text.find('\n');
    const std::string_view raw = file_text.substr(0, end);
    // With no newline left, the whole rest is consumed, so this is the last line read.
    file_text.remove_prefix(end == std::string_view::npos ? file_text.size() : end + 1);

    const std::string_view line = orvo_runtime::text::trim_unicode_whitespace(raw);
    if (!line.starts_with(kKey)) continue;
    const std::string_view name = trim_runs_of(trim_runs_of(line.substr(kKey.size()), '"'), '\'');
    if (!name.empty()) return std::string(name);
    // With FirstLine, an empty first PRETTY_NAME ends the search; otherwise later PRETTY_NAME
    // lines are tried.
    if (search == NameSearch::FirstLine) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> read_pretty_name(NameSearch search) {
  auto text = orvo_runtime::read_foreign(system_paths::system_path("/etc/os-release"), kMaxFileBytes, "os-release");
  if (!text) return std::nullopt;
  return pretty_name(orvo_runtime::text::decode_utf8_lossy(*text), search);
}

}  // namespace os_actions::os_release
