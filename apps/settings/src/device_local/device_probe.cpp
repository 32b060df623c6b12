/*
 * Implements the probe against the live services: each method calls the matching platform function
 * afresh and passes its value through. The wired, Bluetooth, audio, printer queue and print job
 * reads reduce the service's error object to its text. The charge capability and display snapshot
 * results are returned as the services give them.
 */
#include "device_local/device_probe.h"

namespace settings::device_local {

std::expected<std::optional<os_actions::battery::ChargeCapability>, std::string>
SystemDeviceProbe::charge_capability() {
  // An empty optional in the value means the device offers no charge-cap control, which the power
  // check refuses.
  return os_actions::battery::charge_capability();
}

std::expected<os_actions::network::WiredState, std::string> SystemDeviceProbe::wired() {
  auto wired = os_actions::network::get_wired();
  if (!wired) return std::unexpected(std::move(wired.error().text));
  return std::move(*wired);
}

std::expected<std::vector<os_actions::bluez::BluetoothDevice>, std::string> SystemDeviceProbe::bluetooth_devices() {
  auto devices = os_actions::bluez::devices();
  if (!devices) return std::unexpected(std::move(devices.error().text));
  return std::move(*devices);
}

std::expected<media::audio::AudioGraph, std::string> SystemDeviceProbe::audio_graph() {
  auto graph = media::audio::enumerate();
  if (!graph) return std::unexpected(std::move(graph.error().text));
  return std::move(*graph);
}

std::expected<settings_store::DisplayHardwareSnapshot, std::string> SystemDeviceProbe::display_snapshot() {
  return settings_store::DisplayHardwareSnapshot::load();
}

std::expected<std::vector<os_actions::printing::PrinterQueue>, std::string> SystemDeviceProbe::printer_queues() {
  auto queues = os_actions::printing::queues();
  if (!queues) return std::unexpected(std::move(queues.error().text));
  return std::move(*queues);
}

std::expected<std::vector<os_actions::printing::PrintJob>, std::string> SystemDeviceProbe::print_jobs() {
  auto jobs = os_actions::printing::jobs();
  if (!jobs) return std::unexpected(std::move(jobs.error().text));
  return std::move(*jobs);
}

}  // namespace settings::device_local
