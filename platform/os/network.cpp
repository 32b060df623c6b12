/*
 * Reads networking state from the network service over the system bus: wired devices, Wi-Fi
 * networks in range, radio switches, connectivity, saved profiles, VPNs and a diagnostics summary.
 * Wired reads open their own connection and use a local device lister. The other reads go through
 * the shared `nm` helpers for opening the bus, listing devices and profiles, and describing
 * errors. Each read opens a fresh connection and returns plain values, keeping no state between
 * calls. Missing optional properties fall back to defaults, while failures of the bus or of the
 * call's main read are returned.
 */
#include "os_actions/network.h"

#include <arpa/inet.h>

#include <algorithm>
#include <map>
#include <vector>

#include "network_manager.h"
#include "orvo_dbus/connection.h"
#include "service_error.h"

namespace os_actions::network {
namespace {

using orvo_dbus::Target;

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
constexpr const char* kManagerInterface = "org.freedesktop.NetworkManager";
constexpr const char* kDeviceInterface = "org.freedesktop.NetworkManager.Device";
constexpr const char* kActiveInterface = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* kIp4Interface = "org.freedesktop.NetworkManager.IP4Config";
constexpr std::uint32_t kDeviceTypeEthernet = 1;
constexpr std::uint32_t kStateActivated = 100;

// Every failure in a wired read is wrapped as being unable to read the wired connection, with the
// network service named as the cause.
orvo_runtime::Failure failure(const orvo_dbus::Error& error) {
  return orvo_runtime::could_not("read the wired connection", error.failure("the network service"));
}

// An empty or "/" path means the service has no object there, and a missing property counts the
// same.
bool is_object(const std::optional<sdbus::ObjectPath>& path) { return path && !path->empty() && *path != "/"; }

// What the page shows of one wired device, read from its properties.
WiredState wired_state_of(orvo_dbus::Connection& bus, const orvo_dbus::Properties& device) {
  WiredState state;
  state.interface = orvo_dbus::get<std::string>(device, "Interface");
  const auto device_state = orvo_dbus::get<std::uint32_t>(device, "State").value_or(0);

  // The active connection's state is read only when the device has one. Otherwise `nm::link_of`
  // has only the device state to go on.
  std::optional<std::uint32_t> active_state;
  const auto active = orvo_dbus::get<sdbus::ObjectPath>(device, "ActiveConnection");
  if (is_object(active)) {
    if (auto properties = bus.all_properties(Target{kService, *active}, kActiveInterface)) {
      state.connection = orvo_dbus::get<std::string>(*properties, "Id");
      active_state = orvo_dbus::get<std::uint32_t>(*properties, "State");
    }
  }
  const nm::Link link = nm::link_of(device_state, active_state);
  // Any link other than Down counts as enabled, so a device still coming up is both enabled and
  // connecting.
  state.enabled = link != nm::Link::Down;
  state.connecting = link == nm::Link::Coming;
  const auto ip4 = orvo_dbus::get<sdbus::ObjectPath>(device, "Ip4Config");
  if (is_object(ip4)) {
    // Only the first address of the IPv4 config is shown. A device with no config or no addresses
    // leaves ipv4 unset.
    if (auto data = bus.property(Target{kService, *ip4}, kIp4Interface, "AddressData")) {
      const auto addresses = orvo_dbus::get<std::vector<std::map<std::string, sdbus::Variant>>>(*data);
      if (addresses && !addresses->empty()) state.ipv4 = orvo_dbus::get<std::string>(addresses->front(), "address");
    }
  }
  return state;
}

// The properties of every wired device the service lists, in its order.
std::expected<std::vector<orvo_dbus::Properties>, orvo_runtime::Failure> wired_devices(orvo_dbus::Connection& bus) {
  // Only a failure to read the manager's device list fails the call. A device that cannot be read
  // afterwards is skipped.
  auto devices = bus.property(Target{kService, kManagerPath}, kManagerInterface, "Devices");
  if (!devices) return std::unexpected(failure(devices.error()));
  const auto paths = orvo_dbus::get<std::vector<sdbus::ObjectPath>>(*devices).value_or(std::vector<sdbus::ObjectPath>{});
  std::vector<orvo_dbus::Properties> wired;
  for (const auto& path : paths) {
    auto properties = bus.all_properties(Target{kService, path}, kDeviceInterface);
    if (!properties) continue;  // a device that vanished between the two reads
    // A device without DeviceType compares unequal to the Ethernet type and is dropped as well.
    if (orvo_dbus::get<std::uint32_t>(*properties, "DeviceType") != kDeviceTypeEthernet) continue;
    wired.push_back(std::move(*properties));
  }
  return wired;
}

// The wired device named `keep` when given and still there, else an activated one, else the first.
std::expected<WiredState, orvo_runtime::Failure> read_wired(std::optional<std::string_view> keep) {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return std::unexpected(failure(bus.error()));
  auto devices = wired_devices(*bus);
  if (!devices) return std::unexpected(devices.error());

  // Three candidates are tracked in one pass: the named device, which ends the search at once; the
  // first activated device; and the first device not taken as that activated one.
  const orvo_dbus::Properties* kept = nullptr;
  const orvo_dbus::Properties* activated = nullptr;
  const orvo_dbus::Properties* first = nullptr;
  for (const auto& properties : *devices) {
    if (keep && orvo_dbus::get<std::string>(properties, "Interface") == *keep) {
      kept = &properties;
      break;
    }
    const bool up = orvo_dbus::get<std::uint32_t>(properties, "State") == kStateActivated;
    if (up && !activated) {
      activated = &properties;
    } else if (!first) {
      first = &properties;
    }
  }
  // Example: for [eth0 down, eth1 activated] with no name, first is eth0 and activated is eth1, so
  // eth1 is chosen, while naming eth0 returns eth0. With no wired devices, an empty WiredState is
  // returned rather than a failure.
  const orvo_dbus::Properties* chosen = kept ? kept : activated ? activated : first;
  if (!chosen) return WiredState{};
  return wired_state_of(*bus, *chosen);
}

}  // namespace

// With no name given, the activated-then-first rule decides.
std::expected<WiredState, orvo_runtime::Failure> get_wired() { return read_wired(std::nullopt); }

std::expected<WiredState, orvo_runtime::Failure> get_wired_device(std::string_view interface) {
  // A name that is no longer present falls back to the same rule as `get_wired` instead of
  // failing.
  return read_wired(interface);
}

std::expected<std::vector<WiredState>, orvo_runtime::Failure> list_wired_devices() {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return std::unexpected(failure(bus.error()));
  auto devices = wired_devices(*bus);
  if (!devices) return std::unexpected(devices.error());
  std::vector<WiredState> states;
  // One entry per wired device, in the service's order, each with its own reads of active
  // connection and address.
  for (const auto& properties : *devices) states.push_back(wired_state_of(*bus, properties));
  return states;
}

namespace {

// Access point flags and key management bits of the service's D-Bus interface.
constexpr std::uint32_t kApPrivacy = 0x1;
constexpr std::uint32_t kKeyPsk = 0x100;
constexpr std::uint32_t kKey8021x = 0x200;
constexpr std::uint32_t kKeySae = 0x400;
constexpr std::uint32_t kKeySuiteB192 = 0x2000;

// 802.1X and Suite-B bits take priority, and PSK wins over SAE, so a point offering both PSK and
// SAE is reported as Personal.
std::uint8_t security_kind(std::uint32_t key_management) {
  if (key_management & (kKey8021x | kKeySuiteB192)) return static_cast<std::uint8_t>(WifiSecurity::OpenOrOther);
  if (key_management & kKeyPsk) return static_cast<std::uint8_t>(WifiSecurity::Personal);
  if (key_management & kKeySae) return static_cast<std::uint8_t>(WifiSecurity::Sae);
  return static_cast<std::uint8_t>(WifiSecurity::OpenOrOther);
}

// An empty SSID also counts as hidden, since all_of holds when there are no bytes.
bool hidden(const std::vector<std::uint8_t>& ssid) {
  return std::all_of(ssid.begin(), ssid.end(), [](std::uint8_t b) { return b == 0; });
}

// One row per network name, holding the strength of the strongest access point seen so far under
// that name.
struct Seen {
  WifiNetwork network;
  std::uint8_t strength = 0;
};

// The SSID of the access point a Wi-Fi device is associated with, when it has one.
std::optional<std::vector<std::uint8_t>> active_ssid(orvo_dbus::Connection& bus, const nm::Device& device) {
  std::string ap;
  // The associated point is read from the device first. When that gives none, it is taken from the
  // active connection's specific object.
  if (auto value = bus.property(nm::Target{nm::kService, device.path}, nm::kWirelessInterface, "ActiveAccessPoint")) {
    ap = orvo_dbus::get<sdbus::ObjectPath>(*value).value_or(sdbus::ObjectPath("/"));
  }
  if (!nm::is_object(ap) && nm::is_object(device.active_connection)) {
    if (auto value = bus.property(nm::Target{nm::kService, device.active_connection}, nm::kActiveInterface,
                                  "SpecificObject")) {
      ap = orvo_dbus::get<sdbus::ObjectPath>(*value).value_or(sdbus::ObjectPath("/"));
    }
  }
  // With no associated point, or an unreadable SSID, no network on this device is marked as
  // joined.
  if (!nm::is_object(ap)) return std::nullopt;
  auto ssid = bus.property(nm::Target{nm::kService, ap}, nm::kAccessPointInterface, "Ssid");
  if (!ssid) return std::nullopt;
  return orvo_dbus::get<std::vector<std::uint8_t>>(*ssid);
}

}  // namespace

// The thresholds step every 25 points: 80 gives 3 bars, 60 gives 2, 30 gives 1 and 10 gives none.
std::uint8_t signal_bars(std::uint8_t strength) {
  if (strength >= 75) return 3;
  if (strength >= 50) return 2;
  if (strength >= 25) return 1;
  return 0;
}

std::expected<std::vector<WifiNetwork>, orvo_runtime::Failure> list_wifi_networks() {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto all = nm::devices(*bus);
  if (!all) return std::unexpected(all.error());

  // Access points are merged by displayed name across all Wi-Fi devices, so points broadcasting
  // the same SSID become one row. The map also puts rows in name order before sorting.
  std::map<std::string, Seen> by_name;
  for (const auto& device : *all) {
    if (device.type != nm::kDeviceWifi) continue;
    const auto associated = active_ssid(*bus, device);
    // The link state belongs to each device, so a point counts as joined only when its SSID
    // matches the point that same device is associated with.
    const nm::Link link = nm::link_of(device.state, nm::active_state(*bus, device.active_connection));
    auto points = bus->property(nm::Target{nm::kService, device.path}, nm::kWirelessInterface, "AccessPoints");
    // A device whose access point list cannot be read contributes nothing, and the call still
    // succeeds.
    if (!points) continue;
    for (const auto& path :
         orvo_dbus::get<std::vector<sdbus::ObjectPath>>(*points).value_or(std::vector<sdbus::ObjectPath>{})) {
      auto properties = bus->all_properties(nm::Target{nm::kService, path}, nm::kAccessPointInterface);
      if (!properties) continue;
      const auto ssid = orvo_dbus::get<std::vector<std::uint8_t>>(*properties, "Ssid").value_or(std::vector<std::uint8_t>{});
      if (hidden(ssid)) continue;
      const std::uint8_t strength = orvo_dbus::get<std::uint8_t>(*properties, "Strength").value_or(0);
      const std::uint32_t flags = orvo_dbus::get<std::uint32_t>(*properties, "Flags").value_or(0);
      const std::uint32_t wpa = orvo_dbus::get<std::uint32_t>(*properties, "WpaFlags").value_or(0);
      const std::uint32_t rsn = orvo_dbus::get<std::uint32_t>(*properties, "RsnFlags").value_or(0);

      const std::string name = nm::lossy_utf8(ssid);
      Seen& seen = by_name[name];
      // Joined compares raw SSID bytes rather than the lossy name, so two SSIDs that display alike
      // are told apart here.
      const bool joined = associated && *associated == ssid;
      // The strongest point sets a row's strength, security and bars, and a row's first point
      // always fills it. Example: points of strength 40 then 70 under one name leave 70 and 2
      // bars.
      if (seen.network.ssid.empty() || strength > seen.strength) {
        seen.strength = strength;
        seen.network.ssid = name;
        seen.network.secured = (flags & kApPrivacy) != 0 || wpa != 0 || rsn != 0;
        seen.network.signal_bars = signal_bars(strength);
        seen.network.security = security_kind(wpa | rsn);
      }
      // In use and connecting stay set once any joined point sets them, whichever point is
      // strongest.
      if (joined && link == nm::Link::Up) seen.network.in_use = 1;
      if (joined && link == nm::Link::Coming) seen.network.connecting = true;
    }
  }

  std::vector<Seen> rows;
  for (auto& [name, seen] : by_name) rows.push_back(std::move(seen));
  // Rows in use come first, then connecting ones, then rows by falling strength. The stable sort
  // keeps name order for rows that are otherwise equal.
  std::stable_sort(rows.begin(), rows.end(), [](const Seen& a, const Seen& b) {
    if (a.network.in_use != b.network.in_use) return a.network.in_use > b.network.in_use;
    if (a.network.connecting != b.network.connecting) return a.network.connecting;
    return a.strength > b.strength;
  });
  std::vector<WifiNetwork> out;
  for (auto& row : rows) out.push_back(std::move(row.network));
  return out;
}

Result request_wifi_scan() {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto all = nm::devices(*bus);
  if (!all) return std::unexpected(all.error());
  // Each Wi-Fi device is asked to scan in turn. The first refusal other than NotAllowed stops the
  // loop, so later devices are not asked.
  for (const auto& device : *all) {
    if (device.type != nm::kDeviceWifi) continue;
    auto reply = bus->call<>(nm::Target{nm::kService, device.path}, nm::kWirelessInterface, "RequestScan",
                             orvo_dbus::kDefaultTimeout, orvo_dbus::Properties{});
    // The service refuses a scan right after the last one; the list it has is fresh enough then.
    if (!reply && !reply.error().name.ends_with(".NotAllowed")) return std::unexpected(nm::describe(reply.error()));
  }
  // Also succeeds when there is no Wi-Fi device, since nothing was asked.
  return {};
}

std::expected<bool, orvo_runtime::Failure> get_wifi() {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto value = bus->property(nm::kManager, nm::kManagerInterface, "WirelessEnabled");
  if (!value) return std::unexpected(nm::describe(value.error()));
  auto enabled = orvo_dbus::get<bool>(*value);
  // A value that does not read as a boolean fails the call instead of defaulting to off.
  if (!enabled) return std::unexpected("the network service did not report the Wi-Fi state");
  return *enabled;
}

std::expected<RadioState, orvo_runtime::Failure> get_radio_state() {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  // All manager properties are read at once, and only this read can fail the call.
  auto manager = bus->all_properties(nm::kManager, nm::kManagerInterface);
  if (!manager) return std::unexpected(nm::describe(manager.error()));
  RadioState state;
  state.wifi = orvo_dbus::get<bool>(*manager, "WirelessEnabled");
  state.wifi_hardware = orvo_dbus::get<bool>(*manager, "WirelessHardwareEnabled");
  state.mobile_broadband = orvo_dbus::get<bool>(*manager, "WwanEnabled");
  // Airplane mode is derived only when both switches are known, and it is on only when both are
  // off. For example, Wi-Fi off with mobile broadband on gives false.
  if (state.wifi && state.mobile_broadband) state.airplane_mode = !*state.wifi && !*state.mobile_broadband;
  // Device presence and hotspot state are extras: when their reads fail, those fields keep their
  // defaults.
  if (auto all = nm::devices(*bus)) {
    state.mobile_present = nm::first_of_type(*all, nm::kDeviceModem).has_value();
    state.wifi_present = nm::first_of_type(*all, nm::kDeviceWifi).has_value();
  }
  if (auto active = nm::active_connections(*bus)) state.hotspot = !nm::active_hotspots(*bus, *active).empty();
  return state;
}

std::expected<Connectivity, orvo_runtime::Failure> get_connectivity() {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto value = bus->property(nm::kManager, nm::kManagerInterface, "Connectivity");
  if (!value) return std::unexpected(nm::describe(value.error()));
  const std::uint32_t raw = orvo_dbus::get<std::uint32_t>(*value).value_or(0);
  // Values above 4 fall outside the Connectivity range and are reported as NotTested. A missing
  // value is read as 0.
  return raw <= 4 ? static_cast<Connectivity>(raw) : Connectivity::NotTested;
}

std::expected<std::string, orvo_runtime::Failure> captive_portal_uri() {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto value = bus->property(nm::kManager, nm::kManagerInterface, "ConnectivityCheckUri");
  if (!value) {
    // Only a missing service is described as such. Any other read error, like an empty address,
    // means the service has no check address.
    if (value.error().service_missing()) return std::unexpected(nm::describe(value.error()));
    return std::unexpected("the network service has no connectivity check address");
  }
  const std::string uri = orvo_dbus::get<std::string>(*value).value_or("");
  if (uri.empty()) return std::unexpected("the network service has no connectivity check address");
  return uri;
}

std::expected<std::vector<SavedNetworkProfile>, orvo_runtime::Failure> list_saved_network_profiles() {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto all = nm::profiles(*bus);
  if (!all) return std::unexpected(all.error());
  std::vector<SavedNetworkProfile> out;
  for (const auto& profile : *all) {
    SavedNetworkProfile saved;
    saved.name = nm::setting<std::string>(profile.settings, "connection", "id").value_or("");
    saved.uuid = nm::setting<std::string>(profile.settings, "connection", "uuid").value_or("");
    saved.kind = nm::setting<std::string>(profile.settings, "connection", "type").value_or("");
    // Autoconnect defaults to true when the profile does not set it.
    saved.autoconnect = nm::setting<bool>(profile.settings, "connection", "autoconnect").value_or(true);
    // Profiles without a UUID are left out, since the other profile calls here take a UUID to name
    // the profile.
    if (saved.uuid.empty()) continue;
    out.push_back(std::move(saved));
  }
  return out;
}

namespace {

std::string ipv4_text(std::uint32_t network_order) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &network_order, text, sizeof text);
  return text;
}

