/*
 * Each `BluetoothBackend` method passes its arguments unchanged to the `os_actions::bluez`
 * function of the same name and returns that function's result as it is. Nothing is cached,
 * retried or converted here, so a failing service reaches the caller as the call's own `Failure`.
 * `watch_service` is the one member with content of its own: it names the bus, the service and the
 * signals that announce objects arriving and leaving.
 */
#include "panes/bluetooth/bluetooth_backend.h"

namespace settings::panes::bluetooth {

namespace bluez = os_actions::bluez;

std::expected<std::vector<BluetoothDevice>, Failure> BluetoothBackend::devices() const { return bluez::devices(); }
std::expected<bool, Failure> BluetoothBackend::has_adapter() const { return bluez::has_adapter(); }
std::expected<bool, Failure> BluetoothBackend::is_powered() const { return bluez::is_powered(); }
std::expected<bool, Failure> BluetoothBackend::is_scanning() const { return bluez::is_scanning(); }
Done BluetoothBackend::set_powered(bool enabled) const { return bluez::set_powered(enabled); }
Done BluetoothBackend::start_scan() const { return bluez::start_scan(); }
Done BluetoothBackend::stop_scan() const { return bluez::stop_scan(); }
PairResult BluetoothBackend::pair(std::string_view path) const { return bluez::pair(path); }
Done BluetoothBackend::cancel_pairing(std::string_view path) const { return bluez::cancel_pairing(path); }
Done BluetoothBackend::connect(std::string_view path) const { return bluez::connect(path); }
Done BluetoothBackend::disconnect(std::string_view path) const { return bluez::disconnect(path); }
Done BluetoothBackend::set_trusted(std::string_view path, bool trusted) const { return bluez::set_trusted(path, trusted); }
Done BluetoothBackend::set_alias(std::string_view path, std::string_view alias) const {
  return bluez::set_alias(path, alias);
}
Done BluetoothBackend::forget(std::string_view path) const { return bluez::forget(path); }
ServiceWatch BluetoothBackend::watch_service() const {
  // Adapters and devices come and go as objects of the service's object manager.
  static constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
  // Both signals are watched at the root path "/", so the watch covers every adapter and device
  // the service adds or removes beneath it, as well as the service's name appearing on and leaving
  // the system bus.
  return ServiceWatch::on_bus(ServiceBus::System, "org.bluez",
                              {{"/", kObjectManager, "InterfacesAdded"}, {"/", kObjectManager, "InterfacesRemoved"}});
}

}  // namespace settings::panes::bluetooth
