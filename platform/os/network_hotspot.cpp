// The Wi-Fi hotspot: its configuration, its saved profile and its clients.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "network_manager.h"
#include "orvo_runtime/capped_read.h"
#include "orvo_runtime/system_paths.h"
#include "os_actions/network.h"

namespace os_actions::network {
namespace {

using nm::Settings;

// Empty text counts as hex here. validate only calls this once the length is exactly 64, so the
// empty case never passes a password.
bool is_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// Accepts only bytes 0x20 to 0x7E. The lambda takes unsigned char, so a UTF-8 byte such as 0xC3
// becomes 195 and fails instead of turning negative.
bool printable_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}

void append_escaped(orvo_secret::SecretString& out, std::string_view text) {
  for (char c : text) {
    if (c == '\\' || c == ';' || c == ',' || c == ':' || c == '"') out.append('\\');
    out.append(c);
  }
}

}  // namespace

// The SSID limit counts bytes, not characters. The password must be either a passphrase (8 to 63
// printable ASCII) or a raw key (exactly 64 hex digits). So a 64-character string with a non-hex
// letter fails both tests. Only bands 0, 1 and 2 pass.
Result HotspotConfiguration::validate() const {
  if (ssid.empty() || ssid.size() > 32) return std::unexpected("The hotspot name must be 1 to 32 bytes long.");
  const std::string_view text = password.view();
  const bool passphrase = text.size() >= 8 && text.size() <= 63 && printable_ascii(text);
  const bool raw_key = text.size() == 64 && is_hex(text);
  if (!passphrase && !raw_key) {
    return std::unexpected(
        "The hotspot password must be 8 to 63 printable ASCII characters or 64 hexadecimal digits.");
  }
  if (band > 2) return std::unexpected("The hotspot band must be automatic, 2.4 GHz or 5 GHz.");
  return {};
}

// The security type is always WPA. For SSID Cafe and password a:b12345 the result is
// WIFI:T:WPA;S:Cafe;P:a\:b12345;; and it stays a SecretString because it embeds the password.
orvo_secret::SecretString HotspotConfiguration::qr_payload() const {
  orvo_secret::SecretString out("WIFI:T:WPA;S:");
  append_escaped(out, ssid);
  out.append(";P:");
  append_escaped(out, password.view());
  out.append(";;");
  return out;
}

namespace {

// A failure to list profiles collapses into nullopt, the same answer as no saved hotspot. If
// several profiles qualify, the first listed wins.
std::optional<nm::Profile> saved_hotspot(orvo_dbus::Connection& bus) {
  auto all = nm::profiles(bus);
  if (!all) return std::nullopt;
  for (auto& profile : *all) {
    if (nm::is_hotspot_profile(profile.settings)) return std::move(profile);
  }
  return std::nullopt;
}

// Writes only the keys named here, so other keys already in an existing profile's map are kept
// when it is updated.
void describe_hotspot(Settings& settings, const HotspotConfiguration& configuration) {
  settings["connection"]["id"] = sdbus::Variant(std::string("Hotspot"));
  settings["connection"]["type"] = sdbus::Variant(std::string("802-11-wireless"));
  settings["connection"]["autoconnect"] = sdbus::Variant(false);
  auto& wireless = settings["802-11-wireless"];
  wireless["ssid"] = sdbus::Variant(nm::bytes_of(configuration.ssid));
  wireless["mode"] = sdbus::Variant(std::string("ap"));
  // Band 1 maps to bg and band 2 to a. Any other value, which after validate means 0, removes the
  // key so no band is fixed.
  if (configuration.band == 1) wireless["band"] = sdbus::Variant(std::string("bg"));
  else if (configuration.band == 2) wireless["band"] = sdbus::Variant(std::string("a"));
  else wireless.erase("band");
  settings["802-11-wireless-security"]["key-mgmt"] = sdbus::Variant(std::string("wpa-psk"));
  // The PSK goes through secret_variant, which wipes its temporary plain copy.
  settings["802-11-wireless-security"]["psk"] = nm::secret_variant(configuration.password);
  settings["ipv4"]["method"] = sdbus::Variant(std::string("shared"));
  settings["ipv6"]["method"] = sdbus::Variant(std::string("ignore"));
}

}  // namespace

