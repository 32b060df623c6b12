/*
 * Wraps the system-bus network service: opening a connection, reading devices, profiles and active
 * connections, and starting and stopping activations. Callers open one Connection with open() and
 * pass it to every other call. D-Bus errors become Failures through describe, which adds the
 * service's name. The list readers skip objects whose properties cannot be read and fill absent
 * properties with 0, an empty string or "/". Activation takes three calls: activate_connection
 * returns the active connection's path, wait_until_active polls that path's State, and deactivate
 * calls it off.
 */
#include "network_manager.h"

#include <algorithm>
#include <thread>

#include <sodium.h>

#include "service_error.h"

namespace os_actions::network::nm {

// Every bus failure in this file is reported through here, so all messages name the network
// service.
orvo_runtime::Failure describe(const orvo_dbus::Error& error) { return error.failure("the network service"); }

std::expected<orvo_dbus::Connection, orvo_runtime::Failure> open() {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return std::unexpected(describe(bus.error()));
  return std::move(*bus);
}

// Empty and "/" both mean no object. The readers below use "/" as the default for absent path
// properties.
bool is_object(const std::string& path) { return !path.empty() && path != "/"; }

// Reads the device list first and then each device's properties; a device whose properties cannot
// be read is left out. Absent type or state becomes 0, absent interface becomes an empty string,
// and absent active connection becomes "/".
std::expected<std::vector<Device>, orvo_runtime::Failure> devices(orvo_dbus::Connection& bus) {
  auto listed = bus.property(kManager, kManagerInterface, "Devices");
  if (!listed) return std::unexpected(describe(listed.error()));
  std::vector<Device> out;
  for (const auto& path : orvo_dbus::get<std::vector<sdbus::ObjectPath>>(*listed).value_or(std::vector<sdbus::ObjectPath>{})) {
    auto properties = bus.all_properties(Target{kService, path}, kDeviceInterface);
    if (!properties) continue;  // a device that vanished between the two reads
    Device device;
    device.path = path;
    device.type = orvo_dbus::get<std::uint32_t>(*properties, "DeviceType").value_or(0);
    device.state = orvo_dbus::get<std::uint32_t>(*properties, "State").value_or(0);
    device.interface = orvo_dbus::get<std::string>(*properties, "Interface").value_or("");
    device.active_connection = orvo_dbus::get<sdbus::ObjectPath>(*properties, "ActiveConnection").value_or(sdbus::ObjectPath("/"));
    for (const auto& available : orvo_dbus::get<std::vector<sdbus::ObjectPath>>(*properties, "AvailableConnections")
                                     .value_or(std::vector<sdbus::ObjectPath>{})) {
      device.available_connections.push_back(available);
    }
    out.push_back(std::move(device));
  }
  return out;
}

// The active connection's state overrides the device state. Activating gives Coming, and 3 or 4
// gives Down even if the device still reports kStateActivated. Only without that override does the
// device state decide: exactly kStateActivated is Up, kPrepare up to just below it is Coming, and
// anything else is Down.
Link link_of(std::uint32_t device_state, std::optional<std::uint32_t> active_state) {
  // Device states 40 (prepare) to 90 (secondaries) are the steps of bringing a link up.
  constexpr std::uint32_t kPrepare = 40;
  // Active connection states: 1 activating, 2 activated, 3 deactivating, 4 deactivated.
  constexpr std::uint32_t kActivating = 1;
  constexpr std::uint32_t kActivated = 2;
  if (active_state && *active_state == kActivating) return Link::Coming;
  if (active_state && *active_state > kActivated) return Link::Down;
  if (device_state == kStateActivated) return Link::Up;
  if (device_state >= kPrepare && device_state < kStateActivated) return Link::Coming;
  return Link::Down;
}

// Returns nullopt for "/" or an unreadable property, which link_of treats as having no active
// state.
std::optional<std::uint32_t> active_state(orvo_dbus::Connection& bus, const std::string& path) {
  if (!is_object(path)) return std::nullopt;
  auto state = bus.property(Target{kService, path}, kActiveInterface, "State");
  if (!state) return std::nullopt;
  return orvo_dbus::get<std::uint32_t>(*state);
}

// Prefers an Ethernet device that is already activated. Otherwise it returns the first Ethernet
// device listed, or nullopt if there is none.
std::optional<Device> wired_device(const std::vector<Device>& all) {
  std::optional<Device> chosen;
  for (const auto& device : all) {
    if (device.type != kDeviceEthernet) continue;
    if (device.state == kStateActivated) return device;
    if (!chosen) chosen = device;
  }
  return chosen;
}

// Returns the first match in the service's listing order, so with two Wi-Fi devices the second is
// never chosen.
std::optional<Device> first_of_type(const std::vector<Device>& all, std::uint32_t type) {
  const auto it = std::find_if(all.begin(), all.end(), [type](const Device& d) { return d.type == type; });
  if (it == all.end()) return std::nullopt;
  return *it;
}

namespace {

// Keeps the raw D-Bus error so each caller can either skip the profile or describe the failure.
std::expected<Settings, orvo_dbus::Error> get_settings(orvo_dbus::Connection& bus, const std::string& path) {
  auto reply = bus.call<Settings>(Target{kService, path}, kProfileInterface, "GetSettings", orvo_dbus::kDefaultTimeout);
  if (!reply) return std::unexpected(reply.error());
  return std::get<0>(std::move(*reply));
}

}  // namespace

// Profiles whose settings cannot be read are left out rather than failing the whole list.
std::expected<std::vector<Profile>, orvo_runtime::Failure> profiles(orvo_dbus::Connection& bus) {
  auto listed = bus.call<std::vector<sdbus::ObjectPath>>(kSettings, kSettingsInterface, "ListConnections",
                                                         orvo_dbus::kDefaultTimeout);
  if (!listed) return std::unexpected(describe(listed.error()));
  std::vector<Profile> out;
  for (const auto& path : std::get<0>(*listed)) {
    auto settings = get_settings(bus, path);
    if (!settings) continue;
    out.push_back(Profile{path, std::move(*settings)});
  }
  return out;
}

std::expected<Profile, orvo_runtime::Failure> profile_by_uuid(orvo_dbus::Connection& bus, std::string_view uuid) {
  // Listing rather than GetConnectionByUuid gives one clear answer for an unknown uuid.
  auto all = profiles(bus);
  if (!all) return std::unexpected(all.error());
  for (auto& profile : *all) {
    // If two profiles share a uuid, the first listed wins.
    if (setting<std::string>(profile.settings, "connection", "uuid") == uuid) return std::move(profile);
  }
  return std::unexpected("the connection profile no longer exists");
}

// Secrets are requested only for the two sections that are present. Each secret value overwrites
// the same key in the plain settings. A failed GetSecrets call leaves that section without its
// secrets and is not an error.
std::expected<Settings, orvo_runtime::Failure> read_settings_with_secrets(orvo_dbus::Connection& bus,
                                                                const std::string& profile_path) {
  auto settings = get_settings(bus, profile_path);
  if (!settings) return std::unexpected(describe(settings.error()));
  for (const char* section : {"802-11-wireless-security", "802-1x"}) {
    if (!settings->contains(section)) continue;
    // Secrets the service does not hold (kept by the user's agent) are simply not there.
    auto secrets = bus.call<Settings>(Target{kService, profile_path}, kProfileInterface, "GetSecrets",
                                      orvo_dbus::kDefaultTimeout, std::string(section));
    if (!secrets) continue;
    const auto found = std::get<0>(*secrets).find(section);
    if (found == std::get<0>(*secrets).end()) continue;
    for (const auto& [key, value] : found->second) (*settings)[section][key] = value;
  }
  return std::move(*settings);
}

// Sends the whole map through Update, so the profile ends up with exactly these settings.
std::expected<void, orvo_runtime::Failure> write_settings(orvo_dbus::Connection& bus, const std::string& profile_path,
                                                const Settings& settings) {
  auto reply = bus.call<>(Target{kService, profile_path}, kProfileInterface, "Update", orvo_dbus::kDefaultTimeout,
                          settings);
  if (!reply) return std::unexpected(describe(reply.error()));
  return {};
}

// The same two-step read as devices: absent paths default to "/" and absent strings to empty.
std::expected<std::vector<Active>, orvo_runtime::Failure> active_connections(orvo_dbus::Connection& bus) {
  auto listed = bus.property(kManager, kManagerInterface, "ActiveConnections");
  if (!listed) return std::unexpected(describe(listed.error()));
  std::vector<Active> out;
  for (const auto& path : orvo_dbus::get<std::vector<sdbus::ObjectPath>>(*listed).value_or(std::vector<sdbus::ObjectPath>{})) {
    auto properties = bus.all_properties(Target{kService, path}, kActiveInterface);
    if (!properties) continue;
    Active active;
    active.path = path;
    active.connection = orvo_dbus::get<sdbus::ObjectPath>(*properties, "Connection").value_or(sdbus::ObjectPath("/"));
    active.uuid = orvo_dbus::get<std::string>(*properties, "Uuid").value_or("");
    active.id = orvo_dbus::get<std::string>(*properties, "Id").value_or("");
    active.type = orvo_dbus::get<std::string>(*properties, "Type").value_or("");
    active.specific_object =
        orvo_dbus::get<sdbus::ObjectPath>(*properties, "SpecificObject").value_or(sdbus::ObjectPath("/"));
    for (const auto& device :
         orvo_dbus::get<std::vector<sdbus::ObjectPath>>(*properties, "Devices").value_or(std::vector<sdbus::ObjectPath>{})) {
      active.devices.push_back(device);
    }
    out.push_back(std::move(active));
  }
  return out;
}

// Both the connection type and the access-point mode must match; a plain Wi-Fi client profile has
// the same type but a different mode.
bool is_hotspot_profile(const Settings& settings) {
  return setting<std::string>(settings, "connection", "type") == "802-11-wireless" &&
         setting<std::string>(settings, "802-11-wireless", "mode") == "ap";
}

// Only wireless entries that point to a profile are checked. Each check rereads that profile's
// settings, and one that cannot be read is not counted as a hotspot.
std::vector<Active> active_hotspots(orvo_dbus::Connection& bus, const std::vector<Active>& active) {
  std::vector<Active> out;
  for (const auto& connection : active) {
    if (connection.type != "802-11-wireless" || !is_object(connection.connection)) continue;
    auto settings = get_settings(bus, connection.connection);
    if (settings && is_hotspot_profile(*settings)) out.push_back(connection);
  }
  return out;
}

// Copies valid UTF-8 and replaces each broken sequence with one kReplacement. For bytes E2 28 A1:
// E2 expects two continuation bytes but 28 is not one, so a replacement is written, ( is copied,
// and the stray A1 gets a second replacement.
std::string lossy_utf8(const std::vector<std::uint8_t>& bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t lead = bytes[i];
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Leads 0xC0, 0xC1 and 0xF5 and above get length 0 and are always invalid.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, minimum = 0x10000;
    bool valid = length != 0 && i + length <= bytes.size();
    // Keeps the payload bits of the lead byte: 0xFF >> 3 = 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    std::uint32_t code = length == 0 ? 0 : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; valid && k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) valid = false;
      else code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates and
    // values past 0x10FFFF are also refused.
    valid = valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (!valid) {
      out += kReplacement;
      ++i;
      // Skip the continuation bytes that belonged to the broken sequence.
      while (i < bytes.size() && (bytes[i] & 0xC0) == 0x80) ++i;
      continue;
    }
    out.append(reinterpret_cast<const char*>(&bytes[i]), length);
    i += length;
  }
  return out;
}

