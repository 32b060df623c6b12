/*
 * Lists the Bluetooth devices known to the BlueZ service. It asks the service's object manager on
 * the system bus for all objects within the time limit. Each object carrying the Device1 interface
 * becomes one BluetoothDevice; objects without it are skipped. Properties missing from the reply
 * fall back to empty strings or false. The battery level is filled only when the same object also
 * has the Battery1 interface.
 */
#include "os_actions/bluez.h"

#include "orvo_dbus/connection.h"
#include "service_error.h"

namespace os_actions::bluez {
namespace {

constexpr const char* kDeviceInterface = "org.bluez.Device1";
constexpr const char* kBatteryInterface = "org.bluez.Battery1";

orvo_runtime::Failure failure(const orvo_dbus::Error& error) {
  // Every bus failure in this file is reported as failing to list devices, naming the Bluetooth
  // service as the source.
  return orvo_runtime::could_not("list Bluetooth devices", error.failure("the Bluetooth service"));
}

}  // namespace

std::expected<std::vector<BluetoothDevice>, orvo_runtime::Failure> devices(std::chrono::milliseconds time_limit) {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return std::unexpected(failure(bus.error()));
  auto objects = bus->managed_objects(orvo_dbus::Target{"org.bluez", "/"}, time_limit);
  if (!objects) return std::unexpected(failure(objects.error()));

  std::vector<BluetoothDevice> found;
  // The map is ordered by object path, which keeps the list stable between reads.
  for (const auto& [path, interfaces] : *objects) {
    const auto device = interfaces.find(kDeviceInterface);
    if (device == interfaces.end()) continue;
    const auto& p = device->second;
    BluetoothDevice entry;
    entry.path = path;
    entry.address = orvo_dbus::get<std::string>(p, "Address").value_or("");
    entry.name = orvo_dbus::get<std::string>(p, "Alias").value_or("");
    // The name falls back from Alias to Name to the address, so an entry always has a name unless
    // its address is also empty.
    if (entry.name.empty()) entry.name = orvo_dbus::get<std::string>(p, "Name").value_or("");
    if (entry.name.empty()) entry.name = entry.address;
    entry.icon = orvo_dbus::get<std::string>(p, "Icon").value_or("");
    // rssi_dbm stays unset when the device does not report RSSI, rather than defaulting to a
    // number.
    entry.rssi_dbm = orvo_dbus::get<std::int16_t>(p, "RSSI");
    entry.paired = orvo_dbus::get<bool>(p, "Paired").value_or(false);
    entry.trusted = orvo_dbus::get<bool>(p, "Trusted").value_or(false);
    entry.connected = orvo_dbus::get<bool>(p, "Connected").value_or(false);
    if (const auto battery = interfaces.find(kBatteryInterface); battery != interfaces.end()) {
      entry.battery_percent = orvo_dbus::get<std::uint8_t>(battery->second, "Percentage");
    }
    found.push_back(std::move(entry));
  }
  return found;
}

}  // namespace os_actions::bluez
