/*
 * Drives the fwupdmgr command-line tool to refresh firmware metadata, list pending updates and
 * update history, and install updates. Every command goes through run_fwupdmgr with its own time
 * limit, and exit status 2 is taken as "nothing to do" rather than as a failure. Listing commands
 * print JSON, which is read leniently: parse_listing parses it, devices_of finds the device
 * objects, and the field readers give nothing for missing, wrong-typed or blank values.
 * Installation runs on a detached named thread. It installs the upgrades one after another,
 * reports through a channel, stops at the first failure, and ends by asking get-devices whether a
 * restart is needed.
 */
#include "os_actions/firmware.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "orvo_runtime/bounded_command.h"
#include "orvo_runtime/command_failure.h"
#include "orvo_runtime/named_thread.h"
#include "orvo_runtime/text.h"

namespace os_actions::firmware {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using orvo_runtime::Failure;

constexpr std::string_view kProgram = "fwupdmgr";
// fwupdmgr's own exit status for "nothing to do".
constexpr int kNothingToDo = 2;
constexpr auto kRefreshLimit = 300s;  // downloads metadata
constexpr auto kListLimit = 60s;
constexpr auto kInstallLimit = 1800s;  // per device

// Answers every question fwupdmgr could ask, and leaves the restart to the user.
constexpr std::array<std::string_view, 7> kUnattendedFlags = {
    "--assume-yes",       "--no-reboot-check", "--no-unreported-check", "--no-metadata-check",
    "--no-remote-check",  "--no-device-prompt", "--no-security-fix"};

// Keeps the raw output, so each caller decides for itself whether exit status 2 counts as success.
struct Ran {
  bounded_command::Output output;
  bool nothing_to_do() const { return output.status.code == kNothingToDo; }
};

// A program that is not installed, or the time limit, fails with that kind.
std::expected<Ran, Failure> run_fwupdmgr(std::vector<std::string> arguments, std::chrono::seconds limit,
                                         bounded_command::AtExit at_exit = bounded_command::AtExit::Kill) {
  // The limit is converted to milliseconds for the runner. Output is capped at the runner's
  // default limit.
  auto output = bounded_command::run(kProgram, arguments, std::nullopt, bounded_command::kDefaultOutputLimit,
                                     std::chrono::duration_cast<std::chrono::milliseconds>(limit), at_exit);
  // Only a command that could not run or finish becomes a Failure here. A nonzero exit still
  // returns a Ran, so callers can check for status 2 first.
  if (!output) return std::unexpected(bounded_command::failure_of(output.error()));
  return Ran{std::move(*output)};
}

// The failure of a command that ran and did not succeed: fwupdmgr's own refusal, in what it said on
// standard error, else how it ended.
Failure failure_text(std::string_view command, const bounded_command::Output& output) {
  // Cleaned standard error takes precedence over the exit status, because it carries fwupdmgr's
  // own reason.
  std::string said = orvo_runtime::text::clean_error_output(output.standard_error);
  if (!said.empty()) return orvo_runtime::other_failure(std::move(said));
  // An exit code is present only when the process exited normally. Otherwise the signal is
  // reported, or 0 when neither is known.
  if (output.status.code) {
    return orvo_runtime::other_failure(
        fmt::format("fwupdmgr {} failed with exit status {}", command, *output.status.code));
  }
  return orvo_runtime::other_failure(
      fmt::format("fwupdmgr {} was ended by signal {}", command, output.status.signal.value_or(0)));
}

// Runs a listing command; "nothing to do" is an empty listing (none).
std::expected<std::optional<std::string>, Failure> listing(std::string_view command) {
  // "--json" makes every listing machine-readable, and the shorter list limit applies.
  auto ran = run_fwupdmgr({std::string(command), "--json"}, kListLimit);
  if (!ran) return std::unexpected(ran.error());
  // This check must come before the success check, because status 2 is not a success status.
  if (ran->nothing_to_do()) return std::nullopt;
  if (!ran->output.status.success()) return std::unexpected(failure_text(command, ran->output));
  // Invalid UTF-8 bytes are replaced rather than rejected, so one bad name does not stop the whole
  // listing.
  return orvo_runtime::text::decode_utf8_lossy(ran->output.standard_output);
}

// Gives nothing for a non-object, a missing key, a non-string value, or text that is only
// whitespace. Callers can therefore treat a present value as displayable.
std::optional<std::string> string_member(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  std::string text = found->get<std::string>();
  if (orvo_runtime::text::trim_unicode_whitespace(text).empty()) return std::nullopt;
  return text;
}

// Non-string array items are dropped silently. A missing key or a non-array value gives an empty
// list, not an error.
std::vector<std::string> string_list(const Json& object, const char* key) {
  std::vector<std::string> items;
  if (!object.is_object()) return items;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return items;
  for (const auto& item : *found) {
    if (item.is_string()) items.push_back(item.get<std::string>());
  }
  return items;
}

// Only the first release is ever used. The pointer refers into the device's JSON and is valid only
// while that document lives.
const Json* first_release(const Json& device) {
  const auto found = device.find("Releases");
  if (found == device.end() || !found->is_array() || found->empty()) return nullptr;
  return &found->front();
}

// The devices of a listing: {"Devices": [...]} as fwupdmgr prints it, or a bare array; only objects.
std::expected<std::vector<const Json*>, std::string> devices_of(const Json& document) {
  // Starts at the document itself, so a bare top-level array is handled by the same checks as the
  // "Devices" member.
  const Json* list = &document;
  if (document.is_object()) {
    const auto found = document.find("Devices");
    if (found == document.end()) return std::vector<const Json*>{};  // fwupd leaves an empty list out
    list = &*found;
  }
  // A "Devices" member that is not an array, or a top-level scalar, is the only shape refused
  // here.
  if (!list->is_array()) return std::unexpected("fwupdmgr gave a device listing in an unexpected form");
  std::vector<const Json*> devices;
  for (const auto& device : *list) {
    // Non-object entries are skipped. The kept pointers refer into the caller's document, which
    // must outlive the returned vector.
    if (device.is_object()) devices.push_back(&device);
  }
  return devices;
}

std::expected<Json, std::string> parse_listing(std::string_view text) {
  // Parsing runs with exceptions off, so malformed text is reported through is_discarded instead
  // of throwing.
  Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return std::unexpected("fwupdmgr gave a device listing that is not JSON");
  return document;
}

// Falls back to "Unknown device" when the name is missing or blank.
std::string device_name(const Json& device) { return string_member(device, "Name").value_or("Unknown device"); }

// fwupd's problem ids as conditions a user can act on.
std::string condition_text(std::string_view problem) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kConditions = {{
      {"require-ac-power", "requires AC power"},
      {"power-too-low", "requires a charged device battery"},
      {"system-power-too-low", "requires a charged system battery"},
      {"lid-is-closed", "requires the lid to be open"},
      {"unreachable", "requires the device to be reachable"},
      {"update-pending", "requires the pending update to finish first"},
      {"update-in-progress", "requires the update in progress to finish"},
      {"in-use", "requires the device not to be in use"},
      {"display-required", "requires a connected display"},
      {"missing-license", "requires a firmware license"},
      {"system-inhibit", "requires the system to allow updates"},
      {"lower-priority", "requires another device to be updated first"},
      {"is-emulated", "the device is emulated"},
  }};
  // The search is linear over a fixed table of 13 entries.
  for (const auto& [id, text] : kConditions) {
    if (problem == id) return std::string(text);
  }
  // An unlisted id is still shown in readable form, for example "some-new-problem" becomes "some
  // new problem".
  std::string readable(problem);
  std::replace(readable.begin(), readable.end(), '-', ' ');
  return readable;
}

