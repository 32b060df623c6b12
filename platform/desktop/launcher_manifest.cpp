/*
 * Builds a Manifest from a launcher manifest's JSON text with nlohmann::json, leniently.
 * read_manifest reads the file under a byte cap and hands the text to parse_manifest, which
 * refuses only text that is not JSON, JSON that is not an object, and a non-empty app_id that
 * fails is_well_formed_id. The helpers turn each member that is absent or of another type into an
 * empty value rather than an error.
 */
#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

#include "launcher/manifest.h"
#include "orvo_runtime/capped_read.h"

namespace launcher::manifest {
namespace {

using nlohmann::json;

// An absent member or one of another type, such as "name": 3, gives "".
std::string text_member(const json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The non-empty texts of a list member, in order; anything else in it is passed over.
std::vector<std::string> text_list(const json& object, const char* name) {
  std::vector<std::string> items;
  const auto it = object.find(name);
  if (it == object.end() || !it->is_array()) return items;
  for (const auto& item : *it) {
    // get_ref tests emptiness without a copy; ["md", "", 7, "txt"] gives {"md", "txt"}.
    if (item.is_string() && !item.get_ref<const std::string&>().empty()) items.push_back(item.get<std::string>());
  }
  return items;
}

std::vector<Entrypoint> entrypoints(const json& object) {
  std::vector<Entrypoint> points;
  const auto it = object.find("entrypoints");
  if (it == object.end() || !it->is_array()) return points;
  for (const auto& item : *it) {
    // Items that are not objects are skipped; an object without a text "kind" keeps an empty kind.
    if (!item.is_object()) continue;
    Entrypoint point{text_member(item, "kind"), std::nullopt};
    // An empty or non-text gui_bin counts as none, so has_gui and gui_entrypoint pass over it.
    if (std::string gui = text_member(item, "gui_bin"); !gui.empty()) point.gui_bin = std::move(gui);
    points.push_back(std::move(point));
  }
  return points;
}

}  // namespace

bool is_well_formed_id(std::string_view id) {
  // "org.example.Chat" passes; ".hidden", "a/b" and any non-ASCII byte fail, and the length counts
  // bytes.
  if (id.empty() || id.size() > kMaxIdBytes || id.front() == '.') return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

bool Manifest::has_gui() const {
  return std::any_of(entrypoints.begin(), entrypoints.end(), [](const Entrypoint& point) { return point.gui_bin; });
}

const Entrypoint* Manifest::gui_entrypoint(std::string_view kind) const {
  for (const auto& point : entrypoints) {
    // The first match in manifest order wins.
    if (point.kind == kind && point.gui_bin) return &point;
  }
  return nullptr;
}

std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
  // With exceptions off, a parse failure gives a discarded value instead of throwing.
  const json object = json::parse(text.begin(), text.end(), nullptr, false);
  if (object.is_discarded()) return std::unexpected("manifest is not valid JSON");
  if (!object.is_object()) return std::unexpected("manifest is not a JSON object");
  Manifest manifest;
  manifest.app_id = text_member(object, "app_id");
  // An empty app_id is allowed and stands for the package id; only a given one is checked.
  if (!manifest.app_id.empty() && !is_well_formed_id(manifest.app_id)) {
    return std::unexpected("manifest has a malformed app_id");
  }
  manifest.name = text_member(object, "name");
  manifest.entrypoints = entrypoints(object);
  manifest.file_extensions = text_list(object, "file_extensions");
  manifest.mime_types = text_list(object, "mime_types");
  manifest.url_schemes = text_list(object, "url_schemes");
  return manifest;
}

std::expected<Manifest, std::string> read_manifest(const std::filesystem::path& package_dir) {
  const auto path = package_dir / kManifestFile;
  auto text = orvo_runtime::read_capped(path, kMaxManifestBytes);
  if (!text) {
    // A missing file gets its own message; any other read failure carries the reader's text.
    if (text.error().kind == orvo_runtime::IoErrorKind::NotFound) return std::unexpected("no manifest file");
    return std::unexpected("could not read the manifest: " + text.error().text);
  }
  return parse_manifest(*text);
}

}  // namespace launcher::manifest
