/*
 * Reads and sets screen backlight brightness and detects an ambient light sensor. A backlight is
 * chosen from the sysfs backlight class by type preference, then by name, skipping devices without
 * a usable maximum. Setting brightness scales a 0 to 100 percent onto that maximum. It first asks
 * the login manager to apply it through the caller's session, and writes the sysfs file directly
 * only when that fails and the file is writable. Light sensor detection checks IIO devices first
 * and the sensor proxy service second.
 */
#include "os_actions/display.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "orvo_dbus/connection.h"
#include "orvo_runtime/system_paths.h"
#include "service_error.h"
#include "sysfs.h"

namespace os_actions::display {
namespace {

namespace fs = std::filesystem;

// A lower index is preferred. A type not in the list, or an unreadable one, ranks 3, after all of
// them.
constexpr std::array<std::string_view, 3> kKindPreference = {"firmware", "platform", "raw"};

const orvo_dbus::Target kCallerSession{"org.freedesktop.login1", "/org/freedesktop/login1/session/auto"};
constexpr std::string_view kSessionInterface = "org.freedesktop.login1.Session";
const orvo_dbus::Target kSensorProxy{"net.hadess.SensorProxy", "/net/hadess/SensorProxy"};
constexpr std::string_view kSensorProxyInterface = "net.hadess.SensorProxy";
constexpr std::chrono::milliseconds kSensorProxyTimeout{2000};

struct Backlight {
  fs::path dir;
  std::uint32_t max = 0;

  std::string name() const { return dir.filename().string(); }
};

std::size_t kind_rank(const fs::path& device) {
  const auto kind = sysfs::read_trimmed(device / "type");
  const auto it = kind ? std::find(kKindPreference.begin(), kKindPreference.end(), *kind) : kKindPreference.end();
  return static_cast<std::size_t>(it - kKindPreference.begin());
}

std::expected<Backlight, std::string> find_backlight() {
  auto devices = sysfs::sorted_entries(system_paths::sys() / "class/backlight").value_or(std::vector<fs::path>{});
  // Sorted by kind, then by name, so the choice does not depend on directory order.
  std::vector<std::pair<std::size_t, fs::path>> ranked;
  for (auto& device : devices) ranked.emplace_back(kind_rank(device), std::move(device));
  // The pairs sort by rank, then by path, so the choice does not depend on directory order.
  std::sort(ranked.begin(), ranked.end());
  for (const auto& [rank, device] : ranked) {
    const auto max = sysfs::read_u32(device / "max_brightness");
    // A device with an unreadable or zero max_brightness is skipped, which keeps the division in
    // get_brightness away from zero.
    if (max && *max > 0) return Backlight{device, *max};
  }
  return std::unexpected("no backlight device was found");
}

std::expected<void, std::string> write_value(const fs::path& file, std::uint32_t value) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(std::strerror(errno));
  const auto text = std::to_string(value);
  const auto written = ::write(fd, text.data(), text.size());
  // errno is copied before close, which can change it.
  const int write_errno = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(text.size())) {
    return std::unexpected(written < 0 ? std::strerror(write_errno) : "short write");
  }
  return {};
}

// Through the login manager on the caller's own session.
std::expected<void, orvo_dbus::Error> set_through_session(const Backlight& device, std::uint32_t value) {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return std::unexpected(bus.error());
  auto reply = bus->call<>(kCallerSession, kSessionInterface, "SetBrightness", orvo_dbus::kDefaultTimeout,
                           std::string("backlight"), device.name(), value);
  if (!reply) return std::unexpected(reply.error());
  return {};
}

// Any IIO device with a raw or processed illuminance file counts. An error from exists counts as
// the file being absent.
bool iio_illuminance_device() {
  const auto devices = sysfs::sorted_entries(system_paths::sys() / "bus/iio/devices").value_or(std::vector<fs::path>{});
  return std::any_of(devices.begin(), devices.end(), [](const fs::path& device) {
    std::error_code ec;
    return fs::exists(device / "in_illuminance_raw", ec) || fs::exists(device / "in_illuminance_input", ec);
  });
}

bool sensor_proxy_has_ambient_light() {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return false;
  // Any failure to reach the proxy counts as no sensor, and the property read is capped at 2 s.
  const auto value = bus->property(kSensorProxy, kSensorProxyInterface, "HasAmbientLight", kSensorProxyTimeout);
  return value && orvo_dbus::get<bool>(*value).value_or(false);
}

}  // namespace

std::expected<float, std::string> get_brightness() {
  const auto device = find_backlight();
  if (!device) return std::unexpected(device.error());
  // actual_brightness is preferred, and brightness is used only when it cannot be read.
  auto actual = sysfs::read_u32(device->dir / "actual_brightness");
  if (!actual) actual = sysfs::read_u32(device->dir / "brightness");
  if (!actual) return std::unexpected(fmt::format("could not read the brightness of {}", device->name()));
  // Some drivers briefly report more than the maximum while a change settles.
  return std::min(1.0f, static_cast<float>(*actual) / static_cast<float>(device->max));
}

bool has_backlight() { return find_backlight().has_value(); }

std::expected<void, std::string> set_brightness(float percent) {
  // NaN and infinities fail isfinite, so they are rejected before any scaling.
  if (!std::isfinite(percent) || percent < 0.0f || percent > 100.0f) {
    return std::unexpected(fmt::format("brightness must be a percentage from 0 to 100, not {}", percent));
  }
  const auto device = find_backlight();
  if (!device) return std::unexpected(device.error());
  // Example: 50% of a max of 937 is 468.5, which lround rounds half away from zero to 469.
  const auto value =
      static_cast<std::uint32_t>(std::lround(static_cast<double>(percent) / 100.0 * static_cast<double>(device->max)));

  const auto through_session = set_through_session(*device, value);
  if (through_session) return {};
  const auto file = device->dir / "brightness";
  // The direct write is tried only when the session call failed and this process can write the
  // file.
  if (::access(file.c_str(), W_OK) == 0) {
    const auto written = write_value(file, value);
    if (written) return {};
    return std::unexpected(fmt::format("could not write the brightness of {}: {}", device->name(), written.error()));
  }
  // When neither path works the session's error is reported, since the direct write was never
  // attempted.
  return std::unexpected(fmt::format("could not set the brightness of {}: {}", device->name(),
                                     describe_service_error(through_session.error(), "the login manager")));
}

// The sysfs check runs first, so the bus is contacted only when no IIO sensor is found.
bool has_ambient_light_sensor() { return iio_illuminance_device() || sensor_proxy_has_ambient_light(); }

}  // namespace os_actions::display
