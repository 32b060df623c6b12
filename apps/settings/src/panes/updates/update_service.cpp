/*
 * Implements the update backends on top of the command runner. systemctl drives the
 * automatic-update timer, the policy, rollback and update units, and the reboot; bootc status
 * gives the staged and rollback images and a documentation link; journalctl gives recent update
 * log lines; the policy file gives the schedule and metered settings; and the firmware calls give
 * the upgrade lists. Every call runs its commands afresh with a limit from `ServiceCommands`. The
 * shared `outcome` helper turns a command result into success or a Failure. The two factories
 * capture their own copy of the commands in a closure.
 */
#include "panes/updates/update_service.h"

#include <utility>

#include <fmt/format.h>

#include "orvo_runtime/text.h"
#include "os_actions/os_release.h"
#include "panes/updates/bootc_status.h"
#include "panes/updates/update_policy.h"

namespace settings::panes::updates {
namespace {

namespace text = orvo_runtime::text;
using orvo_runtime::Failure;
using orvo_runtime::other_failure;

// Longest journal line shown, counted in characters, not bytes.
constexpr std::size_t kJournalLineLimit = 220;

CommandResult run(const ServiceCommands& commands, std::string_view program, std::vector<std::string> arguments,
                  std::chrono::seconds limit) {
  // The vector converts to the span the runner takes and lives until the call returns.
  return commands.run(program, arguments, limit);
}

// The shared outcome of a unit start, a timer change and the reboot: the runner's error, success on
// exit status zero, else the command's cleaned standard error, or `when_silent` when it said nothing.
std::expected<void, Failure> outcome(const CommandResult& result, std::optional<std::string> when_silent) {
  if (!result) return std::unexpected(result.error());
  if (result->status.success()) return {};
  std::string said = text::clean_error_output(result->standard_error);
  // When standard error is empty after cleaning, `when_silent` gives the failure a readable text;
  // without it the failure keeps the empty text.
  if (said.empty() && when_silent) return std::unexpected(other_failure(std::move(*when_silent)));
  return std::unexpected(other_failure(std::move(said)));
}

std::string trimmed_output(const bounded_command::Output& output) {
  return std::string(text::trim_unicode_whitespace(text::decode_utf8_lossy(output.standard_output)));
}

// is-enabled answers in words whatever its exit status; a failure that says nothing on standard
// output but gives a reason on standard error is that reason.
std::expected<AutomaticUpdateState, Failure> unit_enabled_report(const ServiceCommands& commands,
                                                                      std::string_view unit) {
  const auto result = run(commands, "systemctl", {"is-enabled", std::string(unit)}, commands.limits.read);
  if (!result) return std::unexpected(result.error());
  const std::string answer = trimmed_output(*result);
  // A runtime-only enablement also counts as on.
  if (answer == "enabled" || answer == "enabled-runtime") return AutomaticUpdateState::On;
  if (answer == "disabled") return AutomaticUpdateState::Off;
  // Only when systemctl printed no word and exited non-zero does its standard error become the
  // error. Any other word, such as "masked", ends as Unreported, like silence.
  if (answer.empty() && !result->status.success()) {
    std::string said = text::clean_error_output(result->standard_error);
    if (!said.empty()) return std::unexpected(other_failure(std::move(said)));
  }
  return AutomaticUpdateState::Unreported;
}

AutomaticUpdateState unit_enabled(const ServiceCommands& commands, std::string_view unit) {
  // Runner failures and systemctl's own reasons both collapse to Unreported here.
  return unit_enabled_report(commands, unit).value_or(AutomaticUpdateState::Unreported);
}

// The status document, when bootc ran and succeeded.
std::optional<std::string> bootc_status_document(const ServiceCommands& commands) {
  const auto result = run(commands, "bootc", {"status", "--format", "json"}, commands.limits.read);
  // A bootc that is missing or fails gives none, so callers see no staged image, no rollback image
  // and no link.
  if (!result || !result->status.success()) return std::nullopt;
  return text::decode_utf8_lossy(result->standard_output);
}

std::expected<void, Failure> start_unit(const ServiceCommands& commands, std::string_view unit,
                                            std::chrono::seconds limit, std::string when_silent) {
  // With --wait, systemctl returns only once the unit has finished, so the unit's own result
  // decides success and the call blocks for up to `limit`.
  return outcome(run(commands, "systemctl", {"start", "--wait", std::string(unit)}, limit), std::move(when_silent));
}

}  // namespace

UpdateServiceBackend::UpdateServiceBackend(ServiceCommands commands) : commands_(std::move(commands)) {}

AutomaticUpdateState UpdateServiceBackend::automatic_updates_enabled() const {
  return unit_enabled(commands_, kAutomaticUpdateTimer);
}

std::expected<AutomaticUpdateState, Failure> UpdateServiceBackend::automatic_updates_report() const {
  return unit_enabled_report(commands_, kAutomaticUpdateTimer);
}

std::expected<void, Failure> UpdateServiceBackend::set_automatic_updates(bool enabled) const {
  const std::string verb = enabled ? "enable" : "disable";
  // With --now, the timer is also started or stopped at once, not only at the next boot.
  const auto result =
      run(commands_, "systemctl", {verb, "--now", std::string(kAutomaticUpdateTimer)}, commands_.limits.change);
  return outcome(result, fmt::format("systemctl {} {} failed", verb, kAutomaticUpdateTimer));
}

std::optional<std::string> UpdateServiceBackend::rollback_image() const {
  const auto document = bootc_status_document(commands_);
  if (!document) return std::nullopt;
  // None when bootc gave no document, and also when the document has no rollback entry or only a
  // null one.
  return previous_image(*document);
}

std::expected<void, Failure> UpdateServiceBackend::start_rollback() const {
  return start_unit(commands_, kDeploymentRollbackService, commands_.limits.rollback,
                    fmt::format("{0} failed; see journalctl -u {0}", kDeploymentRollbackService));
}

std::string UpdateServiceBackend::schedule_label() const {
  // The policy file is read afresh on each call, so a change made by a policy unit shows at the
  // next read.
  return std::string(updates::schedule_label(read_update_policy()));
}

std::expected<void, Failure> UpdateServiceBackend::set_schedule(std::string_view label) const {
  const auto action = schedule_action(label);
  // Labels other than the three known ones fail here, before any unit runs.
  if (!action) return std::unexpected(other_failure("unknown update schedule"));
  return apply_policy_action(*action);
}

bool UpdateServiceBackend::metered_downloads_allowed() const {
  return updates::metered_downloads_allowed(read_update_policy());
}

std::expected<void, Failure> UpdateServiceBackend::set_metered_downloads(bool allowed) const {
  return apply_policy_action(allowed ? "metered-allow" : "metered-avoid");
}

std::expected<void, Failure> UpdateServiceBackend::apply_policy_action(std::string_view action) const {
  // Checked again here because this method is public and takes any text.
  if (!is_policy_action(action)) return std::unexpected(other_failure("invalid update policy action"));
  const std::string unit = policy_unit(action);
  return start_unit(commands_, unit, commands_.limits.change, fmt::format("{} failed", unit));
}

std::expected<void, Failure> UpdateServiceBackend::start_update_service() const {
  return start_unit(commands_, kDeploymentUpdateService, commands_.limits.update,
                    "update service failed; see its system journal");
}

std::expected<FirmwareInventory, Failure> UpdateServiceBackend::refresh_firmware() const {
  // The metadata is refreshed first, then both lists are read; the first error is returned as it
  // is and ends the call.
  if (auto refreshed = os_actions::firmware::refresh_firmware_metadata(); !refreshed) {
    return std::unexpected(refreshed.error());
  }
  auto upgrades = os_actions::firmware::get_firmware_updates();
  if (!upgrades) return std::unexpected(upgrades.error());
  auto history = os_actions::firmware::get_firmware_history();
  if (!history) return std::unexpected(history.error());
  return FirmwareInventory{std::move(*upgrades), std::move(*history)};
}

RebootBackend::RebootBackend(ServiceCommands commands) : commands_(std::move(commands)) {}

std::expected<void, Failure> RebootBackend::reboot() const {
  // A silent failure keeps its empty text, as the system gave it.
  return outcome(run(commands_, "systemctl", {"reboot"}, commands_.limits.change), std::nullopt);
}

SystemImageSummaryFn make_system_image_summary(ServiceCommands commands) {
  // The closure owns its copy of the commands, so it stays usable after the caller's copy is gone.
  return [commands = std::move(commands)] {
    SystemImageSummary summary;
    // The os-release pretty name, or the default name when none is found.
    summary.pretty_name = os_actions::os_release::read_pretty_name(os_actions::os_release::NameSearch::FirstNonEmpty)
                              .value_or(std::string(kDefaultPrettyName));
    // `staged` stays none when bootc gives no document.
    if (const auto document = bootc_status_document(commands)) summary.staged = staged_image(*document);
    return summary;
  };
}

RollbackProtectionFn make_rollback_protection(ServiceCommands commands) {
  return [commands = std::move(commands)](const std::optional<std::string>& previous) {
    RollbackProtection protection;
    if (const auto document = bootc_status_document(commands)) {
      protection.documentation_url = documentation_url(*document);
    }
    // The last six entries of the automatic update service, with ISO timestamps and no pager, so
    // the command never waits on a terminal.
    const auto journal = run(commands, "journalctl",
                             {"-u", std::string(kAutomaticUpdateService), "-n", "6", "--output=short-iso", "--no-pager"},
                             commands.limits.read);
    // A failed journalctl leaves the journal empty and is not reported.
    if (journal && journal->status.success()) protection.journal = journal_lines(journal->standard_output);
    // Only a reported On counts; Off and Unreported both mean no boot confirmation.
    const bool confirmation = unit_enabled(commands, kRollbackConfirmTimer) == AutomaticUpdateState::On;
    protection.summary = protection_summary(confirmation, previous);
    return protection;
  };
}

std::vector<std::string> journal_lines(std::string_view output) {
  // Decoded lossily first, so each line is valid UTF-8 before it is cut to a number of characters.
  const std::string decoded = text::decode_utf8_lossy(output);
  std::string_view rest = decoded;
  std::vector<std::string> lines;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view raw = rest.substr(0, end);
    // The same split as the policy parser: a trailing newline adds no empty line.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::string visible = text::drop_control_characters(raw, text::ControlFilter::DropAll);
    // Cut after the control characters are dropped, so the limit counts only visible text.
    const std::string_view line = text::first_characters(visible, kJournalLineLimit);
    if (text::trim_unicode_whitespace(line).empty()) continue;
    // journalctl prints this marker when there is nothing to show; it is left out instead of
    // listed.
    if (line.find("-- No entries --") != std::string_view::npos) continue;
    lines.emplace_back(line);
  }
  return lines;
}

std::string protection_summary(bool confirmation_active, const std::optional<std::string>& previous_image) {
  // Four cases: confirmation and image, confirmation only, image only, neither; e.g. (false, "v2")
  // gives "Fallback available (v2); automatic confirmation not reported".
  if (confirmation_active && previous_image) return fmt::format("Protected · fallback available: {}", *previous_image);
  if (confirmation_active) return "Boot confirmation active · no previous image retained yet";
  if (previous_image) {
    return fmt::format("Fallback available ({}); automatic confirmation not reported", *previous_image);
  }
  return "Rollback protection state is not reported";
}

}  // namespace settings::panes::updates