// fwupd writes the update state as a number and reads it back as a name; take either.
std::string state_text(const Json& device) {
  // kNames and kTexts are parallel arrays, indexed by fwupd's numeric state. For example, 4 and
  // "needs-reboot" both give "Needs restart".
  static constexpr std::array<std::string_view, 6> kNames = {"", "pending", "success", "failed", "needs-reboot",
                                                             "failed-transient"};
  static constexpr std::array<std::string_view, 6> kTexts = {"Unknown", "Pending", "Succeeded", "Failed",
                                                             "Needs restart", "Failed (temporary)"};
  const auto found = device.find("UpdateState");
  if (found == device.end()) return std::string(kTexts[0]);
  if (found->is_number_unsigned()) {
    const auto index = found->get<std::uint64_t>();
    // An out-of-range number such as 9 falls back to "Unknown" instead of indexing past the array.
    return std::string(index < kTexts.size() ? kTexts[index] : kTexts[0]);
  }
  if (found->is_string()) {
    const auto& name = found->get_ref<const std::string&>();
    // Names are compared from index 1. A negative number, another JSON type, or an unknown name
    // all end in "Unknown".
    for (std::size_t i = 1; i < kNames.size(); ++i) {
      if (name == kNames[i]) return std::string(kTexts[i]);
    }
  }
  return std::string(kTexts[0]);
}

