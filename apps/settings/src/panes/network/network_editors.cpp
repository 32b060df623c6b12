// The network pane's editors and joins: the hotspot, the profile pickers, the IPv4 and policy
// editors, mobile broadband and the SIM, enterprise Wi-Fi with its CA chooser, the sign-in page,
// VPN Brellon, and connecting to or joining a network in view. Each acts on a press of its key.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_runtime/text.h"
#include "panes/document_controls.h"
#include "panes/network/network_keys.h"
#include "panes/network/network_pane.h"
#include "panes/tool_launch.h"

namespace settings::panes::network {

namespace {

using orvo_doc::ScalarValue;

std::string text_of(const orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key) {
  return lib::read_text(document, object, key).value_or("");
}

std::optional<net::Metered> metered_from_label(std::string_view label) {
  for (auto value : {net::Metered::Automatic, net::Metered::Metered, net::Metered::Unmetered}) {
    if (metered_label(value) == label) return value;
  }
  return std::nullopt;
}

std::optional<net::MacPolicy> mac_policy_from_label(std::string_view label) {
  for (auto value : {net::MacPolicy::Permanent, net::MacPolicy::Random, net::MacPolicy::Stable}) {
    if (mac_policy_label(value) == label) return value;
  }
  return std::nullopt;
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

// Both keys are taken before either is acted on, so a frame holding both presses consumes both. A
// configuration error goes to the Hotspot card and stops the QR toggle as well as the apply.
void NetworkPane::sync_hotspot(orvo_doc::Document& document) {
  const bool apply = take_press(document, object_, kHotspotApplyKey);
  const bool qr = take_press(document, object_, kHotspotQrKey);
  if (!apply && !qr) return;
  const std::string name = text_of(document, object_, kHotspotSsidKey);
  // An empty name field falls back to the default hotspot name. An absent band member falls back
  // to the default band, but a present empty one is kept.
  hotspot_ssid_ = name.empty() ? std::string(kDefaultHotspotName) : name;
  hotspot_band_ = lib::read_text(document, object_, kHotspotBandKey).value_or(std::string(kDefaultHotspotBand));
  auto configuration = hotspot_configuration(hotspot_ssid_, hotspot_band_);
  if (!configuration) {
    set_status(std::move(configuration.error()), StatusCard::Hotspot);
    return;
  }
  // The QR press flips whether the code is shown and rebuilds the page's structure. This happens
  // whether or not apply was pressed in the same frame.
  if (qr) {
    hotspot_qr_shown_ = !hotspot_qr_shown_;
    mark_structure_dirty();
  }
  // While a "hotspot" task is still running, an apply press is already taken and so is dropped,
  // not queued.
  if (!apply || task_running("hotspot")) return;
  // Shared so the worker's call stays copyable; the password is wiped with the last holder.
  auto shared = std::make_shared<const net::HotspotConfiguration>(std::move(*configuration));
  // The worker configures the hotspot and then lists its clients. A failed client listing still
  // counts as success, with an empty list, so only a configuration failure reaches the status.
  call_on_worker<Reading<std::vector<net::HotspotClient>>>(
      "hotspot",
      [services = services_, shared]() -> Reading<std::vector<net::HotspotClient>> {
        if (auto configured = services->configure_hotspot(*shared); !configured) {
          return std::unexpected(std::move(configured.error()));
        }
        return services->list_hotspot_clients().value_or(std::vector<net::HotspotClient>{});
      },
      [](NetworkPane& pane, orvo_doc::Document& document, Reading<std::vector<net::HotspotClient>> clients) {
        // On success the radio state and client list are stored. The document's hotspot switch is
        // written true only if it differs, so the page follows the worker's result.
        if (!clients) {
          pane.set_status(pane.failure_text("Hotspot failed", clients.error()), StatusCard::Hotspot);
          return;
        }
        pane.radio_.hotspot = true;
        pane.hotspot_clients_ = std::move(*clients);
        (void)lib::put_if_changed(document, pane.object_, kHotspotKey, ScalarValue::boolean(true));
        pane.set_status("Hotspot is active.", StatusCard::Hotspot);
      });
}

// Each picker's shown label is matched to the first saved profile whose profile_label equals it.
// An unknown label, or a profile already selected, changes nothing and causes no rebuild.
void NetworkPane::sync_profile_pickers(orvo_doc::Document& document) {
  const std::pair<std::string_view, std::optional<std::string>*> pickers[] = {
      {kAdvancedProfileKey, &selected_advanced_profile_},
      {kIpv4ProfileKey, &selected_ipv4_profile_},
  };
  for (const auto& [key, selected] : pickers) {
    const auto label = lib::read_text(document, object_, key);
    if (!label) continue;
    const auto found = std::find_if(saved_profiles_.begin(), saved_profiles_.end(),
                                    [&](const auto& profile) { return profile_label(profile) == *label; });
    if (found == saved_profiles_.end() || *selected == found->uuid) continue;
    *selected = found->uuid;
    mark_structure_dirty();
  }
}

// Only Ethernet profiles are scanned, each with its own apply key. A profile whose settings were
// not read, or whose method was not readable, is refused with a Wired status, and the loop goes on
// to the next profile.
void NetworkPane::sync_ipv4(orvo_doc::Document& document) {
  for (const auto& profile : profiles_of_kind(saved_profiles_, kEthernetKind)) {
    if (!take_press(document, object_, ipv4_key(profile.uuid, "apply"))) continue;
    const auto read = profile_settings_.find(profile.uuid);
    if (read == profile_settings_.end() || !read->second.method_readable) {
      set_status("IP settings were not applied because the profile could not be read safely.", StatusCard::Wired);
      continue;
    }
    net::Ipv4Settings settings;
    // A missing "automatic" member reads as false, so the addresses, gateway and DNS fields are
    // sent as typed.
    settings.automatic = lib::read_bool(document, object_, ipv4_key(profile.uuid, "automatic")).value_or(false);
    settings.addresses = typed_list(text_of(document, object_, ipv4_key(profile.uuid, "address")));
    settings.gateway = typed_optional(text_of(document, object_, ipv4_key(profile.uuid, "gateway")));
    settings.dns = typed_list(text_of(document, object_, ipv4_key(profile.uuid, "dns")));
    // The task name carries the profile's uuid. The status names the profile by the name captured
    // at press time.
    call_on_worker<Done>(
        "ipv4." + profile.uuid,
        [services = services_, uuid = profile.uuid, settings] { return services->configure_ipv4(uuid, settings); },
        [name = profile.name](NetworkPane& pane, orvo_doc::Document&, Done done) {
          pane.set_status(done ? fmt::format("Applied IP settings to {}.", name)
                               : pane.failure_text("IP settings were not applied", done.error()),
                          StatusCard::Wired);
        });
  }
}

void NetworkPane::sync_mobile_profile(orvo_doc::Document& document) {
  if (!take_press(document, object_, kMobileCreateKey)) return;
  std::string name = text_of(document, object_, kMobileProfileKey);
  if (auto refused = orvo_runtime::text::written_name_refusal("the profile name", name)) {
    set_status(std::move(*refused), StatusCard::Mobile, StatusSource::Elsewhere);
    return;
  }
  start_mobile_profile(std::move(name), text_of(document, object_, kMobileApnKey));
}

void NetworkPane::sync_editor_toggles(orvo_doc::Document& document) {
  if (take_press(document, object_, kAdvancedKey)) {
    advanced_open_ = !advanced_open_;
    if (advanced_open_) {
      for (const auto& profile : profiles_of_kind(saved_profiles_, kWirelessKind)) {
        (void)lib::ensure_text_object(document, object_, proxy_key(profile.uuid));
      }
    }
    mark_structure_dirty();
  }
  if (take_press(document, object_, kEnterpriseEditorKey)) {
    enterprise_editor_open_ = !enterprise_editor_open_;
    mark_structure_dirty();
  }
}

void NetworkPane::sync_policy(orvo_doc::Document& document) {
  // The loop runs over a copy of the saved profiles, so it does not depend on saved_profiles_
  // staying unchanged while statuses are set and work is queued.
  const std::vector<net::SavedNetworkProfile> profiles = saved_profiles_;
  for (const auto& profile : profiles) {
    if (!take_press(document, object_, policy_key(profile.uuid))) continue;
    const auto read = profile_settings_.find(profile.uuid);
    if (read == profile_settings_.end()) {
      set_status("Policy was not applied because NetworkManager's current values could not be read.",
                 StatusCard::Profiles);
      continue;
    }
    const net::ConnectionProfileSettings& current = read->second;
    // A label that matches no known value yields nullopt, which leaves that field out of the
    // patch.
    const auto metered = metered_from_label(text_of(document, object_, metered_key(profile.uuid)));
    const auto mac = mac_policy_from_label(text_of(document, object_, mac_key(profile.uuid)));
    const std::optional<std::string> proxy = typed_optional(text_of(document, object_, proxy_key(profile.uuid)));
    // Only what changes something is sent: an unknown current value is never overwritten.
    net::ConnectionPolicyPatch patch;
    // For example, if the current value is Automatic and the shown label maps to Metered, the
    // field is sent. If the current value is unknown, it is never sent, whatever the label.
    if (current.metered && metered && *metered != *current.metered) patch.metered = metered;
    if (current.mac_policy && mac && *mac != *current.mac_policy) patch.mac_policy = mac;
    // The proxy is compared as an optional, so a change in presence counts as a change. A patch
    // with no field set is still sent to the worker.
    if (current.proxy && *current.proxy != proxy) patch.proxy = proxy;
    call_on_worker<Done>(
        "policy." + profile.uuid,
        [services = services_, uuid = profile.uuid, patch] {
          return services->configure_connection_policy_patch(uuid, patch);
        },
        [name = profile.name](NetworkPane& pane, orvo_doc::Document&, Done done) {
          pane.set_status(done ? fmt::format("Applied advanced policy to {}.", name)
                               : pane.failure_text("Policy was not applied", done.error()),
                          StatusCard::Profiles);
        });
  }
}

void NetworkPane::sync_sim_unlock(orvo_doc::Document& document) {
  if (!take_press(document, object_, kMobileUnlockKey)) return;
  const auto chosen = lib::read_text(document, object_, kMobileSimKey);
  const os_actions::modem::MobileSim* sim = nullptr;
  // The chosen text is matched first against each SIM's label, and only then against its
  // identifier.
  if (chosen) {
    const auto by = [&](std::string os_actions::modem::MobileSim::*field) -> const os_actions::modem::MobileSim* {
      const auto found = std::find_if(mobile_sims_.begin(), mobile_sims_.end(),
                                      [&](const auto& each) { return each.*field == *chosen; });
      return found == mobile_sims_.end() ? nullptr : &*found;
    };
    sim = by(&os_actions::modem::MobileSim::label);
    if (!sim) sim = by(&os_actions::modem::MobileSim::identifier);
  }
  // When nothing was chosen or nothing matched, the first SIM is used. With no SIMs at all, the
  // unlock starts with no path.
  if (!sim && !mobile_sims_.empty()) sim = &mobile_sims_.front();
  start_sim_unlock(sim ? std::optional<std::string>(sim->path) : std::nullopt);
}

void NetworkPane::sync_enterprise(orvo_doc::Document& document) {
  // The profile, SSID, identity and CA fields are taken as typed, empty included. Anonymous
  // identity, client certificate and private key go through typed_optional.
  if (take_press(document, object_, kEnterpriseConnectKey)) {
    net::EnterpriseWifiConfiguration configuration;
    configuration.profile = text_of(document, object_, "network.enterprise.profile");
    configuration.ssid = text_of(document, object_, "network.enterprise.ssid");
    configuration.identity = text_of(document, object_, "network.enterprise.identity");
    configuration.ca_certificate = text_of(document, object_, kEnterpriseCaKey);
    configuration.anonymous_identity = typed_optional(text_of(document, object_, "network.enterprise.anonymous"));
    const std::string method = text_of(document, object_, kEnterpriseMethodKey);
    // "TTLS" selects TTLS and "TLS" selects TLS. Any other text, including an empty or absent
    // method, selects PEAP.
    configuration.method = method == "TTLS" ? net::EapMethod::Ttls : method == "TLS" ? net::EapMethod::Tls : net::EapMethod::Peap;
    // Phase 2 is set only when the member exists, lowercased first.
    if (auto phase2 = lib::read_text(document, object_, kEnterprisePhase2Key)) configuration.phase2 = ascii_lower(*phase2);
    configuration.client_certificate = typed_optional(text_of(document, object_, "network.enterprise.client_cert"));
    configuration.private_key = typed_optional(text_of(document, object_, "network.enterprise.private_key"));
    start_enterprise_wifi(std::move(configuration));
  }
  // The CA chooser press is handled on its own, so it can act in the same frame as a connect.
  if (take_press(document, object_, kEnterpriseCaChooseKey)) start_ca_chooser();
}

void NetworkPane::sync_captive_portal(orvo_doc::Document& document) {
  // The press is taken first, so a press that arrives while a "portal" task is running is dropped.
  if (!take_press(document, object_, kCaptivePortalKey) || task_running("portal")) return;
  call_on_worker<Done>(
      "portal",
      [services = services_]() -> Done {
        // A failure to find the portal URI is returned as the task's error. Only failures reach
        // the Internet card; a successful open sets no status.
        auto uri = services->captive_portal_uri();
        if (!uri) return std::unexpected(std::move(uri.error()));
        return services->open_uri(*uri);
      },
      [](NetworkPane& pane, orvo_doc::Document&, Done done) {
        if (!done) {
          pane.set_status(failure_sentence("Could not open network sign-in", done.error()), StatusCard::Internet);
        }
      });
}

void NetworkPane::sync_vpn_tool(orvo_doc::Document& document) {
  // Launches are collected first, from presses for VPNs still present, and a gone VPN reports that
  // it is no longer available. The general open button adds a launch with no profile, and each
  // launch starts its own worker call under the same task name.
  std::vector<std::optional<std::string>> launches;
  for (const auto& vpn : vpn_connections_) {
    if (!take_press(document, object_, vpn_tool_key(vpn.name))) continue;
    if (vpn.gone) {
      set_status(no_longer_available(vpn.name), StatusCard::Vpn);
    } else {
      launches.emplace_back(vpn.name);
    }
  }
  if (take_press(document, object_, kVpnToolOpenKey)) launches.emplace_back(std::nullopt);
  for (auto& profile : launches) {
    call_on_worker<Done>(
        "vpn-studio", [services = services_, profile] { return services->open_vpn_studio(profile); },
        [](NetworkPane& pane, orvo_doc::Document&, Done done) {
          // Said in the VPN card, beside the buttons: opened, or why not ("… is not installed on
          // this device.").
          const std::string tool = tool_name(os_actions::tool_intent::Tool::VpnStudio);
          // A failure is logged and its error text shown as it is, marked as coming from
          // elsewhere.
          if (!done) orvo_log::warn("could not open VPN Studio", {{"error", done.error().text}});
          pane.set_status(done ? fmt::format("Opened {}.", tool) : done.error().text, StatusCard::Vpn,
                          StatusSource::Elsewhere);
        });
  }
}

void NetworkPane::sync_expanded(orvo_doc::Document& document) {
  const std::string text = text_of(document, object_, kExpandedKey);
  // An empty field means no network is expanded. set_expanded_network is called only when this
  // differs from the current one.
  std::optional<std::string> wanted = text.empty() ? std::nullopt : std::optional<std::string>(text);
  if (wanted != expanded_network_) set_expanded_network(document, std::move(wanted));
}

void NetworkPane::sync_connect_and_join(orvo_doc::Document& document) {
  // The loop runs over a copy of the networks in view, so it does not depend on wifi_networks_
  // staying unchanged while connections start.
  const std::vector<net::WifiNetwork> networks = wifi_networks_;
  for (const auto& network : networks) {
    if (network_gone(network.ssid)) {
      // Its buttons rest; a press that came in the same frame joins nothing.
      const bool connect = take_press(document, object_, connect_key(network.ssid));
      if (take_press(document, object_, join_key(network.ssid)) || connect) set_status(no_longer_available(network.ssid));
      continue;
    }
    const bool expanded = expanded_network_ == network.ssid;
    if (take_press(document, object_, connect_key(network.ssid))) {
      // On a secured row that is already expanded, connect acts as a toggle and collapses it
      // without connecting.
      if (network.secured && expanded) {
        set_expanded_network(document, std::nullopt);
      } else if (network.secured && !sharing_available_) {
        // Nothing sealed on the person's devices can be looked up: ask at once.
        set_expanded_network(document, network.ssid);
        set_status(fmt::format("Enter the password for {}.", network.ssid));
      } else if (network.secured) {
        // A password stored or sealed on the person's devices is tried before asking.
        connect_wifi(network.ssid, network.security, std::nullopt, true);
      } else {
        // An open network connects with no passphrase and no lookup, and its row is collapsed.
        connect_wifi(network.ssid, network.security, std::nullopt, false);
        set_expanded_network(document, std::nullopt);
      }
    }
    if (take_press(document, object_, join_key(network.ssid))) {
      // The typed password is taken out of its buffer. An empty one is sent as no passphrase, and
      // the join never looks up a stored password.
      std::optional<orvo_secret::SecretString> passphrase;
      if (auto buffer = wifi_password(network.ssid)) {
        orvo_secret::SecretString typed = buffer->take();
        if (!typed.empty()) passphrase.emplace(std::move(typed));
      }
      connect_wifi(network.ssid, network.security, std::move(passphrase), false);
      set_expanded_network(document, std::nullopt);
    }
  }
}

}  // namespace settings::panes::network
