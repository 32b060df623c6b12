/*
 * Builds one MachineReading by calling the services one after another on the calling worker, each
 * call blocking. Every scope reads the Wi-Fi networks and the saved profiles with their settings.
 * A NetworksAndProfiles reading returns there, leaving every other field at its default.
 */
#include "panes/network/network_reading.h"

namespace settings::panes::network {

MachineReading read_machine(const NetworkServices& services, ReadingScope scope, RowOrder order,
                            const std::optional<std::string>& wired) {
  MachineReading reading;
  reading.scope = scope;
  reading.order = order;
  reading.networks = services.list_wifi_networks();
  reading.profiles = services.list_saved_network_profiles();
  if (reading.profiles) {
    for (const auto& profile : *reading.profiles) {
      // A profile whose settings cannot be read gets no entry in the map, and that failure is not
      // recorded anywhere else.
      if (auto settings = services.connection_profile_settings(profile.uuid)) {
        reading.settings.insert_or_assign(profile.uuid, std::move(*settings));
      }
    }
  }
  if (scope == ReadingScope::NetworksAndProfiles) return reading;
  // `&&` binds before `?:`, so the named device is read only when a name is given and the services
  // offer get_wired_device; otherwise the default wired device is read.
  reading.wired = wired && services.get_wired_device ? services.get_wired_device(*wired) : services.get_wired();
  // Left as nullopt when the services cannot list devices, which keeps that case apart from a
  // listing that failed or came back empty.
  if (services.list_wired_devices) reading.wired_devices = services.list_wired_devices();
  reading.wifi = services.get_wifi();
  reading.radio = services.get_radio_state();
  reading.clients = services.list_hotspot_clients();
  reading.connectivity = services.get_connectivity();
  reading.vpns = services.list_vpn_connections();
  reading.sims = services.list_mobile_sims();
  // Without a continuity backend, sharing reads as failed with kUnavailable.
  reading.sharing = services.continuity ? services.continuity->reachable()
                                        : Done(std::unexpected(os_actions::continuity::kUnavailable));
  return reading;
}

}  // namespace settings::panes::network