// Either the "needs-reboot" flag or an update state meaning needs-reboot is enough; the state may
// be 4 or the name, as in state_text.
bool needs_restart(const Json& device) {
  const auto flags = string_list(device, "Flags");
  if (std::find(flags.begin(), flags.end(), "needs-reboot") != flags.end()) return true;
  const auto state = device.find("UpdateState");
  if (state == device.end()) return false;
  return (state->is_number_unsigned() && state->get<std::uint64_t>() == 4) ||
         (state->is_string() && state->get_ref<const std::string&>() == "needs-reboot");
}

// fwupd's device ids are hexadecimal digests; anything else is refused rather than passed on a
// command line where it could read as an option.
bool is_device_id(std::string_view id) {
  // Ids longer than 128 characters are refused. Only ASCII letters, digits, '-' and '_' are
  // accepted.
  if (id.empty() || id.size() > 128 || id.front() == '-') return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
  });
}

// The id is checked before anything runs, so a rejected id never reaches the command line.
std::expected<void, Failure> install_one(const FirmwareUpgrade& upgrade) {
  if (!is_device_id(upgrade.device_id)) {
    return std::unexpected(Failure(fmt::format("\"{}\" is not a firmware device id", upgrade.device_id)));
  }
  // The arguments are "update", then the seven unattended flags, then the device id last.
  std::vector<std::string> arguments{"update"};
  arguments.insert(arguments.end(), kUnattendedFlags.begin(), kUnattendedFlags.end());
  arguments.push_back(upgrade.device_id);
  // A device being written is left to finish even when the application quits meanwhile.
  auto ran = run_fwupdmgr(std::move(arguments), kInstallLimit, bounded_command::AtExit::LetFinish);
  if (!ran) return std::unexpected(ran.error());
  // Status 2 is taken as success, for example when the device needs no update.
  if (ran->output.status.success() || ran->nothing_to_do()) return {};
  return std::unexpected(failure_text("update", ran->output));
}

// After an installation: does any device wait for a restart? When fwupd cannot say, the user is
// asked to restart, which is harmless, rather than told the update is active when it may not be.
bool restart_required_after_install() {
  // If the listing cannot run or fails, the result is true. If there are no devices (status 2),
  // the result is false. If the text cannot be read, the result is true.
  auto devices = listing("get-devices");
  if (!devices) return true;
  if (!*devices) return false;
  return devices_need_restart(**devices).value_or(true);
}

// Sends one start event, one progress event per upgrade, and then either a failure or a finish
// event. That is at most n + 2 events, matching the channel capacity.
void install_all(const std::vector<FirmwareUpgrade>& upgrades, orvo_runtime::Sender<InstallEvent>& events) {
  events.send(InstallStarted{upgrades.size()});
  for (std::size_t i = 0; i < upgrades.size(); ++i) {
    const auto& upgrade = upgrades[i];
    // The percentage reports how much was finished before this device. With 3 upgrades it gives 0,
    // 33 and 66, never 100.
    const auto percent = static_cast<std::uint8_t>(i * 100 / upgrades.size());
    events.send(InstallProgress{fmt::format("Installing {}…", upgrade.device_name), percent});
    // The first failure ends the run. Later upgrades are not attempted and no InstallFinished is
    // sent.
    if (auto installed = install_one(upgrade); !installed) {
      events.send(InstallFailed{installed.error()});
      return;
    }
  }
  // The restart check runs only after every install succeeded.
  events.send(InstallFinished{restart_required_after_install()});
}

}  // namespace

// Status 2 from refresh is accepted as success, like an exit status of zero.
std::expected<void, Failure> refresh_firmware_metadata() {
  auto ran = run_fwupdmgr({"refresh"}, kRefreshLimit);
  if (!ran) return std::unexpected(ran.error());
  if (ran->output.status.success() || ran->nothing_to_do()) return {};
  return std::unexpected(failure_text("refresh", ran->output));
}

// Status 2 means there are no updates and gives an empty list. Parse errors are wrapped as
// Failure.
std::expected<std::vector<FirmwareUpgrade>, Failure> get_firmware_updates() {
  auto text = listing("get-updates");
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::vector<FirmwareUpgrade>{};
  auto parsed = parse_firmware_updates(**text);
  if (!parsed) return std::unexpected(Failure(parsed.error()));
  return std::move(*parsed);
}