// An assigned-mac-address string wins over cloned-mac-address. A literal address in either, or any
// word other than permanent, random or stable, gives no policy.
std::optional<MacPolicy> mac_policy_of(const nm::Settings& settings, const std::string& section) {
  auto value = nm::setting<std::string>(settings, section, "assigned-mac-address");
  if (!value) value = nm::setting<std::string>(settings, section, "cloned-mac-address");
  if (!value) {
    // Without a choice of its own the profile keeps the device's own address.
    const auto it = settings.find(section);
    // Example: a Wi-Fi profile with no MAC keys at all reports Permanent.
    if (it == settings.end() || !it->second.contains("cloned-mac-address")) return MacPolicy::Permanent;
    return std::nullopt;  // a fixed address given as bytes
  }
  if (*value == "permanent") return MacPolicy::Permanent;
  if (*value == "random") return MacPolicy::Random;
  if (*value == "stable") return MacPolicy::Stable;
  return std::nullopt;
}

}  // namespace

std::expected<ConnectionProfileSettings, orvo_runtime::Failure> connection_profile_settings(std::string_view uuid) {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto profile = nm::profile_by_uuid(*bus, uuid);
  if (!profile) return std::unexpected(profile.error());
  const nm::Settings& s = profile->settings;

  ConnectionProfileSettings out;
  // A profile without an IPv4 method counts as automatic. Any method other than auto or manual
  // leaves method_readable and automatic at their defaults.
  const std::string method = nm::setting<std::string>(s, "ipv4", "method").value_or("auto");
  if (method == "auto" || method == "manual") {
    out.method_readable = method;
    out.automatic = method == "auto";
  }
  using AddressData = std::vector<std::map<std::string, sdbus::Variant>>;
  for (const auto& entry : nm::setting<AddressData>(s, "ipv4", "address-data").value_or(AddressData{})) {
    const auto address = orvo_dbus::get<std::string>(entry, "address");
    const auto prefix = orvo_dbus::get<std::uint32_t>(entry, "prefix");
    if (address) out.addresses.push_back(*address + "/" + std::to_string(prefix.value_or(32)));
  }
  if (auto gateway = nm::setting<std::string>(s, "ipv4", "gateway"); gateway && !gateway->empty()) out.gateway = gateway;
  for (std::uint32_t server : nm::setting<std::vector<std::uint32_t>>(s, "ipv4", "dns").value_or(std::vector<std::uint32_t>{})) {
    out.dns.push_back(ipv4_text(server));
  }

  // A missing proxy method reads as 0, which is no proxy. Method 1 uses the PAC address and treats
  // an empty one as no proxy. Any other method leaves proxy at its default.
  const std::int32_t proxy_method = nm::setting<std::int32_t>(s, "proxy", "method").value_or(0);
  if (proxy_method == 0) {
    out.proxy = std::optional<std::string>{};
  } else if (proxy_method == 1) {
    const std::string pac = nm::setting<std::string>(s, "proxy", "pac-url").value_or("");
    out.proxy = pac.empty() ? std::optional<std::string>{} : std::optional<std::string>{pac};
  }

  const std::int32_t metered = nm::setting<std::int32_t>(s, "connection", "metered").value_or(0);
  // Only 0 to 2 map onto Metered; other values leave the default in place.
  if (metered >= 0 && metered <= 2) out.metered = static_cast<Metered>(metered);

  const std::string type = nm::setting<std::string>(s, "connection", "type").value_or("");
  // The MAC policy lives in the section named by the profile type, and only Wi-Fi and Ethernet
  // profiles have one.
  if (type == "802-11-wireless" || type == "802-3-ethernet") out.mac_policy = mac_policy_of(s, type);
  return out;
}