// Copies the bytes as they are, with no encoding check, as the SSID byte array needs.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The temporary std::string is wiped once the variant has been built from it.
sdbus::Variant secret_variant(const orvo_secret::SecretString& secret) {
  std::string copy(secret.view());
  sdbus::Variant variant(copy);
  sodium_memzero(copy.data(), copy.size());
  return variant;
}

// Returns the new active connection's path, which wait_until_active and deactivate expect. Uses
// kActivationTimeout rather than the default timeout.
std::expected<std::string, orvo_runtime::Failure> activate_connection(orvo_dbus::Connection& bus, const std::string& profile,
                                                            const std::string& device,
                                                            const std::string& specific_object) {
  auto reply = bus.call<sdbus::ObjectPath>(kManager, kManagerInterface, "ActivateConnection", kActivationTimeout,
                                           sdbus::ObjectPath(profile), sdbus::ObjectPath(device),
                                           sdbus::ObjectPath(specific_object));
  if (!reply) return std::unexpected(describe(reply.error()));
  return std::string(std::get<0>(*reply));
}

// Discards the active path, for callers that do not wait for the link.
std::expected<void, orvo_runtime::Failure> activate(orvo_dbus::Connection& bus, const std::string& profile,
                                          const std::string& device, const std::string& specific_object) {
  auto active = activate_connection(bus, profile, device, specific_object);
  if (!active) return std::unexpected(std::move(active.error()));
  return {};
}

