/*
 * Reads and rewrites a JSON settings file that holds one object whose members are named sections.
 * settings_object turns file text into that object and treats blank text as empty.
 * rewrite_settings_file holds a process-wide lock while it reads the current text, refuses text
 * that is not UTF-8 or not an object, hands the text to a merge callback and writes the result
 * with owner-only mode. update_section uses it to edit a single member, and load_section reads one
 * member without taking the lock.
 */
#include "settings_store/settings_file.h"

#include <sys/stat.h>

#include <mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "orvo_json/json.h"
#include "orvo_json/json_value.h"
#include "orvo_runtime/atomic_file.h"
#include "orvo_runtime/text.h"
#include "settings_store/json_document.h"
#include "settings_store/settings_path.h"

namespace settings_store {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kNoConfigDir = "no config dir";
// Owner-only, as every file under the configuration directory.
constexpr mode_t kFileMode = 0600;

// Only space, tab, CR and LF count as blank, so a file holding just a newline reads as an empty
// object.
bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Why the text is not a JSON object, in the strict reader's words where it has some.
std::string not_an_object(std::string_view text) {
  // Called only after the lenient parse failed or gave a non-object, so the checks run from the
  // most specific cause to the least.
  if (text.find('\0') != std::string_view::npos) return "the file holds a NUL byte";
  if (auto value = orvo_json::decode<Json>(text); !value) return value.error().text();
  // The strict decoder accepted the text, so if the lenient parser also reads it, the only fault
  // left is the top-level type, for example an array.
  if (json_document::parse(text)) return "the file holds JSON that is not an object";
  return "the file is not JSON";
}

}  // namespace

std::expected<Json, std::string> settings_object(std::string_view text) {
  // A missing file reaches this point as empty text and yields {} instead of an error.
  if (is_blank(text)) return Json::object();
  auto value = json_document::parse(text);
  if (!value || !value->is_object()) return std::unexpected(not_an_object(text));
  return std::move(*value);
}

std::expected<std::filesystem::path, std::string> rewrite_settings_file(const SettingsMerge& merge) {
  // One rewrite at a time in this process: two threads that read the same text would each write
  // their own change over it, and the first change would be lost.
  static std::mutex rewriting;
  std::lock_guard lock(rewriting);
  const auto path = settings_path();
  if (!path) return std::unexpected(std::string(kNoConfigDir));
  if (path->has_parent_path()) {
    if (const auto ec = atomic_file::create_private_directories(path->parent_path())) {
      return std::unexpected(fmt::format("could not create {}: {}", path->parent_path().string(), ec.message()));
    }
  }
  const auto target = atomic_file::write_target(*path);
  auto existing = atomic_file::read_existing(target);
  if (!existing) return std::unexpected(std::move(existing.error()));
  // A file that does not exist yet reads as an empty string, which settings_object then accepts as
  // an empty object.
  const std::string text = existing->value_or(std::string());
  if (!orvo_runtime::text::is_valid_utf8(text)) {
    return std::unexpected(fmt::format("could not read {}: the file is not UTF-8 text", target.string()));
  }
  // The parsed object is used only as a gate here; merge receives the raw text and parses it
  // itself.
  if (auto object = settings_object(text); !object) {
    return std::unexpected(fmt::format("could not read {}: {}", target.string(), object.error()));
  }
  auto merged = merge(std::string_view(text));
  if (!merged) return std::unexpected(std::move(merged.error()));
  // An empty optional from merge means nothing changed: the file is left untouched and the path is
  // still returned.
  if (!*merged) return *path;
  if (auto written = atomic_file::write(target, **merged, kFileMode); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return *path;
}

std::optional<Json> load_section(std::string_view name) {
  const auto path = settings_path();
  if (!path) return std::nullopt;
  auto bytes = atomic_file::read_existing(*path);
  // A read error, a missing file, blank or damaged text and an absent member all give the same
  // nullopt, so callers cannot tell these cases apart.
  if (!bytes || !bytes->has_value()) return std::nullopt;
  if (is_blank(**bytes)) return std::nullopt;
  auto object = settings_object(**bytes);
  if (!object) return std::nullopt;
  const auto it = object->find(name);
  if (it == object->end()) return std::nullopt;
  return std::move(*it);
}

std::expected<void, std::string> update_section(std::string_view name, const std::function<bool(Json& section)>& change) {
  auto written = rewrite_settings_file([&](std::string_view existing) -> std::expected<std::optional<std::string>, std::string> {
    // The rewrite has already refused text that is not an object.
    Json object = *settings_object(existing);
    Json section = Json::object();
    // A member that exists but is not an object is replaced by {} before change sees it, so change
    // only ever receives an object.
    if (const auto it = object.find(name); it != object.end() && it->is_object()) section = *it;
    // When change returns false, nothing is written and the file stays exactly as it was.
    if (!change(section)) return std::nullopt;
    // Assigning to an existing name keeps its place in the ordered object; a new name is added at
    // the end.
    object[std::string(name)] = std::move(section);
    return json_document::pretty(object);
  });
  if (!written) return std::unexpected(std::move(written.error()));
  return {};
}

}  // namespace settings_store
