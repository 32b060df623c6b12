/*
 * Reads the JSON that `bootc status --format json` prints and pulls out three things: what is
 * staged for the next boot, what a rollback would boot, and a documentation link. Each public
 * function parses the text on its own, without exceptions, and gives none when the text is not
 * JSON. `member` walks a key path through nested objects, and `string_at` and `status_entry` build
 * on it. The two image functions fall back from one string to another and then to fixed wording,
 * so an entry that is present always yields some text.
 */
#include "panes/updates/bootc_status.h"

#include <algorithm>
#include <array>
#include <vector>

#include <nlohmann/json.hpp>

namespace settings::panes::updates {
namespace {

using Json = nlohmann::ordered_json;

// Longer strings are never taken as links, whatever their scheme.
constexpr std::size_t kUrlLimit = 512;
// Tried in this order on each object; the first key that holds an https link wins, even if a later
// key on the same object also holds one.
constexpr std::array<const char*, 5> kDocumentationKeys = {
    "org.opencontainers.image.documentation", "org.opencontainers.image.url", "org.opencontainers.image.source",
    "documentation", "releaseNotes"};

std::optional<Json> parse(std::string_view text) {
  // With exceptions off, bad input comes back as a discarded value instead of throwing, so one
  // check covers every parse error.
  Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return std::nullopt;
  return document;
}

// The member at the end of `path`, looking into objects only.
const Json* member(const Json& value, std::initializer_list<const char*> path) {
  const Json* current = &value;
  for (const char* key : path) {
    // Only object keys are followed: a path that meets an array or a scalar ends with none, and so
    // does a missing key.
    if (!current->is_object()) return nullptr;
    const auto found = current->find(key);
    if (found == current->end()) return nullptr;
    // The pointer refers into `value`, so it is valid only while that document lives.
    current = &*found;
  }
  return current;
}

std::optional<std::string> string_at(const Json& value, std::initializer_list<const char*> path) {
  const Json* found = member(value, path);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The entry at status.<which>; none when it is absent or null.
const Json* status_entry(const Json& document, const char* which) {
  const Json* entry = member(document, {"status", which});
  // A JSON null counts as absent, so `"staged": null` reads the same as no key at all.
  if (entry == nullptr || entry->is_null()) return nullptr;
  return entry;
}

bool qualifies_as_url(const Json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() > kUrlLimit) return false;
  const auto scheme_end = text.find("://");
  return scheme_end != std::string::npos && std::string_view(text).substr(0, scheme_end) == "https";
}

}  // namespace

std::optional<std::string> staged_image(std::string_view status_document) {
  const auto document = parse(status_document);
  if (!document) return std::nullopt;
  const Json* staged = status_entry(*document, "staged");
  if (staged == nullptr) return std::nullopt;
  // A version string is preferred; the nested image reference is used only when there is no
  // version.
  if (auto version = string_at(*staged, {"version"})) return version;
  if (auto image = string_at(*staged, {"image", "image", "image"})) return image;
  // An entry with neither string still means an update is staged, so the caller gets a sentence
  // rather than none.
  return "Update staged for next boot";
}

std::optional<std::string> previous_image(std::string_view status_document) {
  const auto document = parse(status_document);
  if (!document) return std::nullopt;
  const Json* rollback = status_entry(*document, "rollback");
  if (rollback == nullptr) return std::nullopt;
  // Unlike the staged entry, the image reference is tried first here and the version second.
  if (auto image = string_at(*rollback, {"image", "image", "image"})) return image;
  if (auto version = string_at(*rollback, {"image", "version"})) return version;
  return "the previous image";
}

std::optional<std::string> documentation_url(std::string_view status_document) {
  const auto document = parse(status_document);
  if (!document) return std::nullopt;
  // Depth-first in document order, with an explicit stack so that deep nesting cannot exhaust ours:
  // an object's own labels are tried before anything nested in it.
  std::vector<const Json*> pending{&*document};
  while (!pending.empty()) {
    const Json* value = pending.back();
    pending.pop_back();
    if (value->is_object()) {
      for (const char* key : kDocumentationKeys) {
        const auto found = value->find(key);
        if (found != value->end() && qualifies_as_url(*found)) return found->get<std::string>();
      }
    }
    // Arrays are walked as well as objects, so a label key nested inside a list is still found.
    if (value->is_structured()) {
      const std::size_t first_child = pending.size();
      for (const auto& child : *value) pending.push_back(&child);
      // The children are pushed in order and then reversed, so the first child ends on top and is
      // popped next: for {a:{…}, b:{…}} every node under a is tried before b.
      std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first_child), pending.end());
    }
  }
  return std::nullopt;
}

}  // namespace settings::panes::updates