// Follows the same path as get_firmware_updates, with "get-history" and the history parser.
std::expected<std::vector<FirmwareHistoryEntry>, Failure> get_firmware_history() {
  auto text = listing("get-history");
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::vector<FirmwareHistoryEntry>{};
  auto parsed = parse_firmware_history(**text);
  if (!parsed) return std::unexpected(Failure(parsed.error()));
  return std::move(*parsed);
}

std::expected<orvo_runtime::Receiver<InstallEvent>, Failure> start_firmware_install(
    std::vector<FirmwareUpgrade> upgrades) {
  // An empty request is refused before any channel or thread is created.
  if (upgrades.empty()) return std::unexpected(Failure("there are no firmware upgrades to install"));
  // Room for every event, so the worker never waits on a receiver that is not being read.
  auto [sender, receiver] = orvo_runtime::make_channel<InstallEvent>(upgrades.size() + 2);
  // Starting the thread can throw std::system_error, which is returned as a Failure instead of
  // propagating.
  try {
    // The installation runs to its end even when nobody listens any more: stopping between devices
    // would leave the user guessing which ones were updated.
    orvo_runtime::spawn_named("orvo-firmware-install",
                               [upgrades = std::move(upgrades), events = std::move(sender),
                                counted = orvo_runtime::DetachedWork()]() mutable {
                                 install_all(upgrades, events);
                               })
        .detach();
  } catch (const std::system_error& error) {
    return std::unexpected(Failure(fmt::format("the firmware installation could not start: {}", error.what())));
  }
  // The caller drains this receiver. Because the worker is detached, dropping the receiver does
  // not stop the installation.
  return std::move(receiver);
}

// A device without a usable DeviceId is skipped. The new version and note come from the first
// release only, and conditions keep the order of "Problems".
std::expected<std::vector<FirmwareUpgrade>, std::string> parse_firmware_updates(std::string_view json) {
  auto document = parse_listing(json);
  if (!document) return std::unexpected(document.error());
  auto devices = devices_of(*document);
  if (!devices) return std::unexpected(devices.error());
  std::vector<FirmwareUpgrade> upgrades;
  for (const Json* device : *devices) {
    auto id = string_member(*device, "DeviceId");
    if (!id) continue;  // nothing could install it
    FirmwareUpgrade upgrade;
    upgrade.device_id = std::move(*id);
    upgrade.device_name = device_name(*device);
    upgrade.current_version = string_member(*device, "Version");
    if (const Json* release = first_release(*device)) {
      upgrade.new_version = string_member(*release, "Version");
      upgrade.note = string_member(*release, "Summary");
    }
    for (const auto& problem : string_list(*device, "Problems")) upgrade.conditions.push_back(condition_text(problem));
    upgrades.push_back(std::move(upgrade));
  }
  return upgrades;
}

// Unlike the updates parser, every device object becomes an entry, whether or not it has an id.
// The old version comes from the device and the new version from its first release.
std::expected<std::vector<FirmwareHistoryEntry>, std::string> parse_firmware_history(std::string_view json) {
  auto document = parse_listing(json);
  if (!document) return std::unexpected(document.error());
  auto devices = devices_of(*document);
  if (!devices) return std::unexpected(devices.error());
  std::vector<FirmwareHistoryEntry> history;
  for (const Json* device : *devices) {
    FirmwareHistoryEntry entry;
    entry.device_name = device_name(*device);
    entry.state = state_text(*device);
    entry.old_version = string_member(*device, "Version");
    if (const Json* release = first_release(*device)) entry.new_version = string_member(*release, "Version");
    // Left empty when "UpdateError" is missing or blank.
    entry.error = string_member(*device, "UpdateError");
    history.push_back(std::move(entry));
  }
  return history;
}

// The result is true when any device needs a restart and false for an empty device list. Text that
// is not JSON, or has an unexpected shape, is an error.
std::expected<bool, std::string> devices_need_restart(std::string_view json) {
  auto document = parse_listing(json);
  if (!document) return std::unexpected(document.error());
  auto devices = devices_of(*document);
  if (!devices) return std::unexpected(devices.error());
  return std::any_of(devices->begin(), devices->end(), [](const Json* device) { return needs_restart(*device); });
}

}  // namespace os_actions::firmware