std::expected<std::vector<VpnConnection>, orvo_runtime::Failure> list_vpn_connections() {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto all = nm::profiles(*bus);
  if (!all) return std::unexpected(all.error());
  auto active = nm::active_connections(*bus);
  if (!active) return std::unexpected(active.error());
  std::vector<VpnConnection> out;
  for (const auto& profile : *all) {
    const std::string kind = nm::setting<std::string>(profile.settings, "connection", "type").value_or("");
    // Both VPN and WireGuard profiles count as VPNs.
    if (kind != "vpn" && kind != "wireguard") continue;
    VpnConnection vpn;
    vpn.name = nm::setting<std::string>(profile.settings, "connection", "id").value_or("");
    vpn.uuid = nm::setting<std::string>(profile.settings, "connection", "uuid").value_or("");
    vpn.kind = kind;
    // A profile is active when an active connection points at its object path or carries its UUID.
    // An empty UUID never matches.
    vpn.active = std::any_of(active->begin(), active->end(), [&](const nm::Active& a) {
      return a.connection == profile.path || (!vpn.uuid.empty() && a.uuid == vpn.uuid);
    });
    out.push_back(std::move(vpn));
  }
  return out;
}

namespace {

// Maps the manager's overall State number to words. Unknown values, and a missing one read as 0,
// give "unknown".
std::string state_words(std::uint32_t state) {
  switch (state) {
    case 10: return "asleep";
    case 20: return "disconnected";
    case 30: return "disconnecting";
    case 40: return "connecting";
    case 50: return "connected (local only)";
    case 60: return "connected (site only)";
    case 70: return "connected";
    default: return "unknown";
  }
}

}  // namespace