Result configure_hotspot(const HotspotConfiguration& configuration) {
  // Validation runs before the bus is opened, so bad input never touches the network service.
  if (auto valid = configuration.validate(); !valid) return valid;
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto all = nm::devices(*bus);
  if (!all) return std::unexpected(all.error());
  const auto wifi = nm::first_of_type(*all, nm::kDeviceWifi);
  // A Wi-Fi device is required before any profile is written, so a machine without one gets no
  // hotspot profile.
  if (!wifi) return std::unexpected("this computer has no Wi-Fi device");

  std::string profile_path;
  if (auto saved = saved_hotspot(*bus)) {
    // Read with secrets so that the map sent back through Update still carries them.
    auto settings = nm::read_settings_with_secrets(*bus, saved->path);
    if (!settings) return std::unexpected(settings.error());
    describe_hotspot(*settings, configuration);
    if (auto written = nm::write_settings(*bus, saved->path, *settings); !written) return written;
    profile_path = saved->path;
  } else {
    Settings settings;
    describe_hotspot(settings, configuration);
    auto added = bus->call<sdbus::ObjectPath>(nm::kSettings, nm::kSettingsInterface, "AddConnection",
                                              orvo_dbus::kDefaultTimeout, settings);
    if (!added) return std::unexpected(nm::describe(added.error()));
    profile_path = std::get<0>(*added);
  }
  // Returns once the service accepts the activation; it does not wait for the hotspot to come up.
  return nm::activate(*bus, profile_path, wifi->path);
}

// Disabling stops every running hotspot and returns at the first failure. Enabling does nothing
// when any hotspot already runs, so repeated calls are harmless.
Result set_hotspot(bool enabled) {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto active = nm::active_connections(*bus);
  if (!active) return std::unexpected(active.error());
  const auto running = nm::active_hotspots(*bus, *active);
  if (!enabled) {
    for (const auto& hotspot : running) {
      if (auto stopped = nm::deactivate(*bus, hotspot.path); !stopped) return stopped;
    }
    return {};
  }
  if (!running.empty()) return {};
  const auto saved = saved_hotspot(*bus);
  // Enabling needs a profile created earlier by configure_hotspot; this never creates one.
  if (!saved) return std::unexpected("the hotspot has not been set up yet");
  auto all = nm::devices(*bus);
  if (!all) return std::unexpected(all.error());
  const auto wifi = nm::first_of_type(*all, nm::kDeviceWifi);
  if (!wifi) return std::unexpected("this computer has no Wi-Fi device");
  return nm::activate(*bus, saved->path, wifi->path);
}

std::expected<std::vector<HotspotClient>, orvo_runtime::Failure> list_hotspot_clients() {
  auto bus = nm::open();
  if (!bus) return std::unexpected(bus.error());
  auto active = nm::active_connections(*bus);
  if (!active) return std::unexpected(active.error());
  std::vector<HotspotClient> out;
  for (const auto& hotspot : nm::active_hotspots(*bus, *active)) {
    for (const auto& device : hotspot.devices) {
      auto name = bus->property(nm::Target{nm::kService, device}, nm::kDeviceInterface, "Interface");
      if (!name) continue;
      const std::string interface = orvo_dbus::get<std::string>(*name).value_or("");
      // A name containing / would put the leases file name in another directory, so such devices
      // are skipped.
      if (interface.empty() || interface.find('/') != std::string::npos) continue;
      // The shared-connection DHCP server's leases: "<expiry> <mac> <ip> <host name or *> <client id>".
      // A line per client: a megabyte is far more than a hotspot serves.
      constexpr std::size_t kMaxLeasesBytes = 1024 * 1024;
      const auto leases = orvo_runtime::read_foreign(
          system_paths::system_path("/var/lib/NetworkManager/dnsmasq-" + interface + ".leases"), kMaxLeasesBytes,
          "hotspot leases");
      // A missing or unreadable leases file gives an empty stream, so that device simply lists no
      // clients.
      std::istringstream lines(leases.value_or(std::string()));
      std::string line;
      while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string expiry, mac, address, host;
        if (!(fields >> expiry >> mac >> address)) continue;
        fields >> host;
        // A missing host field or * falls back to the MAC address. The second member is always
        // left empty here.
        out.push_back(HotspotClient{host.empty() || host == "*" ? mac : host, std::nullopt});
      }
    }
  }
  return out;
}

}  // namespace os_actions::network