// Unlisted codes, including 0 when no reason could be read, give the generic message.
std::string device_failure_reason(std::uint32_t reason) {
  switch (reason) {
    case 7: return "the password was not accepted";
    case 8: return "the network refused the connection; check the password";
    case 9: return "the Wi-Fi security settings could not be used";
    case 11: return "the network did not answer in time";
    case 53: return "the network is no longer in range";
    default: return "the connection could not be established";
  }
}

// Polls State every 100 ms until the connection is activated, is deactivated or disappears, or the
// wait runs out. The deadline is checked after each read, so a zero wait still reads the state
// once.
std::expected<void, orvo_runtime::Failure> wait_until_active(orvo_dbus::Connection& bus, const std::string& active,
                                                   const std::string& device, std::chrono::milliseconds wait) {
  constexpr std::uint32_t kActivated = 2;
  constexpr std::uint32_t kDeactivated = 4;
  const auto until = std::chrono::steady_clock::now() + wait;
  const auto went_down = [&]() -> std::expected<void, orvo_runtime::Failure> {
    std::uint32_t reason = 0;
    if (is_object(device)) {
      if (auto value = bus.property(Target{kService, device}, kDeviceInterface, "StateReason")) {
        // The reason is the second member of the state and reason pair.
        if (auto pair = orvo_dbus::get<sdbus::Struct<std::uint32_t, std::uint32_t>>(*value)) reason = pair->get<1>();
      }
    }
    return std::unexpected(device_failure_reason(reason));
  };
  // The state now: none once the active connection has gone away (it went down).
  const auto state_now = [&]() -> std::optional<std::uint32_t> {
    auto state = bus.property(Target{kService, active}, kActiveInterface, "State");
    if (!state) return std::nullopt;
    // A State of an unexpected type reads as 0, which is neither activated nor deactivated, so
    // polling goes on.
    return orvo_dbus::get<std::uint32_t>(*state).value_or(0);
  };
  while (true) {
    const auto value = state_now();
    if (!value || *value == kDeactivated) return went_down();
    if (*value == kActivated) return {};
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Past the bound the connection is called off, so that it does not come up later unseen.
  if (deactivate(bus, active)) return std::unexpected(std::string(kNotUpInTime));
  // The service would not call it off: where it stands now is the answer.
  const auto value = state_now();
  if (!value || *value == kDeactivated) return went_down();
  if (*value == kActivated) return {};
  return std::unexpected(std::string(kStillComingUp));
}

// Takes an active connection path, not a profile path.
std::expected<void, orvo_runtime::Failure> deactivate(orvo_dbus::Connection& bus, const std::string& active) {
  auto reply = bus.call<>(kManager, kManagerInterface, "DeactivateConnection", kActivationTimeout,
                          sdbus::ObjectPath(active));
  if (!reply) return std::unexpected(describe(reply.error()));
  return {};
}

}  // namespace os_actions::network::nm
