/*
 * Builds the Bluetooth section resource. It has a power switch with an operation contract, scan
 * and refresh operations, and one child resource per known device, capped at kMaxLiveChildren.
 * Each device child's id joins kDevicePrefix with the device path. Its actions follow the device's
 * paired and connected flags, so the list reflects the query result at the time of building.
 */
#include <algorithm>

#include "actions/connectivity_handlers.h"
#include "catalogues/effect_actions.h"
#include "catalogues/live_children.h"
#include "catalogues/queries/device_queries.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"

namespace settings::catalogues {
namespace {

using Op = actions::BluetoothOperation;

// More devices than this are not listed; a Bluetooth service does not know that many in practice.

constexpr std::string_view kDevicePrefix = "settings.bluetooth-device:";
constexpr std::string_view kDeviceKind = "settings.bluetooth-device";

// Tags shared by each device's primary action. The forget action uses the same set plus
// "destructive".
actions::Tags device_tags() { return {"device-local", "bluetooth", "live-device"}; }

// One of "disconnect", "connect" or "pair" by the device's state, then "forget" for a paired one.
orvo_actions::Resource device_resource(const queries::BluetoothDeviceEntry& device) {
  // The path is what the operations carry, so the resource id and the actions point at the same
  // device. A path P gives the id "settings.bluetooth-device:P".
  auto resource = orvo_actions::Resource::make(std::string(kDevicePrefix) + device.path, std::string(kDeviceKind),
                                               device.name);
  // Only one primary action is offered. Paired and connected gives disconnect, paired but not
  // connected gives connect, and any unpaired device gives pair whatever its connected flag says.
  if (device.paired && device.connected) {
    append_action(resource, actions::operation_spec("disconnect", "Disconnect", Op{Op::Disconnect{device.path}}, device_tags()));
  } else if (device.paired) {
    append_action(resource, actions::operation_spec("connect", "Connect", Op{Op::Connect{device.path}}, device_tags()));
  } else {
    append_action(resource, actions::operation_spec("pair", "Pair", Op{Op::Pair{device.path}}, device_tags()));
  }
  if (device.paired) {
    auto forget = actions::operation_spec("forget", "Forget device", Op{Op::Forget{device.path}},
                                 {"device-local", "bluetooth", "destructive", "live-device"});
    // operation_spec yields an optional. When it is empty, forget is left out and the other
    // actions stay.
    if (forget) append_action(resource, std::move(*forget).destructive());
  }
  return resource;
}

}  // namespace

orvo_actions::Resource bluetooth_resource(const SectionInputs& inputs) {
  orvo_actions::Resource resource = section_shell(sections::SettingsSection::Bluetooth);
  // The power switch is built through switch_spec with the Bluetooth operation kind. The contract
  // then adds the "hardware" tag, which scan and refresh do not carry.
  append_action(resource, with_operation_contract(switch_spec("bluetooth", "Set Bluetooth power", Op::kKind,
                                                              actions::bluetooth_powered_handler()),
                                                  {"device-local", "bluetooth", "hardware"}));
  append_action(resource, actions::operation_spec("scan", "Scan for Bluetooth devices", Op{Op::StartScan{}},
                                         {"device-local", "bluetooth"}));
  append_action(resource, actions::operation_spec("refresh", "Refresh Bluetooth devices", Op{Op::Refresh{}},
                                         {"device-local", "bluetooth"}));

  // Devices keep the order of the query result. Only the first kMaxLiveChildren become children
  // and the rest are dropped without notice.
  const std::vector<queries::BluetoothDeviceEntry> devices = inputs.queries.devices.bluetooth_devices();
  const std::size_t listed = std::min(devices.size(), kMaxLiveChildren);
  for (std::size_t i = 0; i < listed; ++i) resource.children.push_back(device_resource(devices[i]));
  return resource;
}

}  // namespace settings::catalogues
