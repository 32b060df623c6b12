/*
 * Fills a NetworkServices bundle with the real platform calls. Most entries point straight at the
 * os_actions network and modem functions. A few are lambdas that go through the desktop portal,
 * the tool-intent launcher, or a watch on the system bus. The pane takes this bundle unless it is
 * built with another one, and it calls every entry from its workers, never on the interface
 * thread.
 */
#include "panes/network/network_services.h"

#include <utility>

#include "orvo_portal/portal.h"
#include "os_actions/tool_intent.h"

namespace settings::panes::network {

inline constexpr std::string_view kCaChooserTitle = "Choose organization CA certificate";
inline constexpr std::string_view kNetworkServiceName = "org.freedesktop.NetworkManager";

NetworkServices real_network_services() {
  NetworkServices services;
  services.dispatcher = std::make_shared<os_actions::RealDispatcher>();
  services.continuity = std::make_shared<os_actions::continuity::WifiContinuityBackend>();
  services.list_wifi_networks = net::list_wifi_networks;
  services.request_wifi_scan = net::request_wifi_scan;
  services.get_wifi = net::get_wifi;
  services.get_wired = net::get_wired;
  services.get_wired_device = net::get_wired_device;
  services.set_wired_device = net::set_wired_device;
  services.list_wired_devices = net::list_wired_devices;
  services.get_radio_state = net::get_radio_state;
  services.get_connectivity = net::get_connectivity;
  services.list_saved_network_profiles = net::list_saved_network_profiles;
  services.connection_profile_settings = net::connection_profile_settings;
  services.list_vpn_connections = net::list_vpn_connections;
  services.list_mobile_sims = os_actions::modem::list_mobile_sims;
  services.list_hotspot_clients = net::list_hotspot_clients;
  services.connection_diagnostics = net::connection_diagnostics;
  services.set_network_autoconnect = net::set_network_autoconnect;
  services.forget_network_profile = net::forget_network_profile;
  services.configure_hotspot = net::configure_hotspot;
  services.configure_ipv4 = net::configure_ipv4;
  services.configure_connection_policy_patch = net::configure_connection_policy_patch;
  services.captive_portal_uri = net::captive_portal_uri;
  // A portal failure keeps its Failure, but its text is prefixed so that the page's sentence says
  // the browser could not be opened through the portal.
  services.open_uri = [](std::string_view uri) -> Done {
    if (auto opened = runtime_portal_xdg::OpenUri::open(uri); !opened) {
      auto failure = opened.error().failure();
      failure.text = "could not open browser through the desktop portal: " + failure.text;
      return std::unexpected(std::move(failure));
    }
    return {};
  };
  services.create_mobile_profile = net::create_mobile_profile;
  services.unlock_mobile_sim_on = os_actions::modem::unlock_mobile_sim_on;
  services.connect_enterprise_wifi = net::connect_enterprise_wifi;
  // There are three outcomes. A portal failure becomes the error. An empty optional is returned
  // when the chooser gave back no file, or when its first file has no path. Otherwise the path of
  // the first file is returned, and any further files are ignored.
  services.choose_ca_certificate = []() -> CaChoice {
    auto chosen = runtime_portal_xdg::FileChooser::open(kCaChooserTitle);
    if (!chosen) return std::unexpected(chosen.error().failure());
    if (chosen->empty() || !chosen->front().path) return std::optional<std::string>();
    return std::optional<std::string>(std::move(*chosen->front().path));
  };
  // The optional profile name is handed to VPN Studio as given, and the launcher's result is
  // returned unchanged.
  services.open_vpn_studio = [](std::optional<std::string> profile) -> Done {
    return os_actions::tool_intent::open_tool({os_actions::tool_intent::Tool::VpnStudio, std::move(profile)});
  };
  // Watches the service's name on the system bus and subscribes to its manager object's
  // DeviceAdded and DeviceRemoved signals. The pane follows these with a fresh read when devices
  // arrive or leave.
  services.watch_service = [] {
    static constexpr const char* kManager = "/org/freedesktop/NetworkManager";
    // The manager's interface name is the same text as the bus name, so both are built from the
    // one constant.
    const std::string manager_interface(kNetworkServiceName);
    return ServiceWatch::on_bus(ServiceBus::System, std::string(kNetworkServiceName),
                                {{kManager, manager_interface, "DeviceAdded"}, {kManager, manager_interface, "DeviceRemoved"}});
  };
  return services;
}

}  // namespace settings::panes::network
