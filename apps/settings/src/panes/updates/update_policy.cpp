/*
 * Reads and interprets the update-policy file, a set of KEY=value lines, and maps the pane's
 * schedule labels and metered toggle to the policy actions that a templated systemd service
 * carries out. Reading is capped at 64 KiB and gives an empty policy on any failure or on text
 * that is not valid UTF-8. An empty policy reads as the system schedule with metered downloads
 * avoided.
 */
#include "panes/updates/update_policy.h"

#include <array>
#include <sstream>

#include <fmt/format.h>

#include "orvo_runtime/capped_read.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_runtime/text.h"

namespace settings::panes::updates {
namespace {

using orvo_runtime::text::trim_unicode_whitespace;

// The only actions `is_policy_action` accepts; each becomes the instance name of a policy unit.
constexpr std::array<std::string_view, 5> kPolicyActions = {"schedule-system", "schedule-daily", "schedule-weekly",
                                                            "metered-allow", "metered-avoid"};

std::string_view value_of(const UpdatePolicy& policy, std::string_view key) {
  const auto found = policy.find(key);
  return found == policy.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace

UpdatePolicy parse_update_policy(std::string_view text) {
  UpdatePolicy policy;
  // A final line without a newline is still taken, and text ending in a newline stops without
  // producing an empty line.
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const auto equals = line.find('=');
    // Lines without '=' are skipped. Only the first '=' splits, so "a = b=c" gives key "a" and
    // value "b=c".
    if (equals == std::string_view::npos) continue;
    // A later duplicate key overwrites the earlier one.
    policy.insert_or_assign(std::string(trim_unicode_whitespace(line.substr(0, equals))),
                            std::string(trim_unicode_whitespace(line.substr(equals + 1))));
  }
  return policy;
}

UpdatePolicy read_update_policy() {
  // A few KEY=value lines.
  constexpr std::size_t kMaxPolicyBytes = 64 * 1024;
  const auto read = orvo_runtime::read_foreign(system_paths::system_path(kPolicyFile), kMaxPolicyBytes, "update policy");
  // A missing or unreadable file gives the empty policy, and so the defaults.
  if (!read) return {};
  const std::string& text = *read;
  // Text that is not valid UTF-8 changes under lossy decoding, so the whole file is refused rather
  // than partly read.
  if (orvo_runtime::text::decode_utf8_lossy(text) != text) return {};
  return parse_update_policy(text);
}

std::string_view schedule_label(const UpdatePolicy& policy) {
  const std::string_view value = value_of(policy, "schedule");
  if (value == "daily") return kScheduleDaily;
  if (value == "weekly") return kScheduleWeekly;
  // Any other value, a missing key included, falls back to the system schedule.
  return kScheduleSystem;
}

// Only the exact value "allow" turns it on; a missing key or any other value means avoid.
bool metered_downloads_allowed(const UpdatePolicy& policy) { return value_of(policy, "metered") == "allow"; }

std::optional<std::string_view> schedule_action(std::string_view label) {
  if (label == kScheduleSystem) return "schedule-system";
  if (label == kScheduleDaily) return "schedule-daily";
  if (label == kScheduleWeekly) return "schedule-weekly";
  // Unknown labels give none, and `set_schedule` then fails before running anything.
  return std::nullopt;
}

bool is_policy_action(std::string_view action) {
  for (const std::string_view known : kPolicyActions) {
    if (action == known) return true;
  }
  return false;
}

// The action becomes the unit's instance name after '@', e.g. "metered-avoid" names the
// "…@metered-avoid.service" instance.
std::string policy_unit(std::string_view action) { return fmt::format("orvo-update-policy@{}.service", action); }

}  // namespace settings::panes::updates
