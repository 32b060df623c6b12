#pragma once
// One look at the machine's networking, taken on a worker: what the page opens with, what a
// refresh shows, and the lists read again after a join.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "panes/network/network_services.h"
#include "panes/row_order.h"

namespace settings::panes::network {

enum class ReadingScope {
  // Every list and state the page shows.
  Everything,
  // The networks in view and the saved profiles with their settings.
  NetworksAndProfiles,
};


struct MachineReading {
  ReadingScope scope = ReadingScope::Everything;
  RowOrder order = RowOrder::Service;
  Reading<std::vector<net::WifiNetwork>> networks;
  Reading<bool> wifi;
  Reading<net::WiredState> wired;
  // Every wired device, when the services can list them.
  std::optional<Reading<std::vector<net::WiredState>>> wired_devices;
  Reading<net::RadioState> radio;
  Reading<net::Connectivity> connectivity;
  Reading<std::vector<net::SavedNetworkProfile>> profiles;
  // Per uuid, the settings of the profiles whose settings could be read.
  std::map<std::string, net::ConnectionProfileSettings> settings;
  Reading<std::vector<net::VpnConnection>> vpns;
  Reading<std::vector<os_actions::modem::MobileSim>> sims;
  Reading<std::vector<net::HotspotClient>> clients;
  // Whether the Wi-Fi continuity service answers.
  Done sharing;
  // The scan a refresh asked for before reading.
  Done scan;
  // Whether no reading was started after this one (set when the page takes it).
  bool latest = true;
};

// Blocking: each call has its own time limit. `wired` names the wired device the page shows, read
// again while the service has it.
MachineReading read_machine(const NetworkServices& services, ReadingScope scope, RowOrder order,
                            const std::optional<std::string>& wired = std::nullopt);

}  // namespace settings::panes::network
