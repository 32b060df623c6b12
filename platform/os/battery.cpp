/*
 * Finds a battery charge-cap control in sysfs and reports or changes it. It handles two kinds of
 * control. The first is a per-battery stop threshold under the power_supply class, with an
 * optional start threshold. Otherwise it uses the ideapad_acpi conservation_mode switch, which
 * offers only a 60% cap or none. charge_capability reads whichever control is present.
 * set_charge_limit_checked finds that control again, checks the requested percent against the caps
 * it offers and writes it, then calls charge_capability and fails unless the cap read back
 * matches.
 */
#include "os_actions/battery.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "orvo_runtime/system_paths.h"
#include "sysfs.h"

namespace os_actions::battery {
namespace {

namespace fs = std::filesystem;

// The caps offered for threshold-style controls; the cap in force is always offered too.
constexpr std::uint32_t kThresholdCaps[] = {50, 60, 70, 80, 90, 100};
// Conservation mode holds the battery around this level.
constexpr std::uint32_t kConservationPercent = 60;

// A directory that cannot be listed has nothing to offer.
std::vector<fs::path> sorted_entries(const fs::path& dir) {
  // A missing or unlistable directory counts as empty, so callers see no batteries or devices
  // rather than an error.
  return sysfs::sorted_entries(dir).value_or(std::vector<fs::path>{});
}

// Returns every power_supply entry whose trimmed type file reads exactly "Battery", in sorted path
// order, so the same battery comes first on every call.
std::vector<fs::path> batteries() {
  std::vector<fs::path> found;
  for (const auto& supply : sorted_entries(system_paths::sys() / "class/power_supply")) {
    if (sysfs::read_trimmed(supply / "type") == "Battery") found.push_back(supply);
  }
  return found;
}

// Returns the conservation_mode file of the first ideapad_acpi platform device, in sorted order,
// that has one.
std::optional<fs::path> conservation_switch() {
  for (const auto& device : sorted_entries(system_paths::sys() / "bus/platform/drivers/ideapad_acpi")) {
    const auto file = device / "conservation_mode";
    if (sysfs::present(file)) return file;
  }
  return std::nullopt;
}

// The first battery's stop-threshold file; none when no battery has one.
std::optional<fs::path> end_threshold_file() {
  for (const auto& battery : batteries()) {
    const auto end_file = battery / "charge_control_end_threshold";
    if (sysfs::present(end_file)) return end_file;
  }
  return std::nullopt;
}

// Writes one value the way the kernel takes it; the error is the kernel's refusal in words.
std::expected<void, std::string> write_value(const fs::path& file, std::string_view value) {
  // The file is not created if it is missing, so a path the kernel does not expose fails here with
  // the errno text.
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(fmt::format("could not write {}: {}", file.filename().string(), std::strerror(errno)));
  const std::string line = std::string(value) + "\n";
  const ssize_t written = ::write(fd, line.data(), line.size());
  // errno is copied before close, because close can change it and the write's own error would be
  // lost.
  const int write_error = errno;
  const int closed = ::close(fd);
  // A partial write is reported as "short write" and a failed one with the saved errno. The
  // write's result is checked before close's, so a failed write is the error reported.
  if (written != static_cast<ssize_t>(line.size())) {
    return std::unexpected(fmt::format("could not write {}: {}", file.filename().string(),
                                       written < 0 ? std::strerror(write_error) : "short write"));
  }
  if (closed != 0) return std::unexpected(fmt::format("could not write {}: {}", file.filename().string(), std::strerror(errno)));
  return {};
}

// How far below a lowered cap the start threshold goes, so the battery is not topped up for every
// percent it loses.
constexpr std::uint32_t kChargeWindow = 10;

// The start threshold is only ever lowered, never raised; a start already below the new cap is
// left alone. If reading or lowering it fails, the stop threshold is not touched.
std::expected<void, std::string> write_threshold(const fs::path& end_file, std::uint32_t percent) {
  const auto start_file = end_file.parent_path() / "charge_control_start_threshold";
  if (sysfs::present(start_file)) {
    const auto start = sysfs::read_u32(start_file);
    if (!start) return std::unexpected(fmt::format("could not read {}", start_file.filename().string()));
    // The kernel refuses a stop threshold at or below the start threshold.
    if (*start >= percent) {
      // Example: a cap of 80 with a start of 85 lowers the start to 70. A cap of 5 with a start of
      // 5 lowers it to 0 instead of wrapping below zero.
      const std::uint32_t lowered = percent > kChargeWindow ? percent - kChargeWindow : 0;
      if (auto written = write_value(start_file, std::to_string(lowered)); !written) return written;
    }
  }
  return write_value(end_file, std::to_string(percent));
}

}  // namespace

// Returns an empty optional when there is no battery or no control, and an error when a control
// exists but its value is unusable. Only the first battery with a stop-threshold file is reported.
std::expected<std::optional<ChargeCapability>, std::string> charge_capability() {
  const auto found = batteries();
  if (found.empty()) return std::optional<ChargeCapability>{};

  for (const auto& battery : found) {
    const auto end_file = battery / "charge_control_end_threshold";
    if (!sysfs::present(end_file)) continue;
    const auto end = sysfs::read_u32(end_file);
    // A value above 100 is treated the same as an unreadable one.
    if (!end || *end > 100) {
      return std::unexpected(fmt::format("could not read the charge cap of {}", battery.filename().string()));
    }
    ChargeCapability capability;
    capability.current_percent = *end;
    // Example: a current cap of 85 gives 50, 60, 70, 80, 85, 90, 100, so the cap in force can
    // always be chosen again.
    capability.supported_percents.assign(std::begin(kThresholdCaps), std::end(kThresholdCaps));
    if (std::find(capability.supported_percents.begin(), capability.supported_percents.end(), *end) ==
        capability.supported_percents.end()) {
      capability.supported_percents.push_back(*end);
      std::sort(capability.supported_percents.begin(), capability.supported_percents.end());
    }
    // start_stop_thresholds and kind keep ChargeCapability's defaults unless the start file
    // exists.
    if (sysfs::present(battery / "charge_control_start_threshold")) {
      capability.start_stop_thresholds = true;
      capability.kind = ChargeControlKind::StartEndWindow;
    }
    return capability;
  }

  // Reached only when no battery has a stop-threshold file.
  if (const auto conservation = conservation_switch()) {
    const auto mode = sysfs::read_trimmed(*conservation);
    if (!mode || (*mode != "0" && *mode != "1")) return std::unexpected("could not read the battery conservation mode");
    // Mode "1" reports a 60% cap and "0" reports 100%; the offered caps are those two in either
    // case.
    return ChargeCapability{{kConservationPercent, 100}, *mode == "1" ? kConservationPercent : 100u, false,
                            ChargeControlKind::ConservationMode};
  }
  return std::optional<ChargeCapability>{};
}

std::expected<ChargeCapability, std::string> set_charge_limit_checked(std::uint32_t percent) {
  // The control is found again rather than trusted from an earlier read: the battery may be gone.
  std::expected<void, std::string> written;
  if (const auto end_file = end_threshold_file()) {
    // A percent outside the fixed list is accepted only when it equals the cap now in force,
    // matching what charge_capability offers. An unreadable cap never matches.
    const bool offered = std::find(std::begin(kThresholdCaps), std::end(kThresholdCaps), percent) != std::end(kThresholdCaps) ||
                         sysfs::read_u32(*end_file) == percent;
    if (!offered) return std::unexpected(fmt::format("{}% is not a charge cap this battery offers", percent));
    written = write_threshold(*end_file, percent);
  } else if (const auto conservation = conservation_switch()) {
    if (percent != kConservationPercent && percent != 100) {
      return std::unexpected(fmt::format("{}% is not a charge cap this battery offers", percent));
    }
    // "1" turns conservation mode on, which is the 60% cap; "0" turns it off.
    written = write_value(*conservation, percent == kConservationPercent ? "1" : "0");
  } else {
    return std::unexpected("this device has no battery charge-cap control");
  }
  if (!written) return std::unexpected(written.error());

  // The kernel can accept a write yet keep another value, so the cap is read back through
  // charge_capability and any mismatch is reported with the value found.
  auto read_back = charge_capability();
  if (!read_back) return std::unexpected(read_back.error());
  if (!*read_back) return std::unexpected("the battery charge-cap control disappeared");
  if ((*read_back)->current_percent != percent) {
    return std::unexpected(fmt::format("the battery kept a {}% charge cap", (*read_back)->current_percent));
  }
  return std::move(**read_back);
}

}  // namespace os_actions::battery
