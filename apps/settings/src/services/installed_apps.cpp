/*
 * Gathers the applications offered as default handlers and as targets of notification rules, from
 * installed packages and desktop entries. `installed_gui_apps` merges GUI packages and visible
 * entries into candidates, each with a sorted, duplicate-free list of the kinds it handles, and
 * orders them by name then id. The kind helpers take that list: they group or filter candidates
 * per kind, turn a kind into its "default_apps." key and back, and resolve a stored label or id to
 * a candidate. `notification_apps` names every valid application id found in packages, entries or
 * existing rules.
 */
#include "services/installed_apps.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_set>

namespace settings::services {

using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::ResourceKind;

namespace {

// A MIME type with this prefix is turned into a scheme kind of the text after it, so
// "x-scheme-handler/mailto" is passed to `ResourceKind::scheme` as "mailto".
constexpr std::string_view kSchemeHandler = "x-scheme-handler/";

void sort_unique(std::vector<std::string>& kinds) {
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
}

// A type that `ResourceKind` refuses gives no kind and is dropped without notice.
void add_mime_kinds(std::span<const std::string> types, std::vector<std::string>& kinds) {
  for (std::string_view type : types) {
    auto kind = type.starts_with(kSchemeHandler) ? ResourceKind::scheme(type.substr(kSchemeHandler.size()))
                                                 : ResourceKind::mime(type);
    if (kind) kinds.push_back(std::move(*kind));
  }
}

// Kinds stay in manifest order and may repeat here; `installed_gui_apps` sorts and deduplicates
// them once the entries' types have been added.
std::vector<std::string> kinds_of(const launcher::manifest::Manifest& manifest) {
  std::vector<std::string> kinds;
  for (const auto& extension : manifest.file_extensions) {
    if (auto kind = ResourceKind::extension(extension)) kinds.push_back(std::move(*kind));
  }
  add_mime_kinds(manifest.mime_types, kinds);
  for (const auto& scheme : manifest.url_schemes) {
    if (auto kind = ResourceKind::scheme(scheme)) kinds.push_back(std::move(*kind));
  }
  return kinds;
}

std::string package_name(const launcher::registry::InstalledPackage& package,
                         const launcher::registry::PackageNames& names) {
  // An empty manifest name falls back to the name `PackageNames` gives the id.
  if (!package.manifest.name.empty()) return package.manifest.name;
  return names(package.app_id());
}

// The candidates that open one kind, in candidate order, ordered as a choice list: each id once (its
// first candidate), then by name and id.
void order_choices(std::vector<const AppCandidate*>& choices) {
  // The set views the candidates' own id strings, which outlive this call. `insert(...).second` is
  // false for a repeat, so only the first pointer per id stays. Repeats come from a kind listed
  // twice by one candidate, or from two candidates sharing an id.
  std::unordered_set<std::string_view> seen;
  std::erase_if(choices, [&seen](const AppCandidate* choice) { return !seen.insert(choice->id).second; });
  std::stable_sort(choices.begin(), choices.end(),
                   [](const AppCandidate* a, const AppCandidate* b) { return app_choice_is_less(*a, *b); });
}

}  // namespace

std::vector<AppCandidate> installed_gui_apps(std::span<const launcher::registry::InstalledPackage> packages,
                                             std::span<const desktop_entry::DesktopEntry> entries) {
  std::vector<AppCandidate> candidates;
  std::map<std::string, std::size_t, std::less<>> index_of;
  const launcher::registry::PackageNames names(packages);
  for (const auto& package : packages) {
    // The first GUI package with an id wins; later packages with the same id are skipped.
    if (!package.manifest.has_gui() || index_of.contains(package.app_id())) continue;
    // The position is recorded before any sorting. Later `push_back`s do not move earlier
    // positions, so the index stays valid until the sort at the end.
    index_of.emplace(package.app_id(), candidates.size());
    candidates.push_back(AppCandidate{package.app_id(), package_name(package, names), kinds_of(package.manifest)});
  }
  for (const auto& entry : entries) {
    if (entry.no_display || entry.hidden) continue;
    // An entry with a package's id adds its MIME types to that package's candidate instead of
    // making a second one.
    if (const auto found = index_of.find(entry.id); found != index_of.end()) {
      add_mime_kinds(entry.mime_types, candidates[found->second].handles);
      continue;
    }
    // Entry ids are not added to `index_of`, so two entries with one id become two candidates;
    // `order_choices` later keeps one per kind.
    AppCandidate candidate{entry.id, entry.name, {}};
    add_mime_kinds(entry.mime_types, candidate.handles);
    candidates.push_back(std::move(candidate));
  }
  // Needed because a package's kinds and its entry's kinds may overlap, and `handles_kind` and
  // `default_app_kinds` see each kind once.
  for (auto& candidate : candidates) sort_unique(candidate.handles);
  std::stable_sort(candidates.begin(), candidates.end(), app_choice_is_less);
  return candidates;
}

// Stored default-app values are compared with exactly this text, with U+2014 between name and id,
// in `chosen_candidate`.
std::string app_choice_label(const AppCandidate& candidate) { return candidate.name + " \u2014 " + candidate.id; }

std::vector<std::string> default_app_kinds(std::span<const AppCandidate> candidates) {
  std::vector<std::string> kinds;
  for (const auto& candidate : candidates) kinds.insert(kinds.end(), candidate.handles.begin(), candidate.handles.end());
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  return kinds;
}

bool app_choice_is_less(const AppCandidate& a, const AppCandidate& b) {
  // Byte-wise comparison of name, then id, so "Zed" sorts before "atom".
  return std::tie(a.name, a.id) < std::tie(b.name, b.id);
}

// Returns copies, so the result does not depend on `candidates` staying alive.
std::vector<AppCandidate> candidates_for_kind(std::span<const AppCandidate> candidates, std::string_view kind) {
  std::vector<const AppCandidate*> choices;
  for (const auto& candidate : candidates) {
    if (candidate.handles_kind(kind)) choices.push_back(&candidate);
  }
  order_choices(choices);
  std::vector<AppCandidate> handlers;
  handlers.reserve(choices.size());
  for (const AppCandidate* choice : choices) handlers.push_back(*choice);
  return handlers;
}

// The result holds pointers into `candidates`, which must outlive it. The ordered map yields the
// kinds in sorted order.
std::vector<KindChoices> choices_by_kind(std::span<const AppCandidate> candidates) {
  std::map<std::string_view, std::vector<const AppCandidate*>> by_kind;
  // A kind listed twice by one candidate puts it in twice; ordering keeps each id once.
  for (const auto& candidate : candidates) {
    for (const std::string& kind : candidate.handles) by_kind[kind].push_back(&candidate);
  }
  std::vector<KindChoices> kinds;
  kinds.reserve(by_kind.size());
  for (auto& [kind, choices] : by_kind) {
    order_choices(choices);
    kinds.push_back(KindChoices{std::string(kind), std::move(choices)});
  }
  return kinds;
}

std::string default_app_setting_key(std::string_view kind) {
  std::string key = "default_apps.";
  key += kind;
  // 13 is the length of "default_apps.". Only colons after the prefix become dots, so kind "a:b"
  // gives "default_apps.a.b".
  std::replace(key.begin() + 13, key.end(), ':', '.');
  return key;
}

std::optional<std::string> default_app_kind_of_key(std::span<const AppCandidate> candidates, std::string_view key) {
  // The key is found by rebuilding each known kind's key, because colons and dots cannot be told
  // apart once replaced. Kinds that map to the same key resolve to the first in sorted order.
  for (auto& kind : default_app_kinds(candidates)) {
    if (default_app_setting_key(kind) == key) return std::move(kind);
  }
  return std::nullopt;
}

const AppCandidate* chosen_candidate(std::span<const AppCandidate> choices, std::string_view value) {
  // A full label is tried on all choices before any bare id, so a value equal to one choice's
  // label wins over another choice whose id equals it.
  for (const auto& choice : choices) {
    if (app_choice_label(choice) == value) return &choice;
  }
  for (const auto& choice : choices) {
    if (choice.id == value) return &choice;
  }
  return nullptr;
}

}  // namespace settings::services