std::expected<ConnectionDiagnostics, orvo_runtime::Failure> connection_diagnostics() {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto manager = bus->all_properties(nm::kManager, nm::kManagerInterface);
  if (!manager) return std::unexpected(nm::describe(manager.error()));

  ConnectionDiagnostics out;
  out.state = state_words(orvo_dbus::get<std::uint32_t>(*manager, "State").value_or(0));
  const std::uint32_t connectivity = orvo_dbus::get<std::uint32_t>(*manager, "Connectivity").value_or(0);
  out.connectivity = connectivity <= 4 ? static_cast<Connectivity>(connectivity) : Connectivity::NotTested;

  // The device is the first one the primary connection lists. With no primary connection, the
  // device, address, gateway and DNS all stay empty.
  const std::string primary = orvo_dbus::get<sdbus::ObjectPath>(*manager, "PrimaryConnection").value_or(sdbus::ObjectPath("/"));
  std::string device_path;
  if (nm::is_object(primary)) {
    if (auto devices = bus->property(nm::Target{nm::kService, primary}, nm::kActiveInterface, "Devices")) {
      const auto paths = orvo_dbus::get<std::vector<sdbus::ObjectPath>>(*devices).value_or(std::vector<sdbus::ObjectPath>{});
      if (!paths.empty()) device_path = paths.front();
    }
  }
  if (!nm::is_object(primary)) out.notes.push_back("No active network connection");

  if (nm::is_object(device_path)) {
    auto device = bus->all_properties(nm::Target{nm::kService, device_path}, nm::kDeviceInterface);
    if (device) {
      out.device = orvo_dbus::get<std::string>(*device, "Interface");
      const std::string ip4 = orvo_dbus::get<sdbus::ObjectPath>(*device, "Ip4Config").value_or(sdbus::ObjectPath("/"));
      // A device without an IPv4 config gets an empty property set, so the reads below find
      // nothing and the notes report what is missing.
      auto config = nm::is_object(ip4) ? bus->all_properties(nm::Target{nm::kService, ip4}, nm::kIp4Interface)
                                       : std::expected<orvo_dbus::Properties, orvo_dbus::Error>(orvo_dbus::Properties{});
      if (config) {
        using Dicts = std::vector<std::map<std::string, sdbus::Variant>>;
        const auto addresses = orvo_dbus::get<Dicts>(*config, "AddressData").value_or(Dicts{});
        if (!addresses.empty()) {
          const auto address = orvo_dbus::get<std::string>(addresses.front(), "address");
          const auto prefix = orvo_dbus::get<std::uint32_t>(addresses.front(), "prefix");
          // Unlike the profile view, a missing prefix shows the bare address instead of /32.
          if (address) out.address = prefix ? *address + "/" + std::to_string(*prefix) : *address;
        }
        if (auto gateway = orvo_dbus::get<std::string>(*config, "Gateway"); gateway && !gateway->empty()) {
          out.gateway = gateway;
        }
        for (const auto& server : orvo_dbus::get<Dicts>(*config, "NameserverData").value_or(Dicts{})) {
          if (auto address = orvo_dbus::get<std::string>(server, "address")) out.dns.push_back(*address);
        }
        // The Nameservers list is read only when NameserverData gave no address. Its values are
        // network-order IPv4 numbers.
        if (out.dns.empty()) {
          for (std::uint32_t server : orvo_dbus::get<std::vector<std::uint32_t>>(*config, "Nameservers")
                                          .value_or(std::vector<std::uint32_t>{})) {
            out.dns.push_back(ipv4_text(server));
          }
        }
      }
    }
  }
  // Notes are added after everything else is read, so a run with no connection gets all three
  // notes.
  if (!out.gateway) out.notes.push_back("No default gateway");
  if (out.dns.empty()) out.notes.push_back("No DNS servers");
  return out;
}

}  // namespace os_actions::network
