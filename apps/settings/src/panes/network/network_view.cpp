// The network page: ten cards built from the pane's state. Every control writes a document key of
// the pane (or is the Wi-Fi switch, which also carries the section's "wifi" action); the pass does
// what they ask. Secret fields edit the pane's wiping buffers and never a document key.
#include <algorithm>

#include <fmt/format.h>

#include "catalogues/section_bindings.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/qr_widget.h"
#include "orvo_ui/widgets/signal_strength.h"
#include "orvo_ui/widgets/text_input.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/control_binding.h"
#include "panes/network/network_keys.h"
#include "panes/network/network_pane.h"
#include "panes/service_presence.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::network {

namespace {

using widget_support::caption_text;
using widget_support::section_stack;
using widget_support::setting_row;
using widget_support::setting_row_fixed;
using widget_support::value_row;
using widget_support::WidgetBox;

constexpr std::string_view kProxyPlaceholder = "https://proxy.example.com/proxy.pac";
constexpr std::string_view kSharingUnavailable =
    "Sharing Wi-Fi networks with your devices is not available on this device.";

// Wrapped text at the row text size. The Wi-Fi, saved-profile and VPN rows use it for their name
// labels, so a long name wraps instead of pushing the row's buttons out.
WidgetBox row_text(std::string text) {
  return std::make_unique<orvo_ui::Text>(
      orvo_ui::Text(std::move(text)).with_size(widget_support::kRowTextSize).with_wrap(true));
}

// The widgets in a row, each at its own width.
WidgetBox row_of(std::vector<WidgetBox> widgets) {
  // Each widget keeps its own width, and they sit in the order given, separated by the fixed row
  // gap.
  auto row = std::make_unique<orvo_ui::Row>(orvo_ui::Row().with_gap(widget_support::kFixedRowGap));
  for (auto& widget : widgets) row->push(std::move(widget));
  return row;
}

// A button, then the answer of the card it ends (empty: none) on its line, where it moves nothing
// below.
WidgetBox button_row(orvo_ui::Button button, std::string_view answer = {}) {
  std::vector<WidgetBox> parts;
  parts.push_back(std::make_unique<orvo_ui::Button>(std::move(button)));
  // An empty answer adds no text beside the button. Otherwise the answer sits on the button's
  // line, so showing or clearing it does not shift the rows below.
  return widget_support::answered_controls(std::move(parts), answer, widget_support::kFixedRowGap);
}

// Moves a finished widget value onto the heap. A builder chain such as
// press_button(...).enabled(...) can then go straight into a row list.
template <typename W>
WidgetBox boxed(W widget) {
  return std::make_unique<W>(std::move(widget));
}

// Stacks the rows under the title. Cards built this way have no header control, so any answer must
// be among the rows.
WidgetBox card(std::string_view title, std::vector<WidgetBox> rows) {
  return widget_support::titled_card(title, section_stack(std::move(rows)));
}

// The accessory (a switch or a button) sits in the card's header. A non-empty answer shows beside
// the accessory instead of among the rows.
WidgetBox card_with(std::string_view title, WidgetBox accessory, std::vector<WidgetBox> rows,
                    std::string_view answer = {}) {
  return widget_support::titled_card_with_answered_accessory(title, std::move(accessory), answer,
                                                             section_stack(std::move(rows)));
}

// The network's signal bars and lock, drawn by the toolkit (no icon font needed).
WidgetBox signal_icon(const net::WifiNetwork& network) {
  // Clamps the reading before the narrowing cast, so a network reporting more bars than kMaxBars
  // draws full bars instead of wrapping around in the 8-bit value.
  const auto bars = static_cast<std::uint8_t>(std::min<unsigned>(network.signal_bars, orvo_ui::SignalStrength::kMaxBars));
  return std::make_unique<orvo_ui::SignalStrength>(bars, network.secured);
}

// Returns the profile whose uuid matches the selection, or the first profile when nothing is
// selected or the selected uuid is not in the list. It returns null only for an empty list. The
// pointer refers into the caller's vector and is valid only while that vector lives.
const net::SavedNetworkProfile* target_profile(const std::vector<net::SavedNetworkProfile>& profiles,
                                               const std::optional<std::string>& selected) {
  if (profiles.empty()) return nullptr;
  for (const auto& profile : profiles) {
    if (selected && profile.uuid == *selected) return &profile;
  }
  return &profiles.front();
}

std::string join_texts(const std::vector<std::string>& texts) {
  std::string joined;
  // The separator goes in front of every text after the first, so {"a", "b", "c"} gives "a, b, c"
  // and an empty list gives "".
  for (const auto& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

std::string connecting_to(std::string_view name) { return fmt::format("Connecting to {}…", name); }

// The link of a wired device, as the "Ethernet" row says it.
std::string wired_status(const net::WiredState& wired) {
  // The order of the checks matters: a disabled device reads "Not connected" even while it is
  // connecting. An enabled device that is not connecting, with connection "Home", reads "Connected
  // · Home". Without a connection name it reads just "Connected".
  if (!wired.enabled) return "Not connected";
  if (wired.connecting) return wired.connection ? connecting_to(*wired.connection) : "Connecting…";
  return wired.connection ? "Connected · " + *wired.connection : "Connected";
}

}  // namespace

std::string NetworkPane::wifi_status() const {
  // A connected network anywhere in the list wins over a connecting one. That is why the list is
  // scanned twice rather than once.
  if (!wifi_enabled_) return "Wi-Fi is off";
  // The machine's own state: a network is connected only once its link is up.
  for (const auto& network : wifi_networks_) {
    if (network.in_use == 1) return "Connected to " + network.ssid;
  }
  for (const auto& network : wifi_networks_) {
    if (network.connecting) return connecting_to(network.ssid);
  }
  return "Not connected";
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::content() {
  std::vector<WidgetBox> cards;
  // Until the first read completes, the page shows a single placeholder card and no controls. This
  // keeps controls from showing defaults as if they were the machine's state.
  if (!loaded_) {
    cards.push_back(card("Network", [] {
      std::vector<WidgetBox> rows;
      rows.push_back(caption_text("Reading the network state…"));
      return rows;
    }()));
    return widget_support::page_stack(std::move(cards));
  }
  // While the service is missing the page says so first; Refresh stays live to bring it back, and
  // the VPN tool, a program of its own, still opens.
  controls_.set_live(!presence_.missing(), {std::string(kRefreshKey), std::string(kVpnToolOpenKey)});
  if (presence_.missing()) cards.push_back(service_missing_card(presence_));
  cards.push_back(internet_card());
  cards.push_back(wifi_card());
  cards.push_back(enterprise_card());
  // Nothing is known of the wired link or the saved networks without the service: no card claims
  // the cable unplugged or the list empty.
  if (!presence_.missing()) {
    cards.push_back(wired_card());
    cards.push_back(profiles_card());
  }
  cards.push_back(diagnostics_card());
  cards.push_back(vpn_card());
  cards.push_back(airplane_card());
  cards.push_back(hotspot_card());
  // The mobile card appears only when a modem is reported present. All the other cards except
  // wired and profiles are always shown once loaded.
  if (radio_.mobile_present) cards.push_back(mobile_card());
  return widget_support::page_stack(std::move(cards));
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::secret_field(const std::shared_ptr<orvo_secret::SecretBuffer>& buffer,
                                                           std::string_view id, std::string_view placeholder,
                                                           bool rested) {
  // A null buffer is replaced by a fresh empty one so the field still draws. The field is disabled
  // when its form is rested or when the pane's controls are not live.
  return boxed(orvo_ui::TextInput::from_secret(buffer ? buffer : orvo_secret::SecretBuffer::make())
                   .with_id(id)
                   .with_placeholder(placeholder)
                   .disabled(rested || !controls_.live()));
}

std::string_view NetworkPane::status_answer(StatusCard card) const {
  // A failure that only repeats the page's missing-service caption is not said twice.
  if (!status_message_ || status_card_ != card || *status_message_ == presence_.sentence()) return {};
  // A sentence its control's row already shows is not said again.
  if (status_place_ == StatusPlace::Row) return {};
  return *status_message_;
}

void NetworkPane::push_status(std::vector<std::unique_ptr<orvo_ui::Widget>>& rows, StatusCard card) const {
  // Adds the card's answer as a caption row only when status_answer has something to say.
  if (const std::string_view answer = status_answer(card); !answer.empty()) rows.push_back(caption_text(answer));
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::internet_card() {
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Connectivity", connectivity_label(connectivity_)));
  // In the portal state the answer goes beside the sign-in button. Otherwise it goes in a caption
  // row, because the card has no button to sit beside.
  const bool portal = connectivity_ == net::Connectivity::Portal;
  rows.push_back(caption_text(portal ? "This network requires browser sign-in. NetworkManager will keep it below a fully "
                                       "connected route until sign-in succeeds."
                                     : "Connectivity comes from NetworkManager's captive-portal check, not merely from "
                                       "having an IP address."));
  if (portal) {
    rows.push_back(button_row(controls_.press_button(std::string(kCaptivePortalKey), "Open sign-in page", kCaptivePortalKey),
                              status_answer(StatusCard::Internet)));
  } else {
    push_status(rows, StatusCard::Internet);
  }
  return card("Internet access", std::move(rows));
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::wifi_card() {
  const bool adapter = !no_wifi_adapter();
  // bind_or_warn ties the switch to the section's "wifi" action, and the message is what gets
  // reported if the catalogue lacks that binding. Without an adapter the switch stays visible but
  // disabled.
  auto toggle = bind_or_warn(controls_.toggle(kWifiEnabledKey).with_id("network.wifi"),
                             catalogues::network_toggle_binding("wifi"), "the network section must publish \"wifi\"");
  if (!adapter) toggle = std::move(toggle).enabled(false);
  std::vector<WidgetBox> rows;
  // Without the service there is no state to show; the page's caption says why.
  if (!presence_.missing() && adapter) rows.push_back(value_row("Status", wifi_status()));
  if (!adapter) {
    rows.push_back(boxed(orvo_ui::Text(std::string(kNoWifiAdapter))
                             .with_size(widget_support::kRowTextSize)
                             .with_wrap(true)
                             .with_id(kNoWifiAdapterId)));
  }
  // Networks are listed only while Wi-Fi is on. With Wi-Fi off the card holds just the status,
  // Refresh and the caption.
  if (wifi_enabled_) {
    for (const auto& network : wifi_networks_) {
      const bool expanded = expanded_network_ == network.ssid;
      // joins_in_flight_ is matched by SSID. A network name found there counts as joining no
      // matter what the scan reports.
      const bool joining = std::find(joins_in_flight_.begin(), joins_in_flight_.end(), network.ssid) !=
                           joins_in_flight_.end();
      // A network out of range keeps its row, saying so, with its buttons rested.
      const bool gone = network_gone(network.ssid);
      const std::string connect = connect_key(network.ssid);
      std::vector<WidgetBox> parts;
      parts.push_back(signal_icon(network));
      parts.push_back(row_text(gone ? no_longer_available(network.ssid) : network.ssid));
      // A join of ours says so on its network's line: the networks below stay where they were.
      parts.push_back(widget_support::answer_slot(joining ? connecting_to(network.ssid) : std::string()));
      // A join of ours in flight is said until its own outcome, whatever the machine reads meanwhile.
      const char* label = joining || network.connecting ? "Connecting…"
                          : network.in_use == 1         ? "Connected"
                          : expanded                    ? "Cancel"
                                                        : "Connect";
      // The row button both opens and closes the password form. Its key and id are the same
      // per-SSID connect key, which lets the Join button hand focus back to it.
      auto button = controls_.press_button(connect, label, connect);
      // Our join rests its network's button until the join's own outcome.
      if (gone || joining) button = std::move(button).enabled(false);
      parts.push_back(boxed(std::move(button)));
      rows.push_back(row_of(std::move(parts)));
      // Only the network whose SSID equals expanded_network_ gets a password row under it.
      if (!expanded) continue;
      const std::string join = join_key(network.ssid);
      std::vector<WidgetBox> password;
      password.push_back(
          secret_field(wifi_password(network.ssid), "settings.network.password." + network.ssid, "Password", gone));
      // The flexible spacer pushes Join to the far end of the row, with the password field on the
      // left.
      password.push_back(boxed(orvo_ui::Spacer::flexible()));
      // Join closes its form: the focus stays with this network's button, not the next network's.
      auto join_button = controls_.press_button(join, "Join", join).hands_focus_to(connect);
      if (gone) join_button = std::move(join_button).enabled(false);
      password.push_back(boxed(std::move(join_button)));
      rows.push_back(row_of(std::move(password)));
    }
  }
  // Refresh is present whether Wi-Fi is on or off. It is one of the two controls kept live while
  // the service is missing.
  rows.push_back(button_row(controls_.press_button(std::string(kRefreshKey), "Refresh", kRefreshKey),
                            status_answer(StatusCard::Wifi)));
  rows.push_back(caption_text(std::string(kWifiCaption)));
  return card_with("Wi-Fi", boxed(std::move(toggle)), std::move(rows));
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::enterprise_card() {
  std::vector<WidgetBox> rows;
  rows.push_back(caption_text(
      "Use an enterprise network for PEAP, TTLS, or EAP-TLS sign-in. Server certificate validation is mandatory."));
  // The method, inner authentication, text fields and password appear only while the editor is
  // open. The open/close button below is always shown and carries the card's answer.
  if (enterprise_editor_open_) {
    rows.push_back(setting_row_fixed(
        "Method", boxed(controls_.dropdown(kEnterpriseMethodKey, {"PEAP", "TTLS", "TLS"}).with_placeholder("PEAP"))));
    rows.push_back(setting_row_fixed(
        "Inner authentication",
        boxed(controls_.dropdown(kEnterprisePhase2Key, {"MSCHAPv2", "PAP", "CHAP"}).with_placeholder("MSCHAPv2"))));
    // The fields are listed in display order. Each one is bound to its document key; only the
    // password below is kept out of the document.
    static constexpr std::pair<std::string_view, std::string_view> kFields[] = {
        {"network.enterprise.profile", "Profile name"},
        {"network.enterprise.client_cert", "Client certificate path (TLS)"},
        {"network.enterprise.private_key", "Private key path (TLS)"},
        {"network.enterprise.ssid", "Network name (SSID)"},
        {"network.enterprise.identity", "Username / identity"},
        {"network.enterprise.anonymous", "Anonymous identity (optional)"},
        {kEnterpriseCaKey, "Absolute path to CA certificate"},
    };
    for (const auto& [key, placeholder] : kFields) rows.push_back(boxed(controls_.text_input(key).with_placeholder(placeholder)));
    rows.push_back(button_row(controls_.press_button(std::string(kEnterpriseCaChooseKey), "Choose CA certificate…",
                                                     kEnterpriseCaChooseKey)));
    // The enterprise password lives in the pane's wiping buffer, not in a document key like the
    // fields above.
    rows.push_back(secret_field(enterprise_password_, "network.enterprise.password", "Password"));
    rows.push_back(button_row(
        controls_.press_button(std::string(kEnterpriseConnectKey), "Save and connect", kEnterpriseConnectKey)));
  }
  rows.push_back(button_row(controls_.press_button(std::string(kEnterpriseEditorKey),
                                                   enterprise_editor_open_ ? "Close enterprise setup" : "Set up enterprise",
                                                   kEnterpriseEditorKey),
                            status_answer(StatusCard::Enterprise)));
  return card("Enterprise Wi-Fi", std::move(rows));
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::wired_card() {
  std::vector<WidgetBox> rows;
  // This flag records that the answer was placed beside Apply IP settings, so the caption at the
  // end does not repeat it.
  bool wired_answered = false;
  // Each switch's answer shows on its own line: the header switch's in the header, each device's on
  // its row.
  // A card's device that went keeps its rows as they were shown, saying so.
  rows.push_back(value_row("Ethernet", wired_gone_ ? no_longer_available(wired_.interface.value_or(""))
                                                   : wired_status(wired_)));
  if (!wired_.enabled) rows.push_back(caption_text("Plug in an Ethernet cable to use a wired connection."));
  if (wired_.interface) rows.push_back(value_row("Interface", *wired_.interface));
  // An address that was not reported shows as a dash rather than an empty value.
  rows.push_back(value_row("IPv4", wired_.ipv4.value_or("—")));
  // The other wired devices follow the card's own, each named beside the switch that acts on it.
  for (const auto& row : more_wired_) {
    const std::string interface = row.state.interface.value_or("");
    // Each extra device's switch is keyed by its interface name. An answer for that interface
    // shows on the switch's own row rather than at the card level.
    auto toggle = controls_.toggle(wired_device_key(interface));
    if (row.gone) toggle = std::move(toggle).enabled(false);
    const auto answer = wired_switch_answer(interface);
    rows.push_back(widget_support::answered_setting_row(interface, boxed(std::move(toggle)),
                                                        answer ? std::string_view(*answer) : std::string_view()));
    rows.push_back(value_row("Ethernet", row.gone ? no_longer_available(interface) : wired_status(row.state)));
    rows.push_back(value_row("IPv4", row.state.ipv4.value_or("—")));
  }
  // Only live Ethernet profiles are offered. The profile chooser appears only when there are at
  // least two; with a single profile, that profile is edited directly.
  const auto wired_profiles = live_profiles_of_kind(kEthernetKind);
  if (const auto* target = target_profile(wired_profiles, selected_ipv4_profile_)) {
    if (wired_profiles.size() >= 2) {
      rows.push_back(setting_row_fixed("Edit profile",
                                       boxed(controls_.dropdown(kIpv4ProfileKey, network_profile_choices(wired_profiles))
                                                 .with_placeholder(profile_label(*target)))));
    }
    const auto read = profile_settings_.find(target->uuid);
    // The IPv4 editor appears only when the profile's settings were read and its method is
    // readable. Otherwise a caption says the profile will be left unchanged, so no editor can
    // overwrite values that were never read.
    if (read != profile_settings_.end() && read->second.method_readable) {
      rows.push_back(setting_row("Automatic IPv4", boxed(controls_.toggle(ipv4_key(target->uuid, "automatic")))));
      // The address, gateway and DNS fields are keyed by the target's uuid. Switching profiles in
      // the dropdown therefore edits a different set of keys.
      rows.push_back(boxed(controls_.text_input(ipv4_key(target->uuid, "address"))
                               .with_placeholder("Address/prefix · e.g. 192.0.2.10/24")));
      rows.push_back(boxed(controls_.text_input(ipv4_key(target->uuid, "gateway")).with_placeholder("Gateway")));
      rows.push_back(
          boxed(controls_.text_input(ipv4_key(target->uuid, "dns")).with_placeholder("DNS servers · comma-separated")));
      const std::string apply = ipv4_key(target->uuid, "apply");
      rows.push_back(button_row(controls_.press_button(apply, "Apply IP settings", apply), status_answer(StatusCard::Wired)));
      wired_answered = true;
      rows.push_back(caption_text("NetworkManager validates and applies this profile. Custom DNS disables DHCP-provided "
                                  "DNS for this connection only."));
    } else {
      rows.push_back(caption_text(
          "This profile's IPv4 method is unsupported or could not be read; Settings will leave it unchanged."));
    }
  }
  // The card answer goes in a caption row only when the Apply row did not already carry it.
  if (!wired_answered) push_status(rows, StatusCard::Wired);
  // Without a primary interface there is nothing for a header switch to act on, so the card has
  // none.
  if (!wired_.interface) return card("Wired", std::move(rows));
  auto toggle = controls_.toggle(kWiredEnabledKey).with_id("network.wired");
  if (wired_gone_) toggle = std::move(toggle).enabled(false);
  // The header switch's answer is looked up by the primary interface and shown in the header.
  const auto answer = wired_switch_answer(*wired_.interface);
  return card_with("Wired", boxed(std::move(toggle)), std::move(rows),
                   answer ? std::string_view(*answer) : std::string_view());
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::profiles_card() {
  auto accessory = boxed(controls_.press_button(std::string(kAdvancedKey),
                                                advanced_open_ ? "Hide connection policy" : "Connection policy", kAdvancedKey));
  std::vector<WidgetBox> rows;
  // The listed profiles include forgotten and gone ones, so their rows stay put. The policy editor
  // below picks only from live ones.
  const auto wifi_profiles = profiles_of_kind(saved_profiles_, kWirelessKind);
  // The policy editor edits a profile that is still there.
  const auto live_wifi_profiles = live_profiles_of_kind(kWirelessKind);
  if (wifi_profiles.empty()) {
    rows.push_back(caption_text("No saved Wi-Fi networks."));
    // With no saved networks, the card answer goes in the header beside the policy button.
    return card_with("Connection profiles", std::move(accessory), std::move(rows), status_answer(StatusCard::Profiles));
  }
  for (const auto& profile : wifi_profiles) {
    // A profile forgotten here or removed elsewhere keeps its row, saying so, with its controls
    // rested; so does one whose Forget is out, so that a second press asks nothing more.
    const bool gone = profile_gone(profile.uuid);
    // While the forget task for this uuid runs, the row's Forget, Share and auto-connect controls
    // are all disabled.
    const bool forgetting = task_running("forget." + profile.uuid);
    std::vector<WidgetBox> parts;
    // A forgotten profile reads as forgotten even though it is also gone. That check comes first.
    parts.push_back(row_text(profile_forgotten(profile.uuid) ? forgot(profile.name)
                             : gone                          ? no_longer_available(profile.name)
                                                             : profile.name));
    parts.push_back(boxed(orvo_ui::Spacer::flexible()));
    const std::string share = share_key(profile.uuid);
    const std::string forget = forget_key(profile.uuid);
    parts.push_back(boxed(controls_.press_button(share, "Share with my devices", share)
                              .enabled(!gone && !forgetting && controls_.live() && sharing_available_)));
    auto forget_button = controls_.press_button(forget, "Forget", forget);
    auto autoconnect = controls_.toggle(autoconnect_key(profile.uuid));
    if (gone || forgetting) {
      forget_button = std::move(forget_button).enabled(false);
      autoconnect = std::move(autoconnect).enabled(false);
    }
    parts.push_back(boxed(std::move(forget_button)));
    parts.push_back(boxed(std::move(autoconnect)));
    rows.push_back(row_of(std::move(parts)));
  }
  rows.push_back(caption_text("Sharing is opt-in and seals only the network name, security mode, and passphrase for "
                              "your certified devices. Interface, MAC, IP, DNS, proxy, and auto-connect settings stay "
                              "on this device."));
  // When sharing is unavailable, this caption explains why every Share button is disabled.
  if (!sharing_available_) rows.push_back(caption_text(kSharingUnavailable));
  // The target is chosen from live profiles even when the editor is closed. The policy editor is
  // drawn only when it is open and a live profile exists.
  if (const auto* target = target_profile(live_wifi_profiles, selected_advanced_profile_); advanced_open_ && target) {
    if (live_wifi_profiles.size() >= 2) {
      rows.push_back(setting_row_fixed(
          "Edit profile", boxed(controls_.dropdown(kAdvancedProfileKey, network_profile_choices(live_wifi_profiles))
                                    .with_placeholder(profile_label(*target)))));
    }
    rows.push_back(caption_text(
        fmt::format("Connection policy for {}. NetworkManager remains the source of truth.", target->name)));
    // The editor is offered only for a profile whose settings were read. A profile that was not
    // read gets the caption in the else branch instead of default values that could be applied
    // over the real ones.
    if (profile_settings_.contains(target->uuid)) {
      rows.push_back(setting_row_fixed(
          "Metered", boxed(controls_.dropdown(metered_key(target->uuid), {"Automatic", "Metered", "Unmetered"})
                               .with_placeholder("Automatic"))));
      rows.push_back(setting_row_fixed(
          "Wi-Fi address",
          boxed(controls_
                    .dropdown(mac_key(target->uuid),
                              {"Stable per network", "Random each connection", "Permanent hardware address"})
                    .with_placeholder("Stable per network"))));
      rows.push_back(setting_row("Automatic proxy URL",
                                 boxed(controls_.text_input(proxy_key(target->uuid)).with_placeholder(kProxyPlaceholder))));
      const std::string apply = policy_key(target->uuid);
      rows.push_back(button_row(controls_.press_button(apply, "Apply policy", apply), status_answer(StatusCard::Profiles)));
      // This returns without a header answer, because the answer is already beside Apply policy.
      return card_with("Connection profiles", std::move(accessory), std::move(rows));
    } else {
      rows.push_back(caption_text(
          "Policy values could not be read from NetworkManager, so Settings will not offer a destructive default editor."));
    }
  }
  return card_with("Connection profiles", std::move(accessory), std::move(rows), status_answer(StatusCard::Profiles));
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::diagnostics_card() {
  std::vector<WidgetBox> rows;
  // The run button is always present and carries the card's answer. Results replace the
  // explanatory caption only once a run has produced them.
  rows.push_back(button_row(controls_.press_button(std::string(kDiagnosticsRunKey), "Run diagnostics", kDiagnosticsRunKey),
                            status_answer(StatusCard::Diagnostics)));
  if (!diagnostics_) {
    rows.push_back(caption_text(
        "Checks NetworkManager state, address, gateway and DNS without sending traffic to a Orvo service."));
    return card("Connection diagnostics", std::move(rows));
  }
  rows.push_back(value_row("NetworkManager", diagnostics_->state));
  rows.push_back(value_row("Internet", connectivity_label(diagnostics_->connectivity)));
  // Device, address and gateway rows are left out when a run did not find them, rather than shown
  // empty.
  if (diagnostics_->device) rows.push_back(value_row("Device", *diagnostics_->device));
  if (diagnostics_->address) rows.push_back(value_row("Address", *diagnostics_->address));
  if (diagnostics_->gateway) rows.push_back(value_row("Gateway", *diagnostics_->gateway));
  rows.push_back(value_row("DNS", diagnostics_->dns.empty() ? "Not provided" : join_texts(diagnostics_->dns)));
  for (const auto& note : diagnostics_->notes) rows.push_back(caption_text(note));
  return card("Connection diagnostics", std::move(rows));
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::vpn_card() {
  std::vector<WidgetBox> rows;
  for (const auto& vpn : vpn_connections_) {
    // A connection removed elsewhere keeps its row, saying so, with its controls rested.
    std::vector<WidgetBox> parts;
    parts.push_back(row_text(vpn.gone ? no_longer_available(vpn.name) : vpn.name));
    parts.push_back(boxed(orvo_ui::Spacer::flexible()));
    // Each connection's tool button and switch are keyed by the connection name. A gone connection
    // disables both.
    const std::string studio = vpn_tool_key(vpn.name);
    auto open = controls_.press_button(studio, "Open VPN Brellon", studio);
    auto toggle = controls_.toggle(vpn_key(vpn.name));
    if (vpn.gone) {
      open = std::move(open).enabled(false);
      toggle = std::move(toggle).enabled(false);
    }
    parts.push_back(boxed(std::move(open)));
    parts.push_back(boxed(std::move(toggle)));
    rows.push_back(row_of(std::move(parts)));
  }
  rows.push_back(caption_text(vpn_connections_.empty()
                                  ? "No VPN profiles yet. VPN Brellon can import WireGuard and OpenVPN configurations."
                                  : "Connect here day to day. Use VPN Brellon only for imports, DNS, routing, and "
                                    "kill-switch rules."));
  // The card's answer sits to the left of the bottom open button. That button uses the key kept
  // live while the service is missing.
  std::vector<WidgetBox> open;
  open.push_back(widget_support::answer_slot(status_answer(StatusCard::Vpn)));
  open.push_back(boxed(controls_.press_button(std::string(kVpnToolOpenKey), "Open VPN Brellon", kVpnToolOpenKey)));
  rows.push_back(row_of(std::move(open)));
  return card("VPN", std::move(rows));
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::airplane_card() {
  std::vector<WidgetBox> rows;
  rows.push_back(caption_text("Disables Wi-Fi and mobile broadband together."));
  // The switch is disabled when the service does not report the airplane state. Its answer shows
  // in the header.
  return card_with("Airplane mode", boxed(radio_switch(kAirplaneModeKey, radio_.airplane_mode)), std::move(rows),
                   status_answer(StatusCard::Airplane));
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::hotspot_card() {
  std::vector<WidgetBox> rows;
  // The status says what the switch beside it says: on only when the service reports it on.
  rows.push_back(value_row("Status", radio_.hotspot == true ? "Active" : "Off"));
  // A hotspot is made by the Wi-Fi adapter: without one it rests, and says why.
  const bool adapter = !no_wifi_adapter();
  rows.push_back(boxed(controls_.text_input(kHotspotSsidKey).with_placeholder("Hotspot name")));
  rows.push_back(secret_field(hotspot_password_, "network.hotspot.password", "Password · at least 8 characters"));
  rows.push_back(setting_row_fixed("Band", boxed(controls_.dropdown(kHotspotBandKey, {"Automatic", "2.4 GHz", "5 GHz"})
                                                     .with_placeholder("Automatic"))));
  std::vector<WidgetBox> buttons;
  // Apply needs both live controls and an adapter. The QR button stays usable either way.
  buttons.push_back(boxed(controls_.press_button(std::string(kHotspotApplyKey), "Apply and start", kHotspotApplyKey)
                              .enabled(controls_.live() && adapter)));
  buttons.push_back(boxed(
      controls_.press_button(std::string(kHotspotQrKey), hotspot_qr_shown_ ? "Hide QR" : "Share QR", kHotspotQrKey)));
  buttons.push_back(widget_support::answer_slot(status_answer(StatusCard::Hotspot)));
  rows.push_back(row_of(std::move(buttons)));
  if (!adapter) rows.push_back(caption_text("The hotspot needs a Wi-Fi adapter."));
  if (hotspot_qr_shown_) {
    // The QR code is drawn only when a configuration can be built from the current name and band.
    // Otherwise the QR area stays empty even while the button reads "Hide QR".
    if (auto configuration = hotspot_configuration(hotspot_ssid_, hotspot_band_)) {
      rows.push_back(boxed(orvo_ui::QrWidget(configuration->qr_payload())));
      rows.push_back(caption_text("Scan to join. The QR code contains the hotspot password."));
    }
  }
  // Clients are listed only while the hotspot is reported on. Each client shows its signal in dBm,
  // or "signal unknown" when no reading exists.
  if (radio_.hotspot == true) {
    rows.push_back(value_row("Connected devices", fmt::format("{}", hotspot_clients_.size())));
    for (const auto& client : hotspot_clients_) {
      rows.push_back(value_row(client.name, client.signal_dbm ? fmt::format("{} dBm", *client.signal_dbm) : "signal unknown"));
    }
    rows.push_back(caption_text("Client names are not guessed from traffic. Turn the hotspot off to disconnect every "
                                "client immediately."));
  }
  auto hotspot = radio_switch(kHotspotKey, radio_.hotspot);
  // The header switch is disabled either when the hotspot state is unreported (in radio_switch) or
  // when there is no adapter.
  if (!adapter) hotspot = std::move(hotspot).enabled(false);
  return card_with("Wi-Fi hotspot", boxed(std::move(hotspot)), std::move(rows));
}

orvo_ui::Toggle NetworkPane::radio_switch(std::string_view key, const std::optional<bool>& state) {
  // A radio whose state the service does not report cannot be switched from here.
  auto toggle = controls_.toggle(key);
  // A nullopt state means the radio's state is unknown, so the switch is shown disabled. A
  // reported state, on or off, leaves it usable.
  if (!state) return std::move(toggle).enabled(false);
  return toggle;
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::mobile_card() {
  std::vector<WidgetBox> rows;
  rows.push_back(caption_text("Create the carrier profile through NetworkManager. The APN is supplied by your carrier."));
  rows.push_back(boxed(controls_.text_input(kMobileProfileKey).with_placeholder("Profile name")));
  rows.push_back(boxed(controls_.text_input(kMobileApnKey).with_placeholder("Access point name (APN)")));
  rows.push_back(button_row(controls_.press_button(std::string(kMobileCreateKey), "Create profile", kMobileCreateKey)));
  rows.push_back(caption_text("If the SIM is locked, enter its PIN. It is sent directly to ModemManager over the system "
                              "bus and is never saved."));
  // The SIM chooser appears only when at least one SIM is known. It shows the first SIM's label
  // until a choice is made.
  if (!mobile_sims_.empty()) {
    std::vector<std::string> labels;
    for (const auto& sim : mobile_sims_) labels.push_back(sim.label);
    rows.push_back(setting_row_fixed(
        "SIM", boxed(controls_.dropdown(kMobileSimKey, std::move(labels)).with_placeholder(mobile_sims_.front().label))));
  }
  // The PIN is edited in the pane's wiping buffer and is never written to a document key.
  rows.push_back(secret_field(mobile_pin_, "network.mobile.pin", "SIM PIN"));
  rows.push_back(button_row(controls_.press_button(std::string(kMobileUnlockKey), "Unlock SIM", kMobileUnlockKey),
                            status_answer(StatusCard::Mobile)));
  // The header switch follows the mobile broadband state and is disabled when that state is not
  // reported.
  return card_with("Mobile broadband", boxed(radio_switch(kMobileBroadbandKey, radio_.mobile_broadband)), std::move(rows));
}

}  // namespace settings::panes::network