namespace settings::services {

namespace {
constexpr std::size_t kMaxAppIdBytes = 160;
}

bool is_valid_notification_app_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxAppIdBytes) return false;
  // Only ASCII letters, digits, '-', '.' and '_' are accepted, within 1 to 160 bytes.
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

std::vector<NotificationApp> notification_apps(
    const std::map<std::string, settings_store::notification_policy::AppNotificationRule>& per_app,
    std::span<const launcher::registry::InstalledPackage> packages,
    std::span<const desktop_entry::DesktopEntry> entries) {
  // Ordered by id. `emplace` never replaces, so the first name found wins: a package's, then an
  // entry's, then the fallback.
  std::map<std::string, std::string, std::less<>> names;
  const launcher::registry::PackageNames package_names(packages);
  for (const auto& package : packages) {
    const std::string& id = package.app_id();
    if (!package.manifest.has_gui() || !is_valid_notification_app_id(id) || names.contains(id)) continue;
    names.emplace(id, package.manifest.name.empty() ? package_names(id) : package.manifest.name);
  }
  for (const auto& entry : entries) {
    // An entry's declared application id is preferred over its desktop id, so it joins the package
    // of the same id.
    const std::string& id = entry.app_id ? *entry.app_id : entry.id;
    if (entry.no_display || entry.hidden || !is_valid_notification_app_id(id)) continue;
    names.emplace(id, entry.name);
  }
  // Applications that have a rule but are no longer installed or visible are still listed, named
  // through `package_names`.
  for (const auto& [id, rule] : per_app) {
    if (is_valid_notification_app_id(id) && !names.contains(id)) {
      names.emplace(id, package_names(id));
    }
  }
  std::vector<NotificationApp> apps;
  apps.reserve(names.size());
  for (auto& [id, name] : names) apps.push_back(NotificationApp{id, std::move(name)});
  // Display order is by name and then id, independent of the id order of `names`.
  std::sort(apps.begin(), apps.end(), [](const NotificationApp& a, const NotificationApp& b) {
    return std::tie(a.name, a.id) < std::tie(b.name, b.id);
  });
  return apps;
}

}  // namespace settings::services
