/*
 * Answers the catalogue's device queries from the running system through the Bluetooth and battery
 * helpers, logging each failure at debug level and then answering as the base class would.
 */
#include "catalogues/queries/device_queries.h"

#include "orvo_log/log.h"
#include "os_actions/battery.h"
#include "os_actions/bluez.h"

namespace settings::catalogues::queries {
namespace {

class SystemDeviceQueries final : public DeviceQueries {
 public:
  std::vector<BluetoothDeviceEntry> bluetooth_devices() const override {
    auto devices = os_actions::bluez::devices();
    if (!devices) {
      orvo_log::debug("bluetooth device query failed", {{"error", devices.error().text}});
      return {};
    }
    std::vector<BluetoothDeviceEntry> entries;
    entries.reserve(devices->size());
    for (auto& device : *devices) {
      entries.push_back({std::move(device.path), std::move(device.name), device.paired, device.connected});
    }
    return entries;
  }

  std::optional<ChargeCapEntry> charge_capability() const override {
    auto capability = os_actions::battery::charge_capability();
    if (!capability) {
      orvo_log::debug("charge capability query failed", {{"error", capability.error()}});
      return std::nullopt;
    }
    // A query that succeeds but finds no battery offering a cap also answers none; otherwise the
    // battery's current percent becomes the default percent.
    if (!*capability) return std::nullopt;
    return ChargeCapEntry{std::move((*capability)->supported_percents), (*capability)->current_percent};
  }
};

}  // namespace

const DeviceQueries& system_device_queries() {
  // A function-local static, built once on first call and shared by every caller.
  static const SystemDeviceQueries queries;
  return queries;
}

}  // namespace settings::catalogues::queries
