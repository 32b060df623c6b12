// The Devices & Sync page, card by card, in the order the user reads it: what follows them across
// devices and what they allow, where it goes, what roamed, what happened, then the devices
// themselves, this device's availability, its workspaces and its home servers.
#include "panes/device_mesh/device_mesh_view.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "catalogues/devices_sync_actions.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/text.h"
#include "orvo_ui/widgets/text_input.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/device_mesh/device_mesh_pane.h"
#include "panes/pane_inputs.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::device_mesh {
namespace {

namespace ws = settings::widget_support;
using orvo_relay_protocol::config::DeviceRole;
using ws::WidgetBox;

// Tones handed to ws::tone_badge. availability_badge uses kGood for an online server, kBusy while
// a check runs and kQuiet for every other status. trusted_device_rows uses kGood for this device
// and kQuiet for revoked and home-server rows.
constexpr std::uint8_t kGood = 0;
constexpr std::uint8_t kBusy = 1;
constexpr std::uint8_t kQuiet = 2;

// Compared with state_.pairing_kind to decide which card shows "Pairing…", an approval button or a
// pairing sentence. The values match the pane's pairing_kind(): 0 is a home server, 1 a personal
// device.
constexpr std::uint8_t kHomeServerKind = 0;
constexpr std::uint8_t kPersonalDeviceKind = 1;

// role_label and replication_label return exactly these strings. The dropdown's current value is
// therefore always one of its choices.
const std::vector<std::string> kRoleChoices = {"Personal device", "Available while active", "Always-on server"};
const std::vector<std::string> kReplicationChoices = {"On demand", "Workspace state", "Full workspace copy"};
// The revocation reason dropdown offers these; until the user picks one it shows kDefaultReason as
// its placeholder.
const std::vector<std::string> kReasonChoices = {"Retired", "Lost", "Stolen", "Compromised"};
constexpr std::string_view kDefaultReason = "Retired";

using orvo_relay_protocol::config::ServiceSwitches;

// The relay services of the "Device services" card: title, help, control id, action, switch.
struct ServiceRow {
  // Each string_view refers to a literal in kServiceRows, so the rows own no storage.
  std::string_view title;
  std::string_view help;
  std::string_view id;
  std::string_view action;
  // A pointer to the row's bool in ServiceSwitches; services_card reads it from
  // state_.config.services, so one loop serves all four switches.
  bool ServiceSwitches::*value;
};
// Walked in this order by services_card, which the page adds only while the role is not
// PersonalDevice.
constexpr std::array<ServiceRow, 4> kServiceRows{{
    {"Collaboration and chat relay", "Keep workspace updates and messages moving between devices",
     "device_mesh.inbound_relay", "inbound-relay", &ServiceSwitches::inbound_relay},
    {"Remote-control relay", "Connect remote-control sessions through this device when needed",
     "device_mesh.remote_relay", "remote-control", &ServiceSwitches::remote_control_relay},
    {"Serve app backends", "Run compatible app services from this device", "device_mesh.app_serving", "app-serving",
     &ServiceSwitches::app_serving},
    {"Accept distributed jobs", "Run compatible background jobs from this device", "device_mesh.compute", "compute",
     &ServiceSwitches::compute},
}};

// Outcomes that belong beside the role rather than beside pairing.
// A pairing outcome ("Could not start pairing: …" among them) shows in its own card instead.
constexpr std::array<std::string_view, 4> kAvailabilityStatusPrefixes = {"Configuration could not", "Not saved",
                                                                         "Saving", "Waiting"};

// Every enumerator has a case. The trailing return is reached only by a value outside the
// enumeration, which is then shown as a personal device.
std::string_view role_label(DeviceRole role) {
  switch (role) {
    case DeviceRole::PersonalDevice: return "Personal device";
    case DeviceRole::AlwaysOnServer: return "Always-on server";
    case DeviceRole::AvailableWhileActive: return "Available while active";
  }
  return "Personal device";
}

// OnDemand and PerResource share one caption, just as replication_label shows both as "On demand".
// A value outside the enumeration gets an empty caption.
std::string_view replication_caption(ReplicationKind kind) {
  switch (kind) {
    case ReplicationKind::WorkspaceOnly: return "Open workspaces and app progress sync here without keeping workspace files.";
    case ReplicationKind::Full: return "Open workspaces, app progress, and full file copies stay synced on this device.";
    case ReplicationKind::OnDemand:
    case ReplicationKind::PerResource:
      return "File names, metadata, and preview thumbnails stay ready. File contents download when opened.";
  }
  return "";
}

// The policy the bindings share; the first binding's stands for all (they are set together).
ReplicationKind current_replication(const services::RelayConfig& config) {
  // With no bindings there is nothing to read, so the page speaks of on-demand files. Otherwise
  // only the first binding is read, so bindings [Full, WorkspaceOnly] would read as Full.
  return config.workspaces.empty() ? ReplicationKind::OnDemand : config.workspaces.front().replication.kind;
}

// A source labelled "Laptop" at revision 7 reads "Laptop · revision 7".
std::string source_text(const ProvenanceSource& source) {
  return fmt::format("{} · revision {}", source.device_label, source.revision);
}

// Each text is a literal returned by availability_badge, never a view into the status passed in,
// so it stays valid after that string is gone.
struct AvailabilityBadge {
  std::string_view text;
  std::uint8_t tone;
};

// A home server's status text as a badge.
AvailabilityBadge availability_badge(std::string_view status) {
  // Any status starting with "Online" is good: "Online · Syncing" gives "Syncing", a plain
  // "Online" gives "Online".
  if (status.starts_with("Online")) {
    return {status.find("Syncing") != std::string_view::npos ? "Syncing" : "Online", kGood};
  }
  // "Checking…" and "Connecting…" both read "Checking" but with different tones. Any status not
  // matched here or above, an empty one included, falls through to "Offline".
  if (status == "Checking…") return {"Checking", kBusy};
  if (status == "Connecting…") return {"Checking", kQuiet};
  if (status == "Removed") return {"Removed", kQuiet};
  return {"Offline", kQuiet};
}

// The workspaces the pane lists, so that binding a toggle reads no file.
class PaneWorkspaces final : public catalogues::queries::MeshModelQueries {
 public:
  // Holds a reference, not a copy. It is built from state.workspace_labels inside MeshPageBuilder,
  // so it must not outlive the state the builder was given.
  explicit PaneWorkspaces(const std::vector<services::WorkspaceLabel>& labels) : labels_(labels) {}
  // Copies id and label afresh on each call. Binding a workspace toggle therefore reads the pane's
  // list and no file.
  std::vector<catalogues::queries::MeshWorkspace> workspaces() const override {
    std::vector<catalogues::queries::MeshWorkspace> out;
    out.reserve(labels_.size());
    for (const services::WorkspaceLabel& label : labels_) out.push_back({label.id, label.label});
    return out;
  }

 private:
  const std::vector<services::WorkspaceLabel>& labels_;
};

// Holds references and iterators into one MeshPageState and the pane's DocumentControls. It is
// used only as a temporary inside build_device_mesh_page, so the state cannot change under it.
class MeshPageBuilder {
 public:
  // workspaces_ is constructed from the same state.workspace_labels that state_ refers to.
  MeshPageBuilder(const MeshPageState& state, DocumentControls& controls)
      : state_(state), controls_(controls), workspaces_(state.workspace_labels) {
    // The target is the first trusted device that is neither this device nor revoked. Later
    // eligible devices are never named as the target.
    target_ = std::find_if(state.trusted_devices.begin(), state.trusted_devices.end(),
                           [](const FleetDeviceRow& row) { return !row.this_device && !row.revoked; });
    // The source is the first row marked this_device. With none, has_source() is false and the
    // route card says so.
    source_ = std::find_if(state.trusted_devices.begin(), state.trusted_devices.end(),
                           [](const FleetDeviceRow& row) { return row.this_device; });
  }

  // Card order is the reading order. Each home peer gets its own card right after the home server
  // card, and the services card comes last and only while serving.
  WidgetBox page() {
    std::vector<WidgetBox> cards;
    cards.push_back(continue_card());
    cards.push_back(privacy_card());
    cards.push_back(route_card());
    cards.push_back(roaming_card());
    cards.push_back(activity_card());
    cards.push_back(add_device_card());
    cards.push_back(trusted_devices_card());
    cards.push_back(availability_card());
    cards.push_back(workspaces_card());
    cards.push_back(home_server_card());
    for (const services::HomePeerRegistration& peer : state_.home_peers) cards.push_back(home_peer_card(peer));
    if (serving()) cards.push_back(services_card());
    return ws::page_stack(std::move(cards));
  }

 private:
  // AvailableWhileActive and AlwaysOnServer both count as serving. That adds the home peer row and
  // the services card.
  bool serving() const { return state_.config.role != DeviceRole::PersonalDevice; }
  bool has_target() const { return target_ != state_.trusted_devices.end(); }
  bool has_source() const { return source_ != state_.trusted_devices.end(); }

  // A control whose action the section does not offer is shown but cannot be used.
  template <typename Control, typename Value>
  static WidgetBox bound(Control control, std::optional<orvo_actions::ActionBinding<Value>> binding) {
    // The section's catalogue may not offer an action. The control is then still built and shown,
    // but disabled rather than left out, so the layout does not change.
    if (binding) return std::make_unique<Control>(std::move(control).on_action(std::move(*binding)));
    return std::make_unique<Control>(std::move(control).enabled(false));
  }

  static WidgetBox toggle(std::string_view id, bool value, std::optional<orvo_actions::ActionBinding<bool>> binding) {
    // The toggle starts from the value passed in. A flip goes through the binding, and the next
    // build reads the new value back from the state.
    return bound(orvo_ui::Toggle::from_state(orvo_ui::PublishedCell<bool>(value)).with_id(id), std::move(binding));
  }

  // `repeated` allows picking the choice already shown again. availability_card uses this to
  // re-choose the held role after a refused change.
  static WidgetBox choice(std::string_view id, const std::vector<std::string>& choices, std::string_view current,
                          std::string_view action, bool repeated = false) {
    auto dropdown = orvo_ui::Dropdown::from_state(orvo_ui::PublishedCell<std::string>(std::string(current)), choices)
                        .with_id(id)
                        .with_placeholder(current)
                        .with_repeated_choice(repeated);
    // Bound by action name through the catalogue. An action the catalogue does not offer leaves
    // the dropdown disabled.
    return bound(std::move(dropdown), catalogues::device_mesh_choice_binding(action));
  }

  // The button's id and its press key are both `key`. A press writes that document key for the
  // pane to read on its next pass.
  WidgetBox press(std::string_view key, std::string_view label, bool enabled = true) {
    return std::make_unique<orvo_ui::Button>(
        controls_.press_button(std::string(key), std::string(label), key).enabled(enabled));
  }

  // The second step of a revocation: the button that ends access in the danger style, and a Cancel
  // that Escape also presses. The confirming button is a control of its own (`id`), not the asking
  // one's continuation: its press key is the asking button's, but it never inherits that button's
  // place, focus or pointer.
  WidgetBox danger_press(std::string_view id, std::string_view key, std::string_view label, bool enabled = true) {
    // The id differs from the asking button's, but the press key is the same. The pane therefore
    // sees one key whether the first or the second step is pressed.
    return std::make_unique<orvo_ui::Button>(controls_.press_button(std::string(id), std::string(label), key)
                                                 .enabled(enabled)
                                                 .with_style(orvo_ui::ButtonStyle::Danger));
  }
  // The id and the press key are the same cancel key. Escape presses it as well.
  WidgetBox cancel_press(std::string_view key) {
    return std::make_unique<orvo_ui::Button>(
        controls_.press_button(std::string(key), "Cancel", key).cancels_on_escape());
  }

  WidgetBox continue_card() {
    std::vector<WidgetBox> rows;
    rows.push_back(ws::value_row("Workspace and app activity", "Sync automatically"));
    rows.push_back(ws::caption_text(
        "Pick up your open workspaces, app tabs, reading position, and playback on any device signed in as you."));
    // The Files dropdown needs at least one binding to read. Without one a fixed line shows,
    // matching current_replication's OnDemand default.
    if (!state_.config.workspaces.empty()) {
      const ReplicationKind kind = current_replication(state_.config);
      rows.push_back(ws::described_setting_row_fixed(
          "Files", replication_caption(kind),
          choice("device_mesh.replication", kReplicationChoices, replication_label(kind), "replication")));
    } else {
      rows.push_back(ws::value_row("Files", "Download when opened"));
    }
    return ws::titled_card("Continue across devices", ws::section_stack(std::move(rows)));
  }

  // Falls back to "No certified target" whenever no eligible device exists; the privacy help and
  // the route card both use it.
  std::string target_name() const { return has_target() ? target_->device_label : "No certified target"; }

  // The answer to the Continuity switch changed last, on that switch's row: the rows under it keep
  // their places while it shows.
  std::string_view answer_of(std::optional<ContinuityCapability> capability) const {
    // Two empty optionals compare equal, so answer_of(std::nullopt) matches an answer given for
    // the master switch. Any mismatch yields an empty view, which shows no sentence.
    const auto& answer = state_.continuity_answer;
    // The view points into state_.continuity_answer's sentence, which outlives the build.
    return answer && answer->capability == capability ? std::string_view(answer->sentence) : std::string_view();
  }

  WidgetBox privacy_card() {
    const ContinuityPrivacy& privacy = state_.continuity;
    std::vector<WidgetBox> rows;
    rows.push_back(ws::answered_described_setting_row(
        "Allow Continuity from this device",
        "Master device-local kill switch. Turning it off stops every facet immediately without forgetting individual "
        "choices.",
        toggle("device_mesh.continuity.enabled", privacy.enabled,
               catalogues::device_mesh_toggle_binding("continuity-enabled")),
        answer_of(std::nullopt)));
    for (ContinuityCapability capability : kContinuityCapabilities) {
      // The facet's own choice, read apart from the master switch. This is why help can say it is
      // prepared but stopped.
      const bool on = privacy.capability(capability);
      // The help says the facet's state: it keeps the room of its longest state, so that the master
      // switch, changing every facet's state at once, moves none of the switches below it.
      std::vector<std::string> states = {
          fmt::format("{} Off on this device.", description(capability)),
          fmt::format("{} Prepared, but stopped by the master switch.", description(capability)),
          fmt::format("{} Active for {}.", description(capability), target_name())};
      // Facet off gives states[0]. Facet on with master off gives states[1]. Both on gives
      // states[2], naming the target. All three go to the row so it reserves room for the longest.
      std::string help = !on ? states[0] : !privacy.enabled ? states[1] : states[2];
      // The toggle id keeps the capability's own id, while the action name has underscores turned
      // into hyphens: an id "a_b" gives action "continuity-a-b".
      std::string action = fmt::format("continuity-{}", id(capability));
      std::replace(action.begin(), action.end(), '_', '-');
      rows.push_back(ws::answered_described_setting_row(
          title(capability), help,
          toggle(fmt::format("device_mesh.continuity.{}", id(capability)), on,
                 catalogues::device_mesh_toggle_binding(action)),
          answer_of(capability), std::move(states)));
    }
    rows.push_back(ws::caption_text(
        "These hardware and privacy choices stay on this device. They are not copied by settings sync."));
    // A Continuity read or write error is shown under the caption rather than in place of the
    // switches.
    if (state_.continuity_error) rows.push_back(ws::caption_text(*state_.continuity_error));
    return ws::titled_card("Continuity privacy", ws::section_stack(std::move(rows)));
  }

  WidgetBox route_card() {
    std::vector<WidgetBox> rows;
    rows.push_back(ws::value_row("Current target", target_name()));
    // Only the target's label and fingerprint are shown, as the caption itself promises.
    rows.push_back(ws::caption_text(
        has_target() ? fmt::format("Certified by your Orvo identity · fingerprint {}. Private keys and pairing "
                                   "credentials never appear here.",
                                   target_->fingerprint)
                     : std::string("Add another personal device to make it an eligible Continuity target.")));
    // has_source() only says whether a row is marked this_device; without one the text says this
    // source is not yet certified.
    rows.push_back(ws::value_row(
        "Source", has_source()
                      ? fmt::format("{} · certified fingerprint {}", source_->device_label, source_->fingerprint)
                      : std::string("This source is not yet present in the certified-device fleet.")));
    // Added only when no target exists, under the caption that already invites adding a device.
    if (!has_target()) {
      rows.push_back(ws::caption_text(
          "No capability can become active until another non-revoked certified device is available."));
    }
    return ws::titled_card("Current Continuity route", ws::section_stack(std::move(rows)));
  }

  // A roamed value and how it was decided: the decision names several devices, so it goes under
  // its label and wraps rather than squeezing the label beside it.
  static WidgetBox decision_row(std::string_view label, std::string decision) {
    // Stacked rather than side by side, with wrapping on, because the decision text can name up to
    // three devices plus a remainder.
    return ws::stacked_setting_row(
        label, std::make_unique<orvo_ui::Text>(
                   orvo_ui::Text(std::move(decision)).with_size(ws::kRowTextSize).with_wrap(true)));
  }

  WidgetBox roaming_card() {
    std::vector<WidgetBox> rows;
    const auto& provenance = state_.roaming_provenance;
    // Three states: nothing published yet, published but empty in both lists, or a row for each
    // roamed setting followed by each Wi-Fi profile.
    if (!provenance) {
      rows.push_back(ws::caption_text("No roaming settings decision has been published on this device yet."));
    } else if (provenance->settings.empty() && provenance->wifi_profiles.empty()) {
      rows.push_back(ws::caption_text("No personal settings or saved Wi-Fi profiles are roaming."));
    } else {
      for (const auto& setting : provenance->settings) {
        rows.push_back(decision_row(setting.key, provenance_text(setting.winner, setting.differing)));
      }
      for (const auto& profile : provenance->wifi_profiles) {
        // Only the profile name, security kind and provenance are shown for Wi-Fi, no other
        // profile content.
        rows.push_back(decision_row(fmt::format("Wi-Fi · {}", profile.profile),
                                    fmt::format("Sealed {} profile. {}", profile.security,
                                                provenance_text(profile.winner, profile.differing))));
      }
    }
    // The read error is added after whatever rows were built. An error can therefore show beside
    // an older provenance still held.
    if (state_.roaming_provenance_error) rows.push_back(ws::caption_text(*state_.roaming_provenance_error));
    rows.push_back(ws::caption_text(
        "Settings conflicts use the newest certified revision, then the device identity as a stable tie-break. Wi-Fi "
        "rows contain only profile metadata; passwords and sealed envelopes never enter Settings."));
    return ws::titled_card("Roaming settings & Wi-Fi", ws::section_stack(std::move(rows)));
  }

  WidgetBox activity_card() {
    const auto& audit = state_.continuity.audit;
    std::vector<WidgetBox> rows;
    // An empty audit gets one caption. Otherwise the retention caption comes first and then a row
    // per entry.
    if (audit.empty()) {
      rows.push_back(ws::caption_text("No local Continuity control changes have been recorded yet."));
    } else {
      rows.push_back(ws::caption_text(
          "Only the latest 24 control changes stay on this device. Clipboard data, notification text, file names, "
          "session credentials, addresses, and input payloads are never logged."));
      // Walks the audit from back to front, so the entry stored last is listed first.
      for (auto entry = audit.rbegin(); entry != audit.rend(); ++entry) {
        rows.push_back(ws::value_row(
            "Local policy change",
            fmt::format("{} {} · local record {}", entry->capability ? title(*entry->capability) : "All Continuity",
                        entry->enabled ? "allowed" : "stopped", entry->recorded_at_secs)));
      }
    }
    return ws::titled_card("Recent Continuity activity", ws::section_stack(std::move(rows)));
  }

  // "Pairing…" while this kind's command runs, "Approve …" while its candidate waits. The button's
  // id is `id`; a press writes the pane's approve key of the kind.
  WidgetBox pairing_button(std::string_view id, std::string_view press_key, std::uint8_t kind,
                           std::string_view idle_label) {
    std::string label(idle_label);
    // A running command takes precedence over a waiting candidate, and either applies only to the
    // card whose kind matches pairing_kind.
    if (state_.pairing_kind == kind && state_.pairing_running) {
      label = "Pairing…";
    } else if (state_.pairing_kind == kind && state_.pair_candidate) {
      // The candidate's label and verification code go into the button so the user can compare the
      // code before pressing.
      label = fmt::format("Approve {} · {}", state_.pair_candidate->label, state_.pair_candidate->verification_code);
    }
    // Both pairing buttons are disabled while any pairing command runs, whichever kind started it.
    return std::make_unique<orvo_ui::Button>(
        controls_.press_button(std::string(id), std::move(label), press_key).enabled(!state_.pairing_running));
  }

  // The last pairing sentence when it is about `kind`: each kind's card shows only its own.
  std::optional<std::string_view> pairing_outcome(std::uint8_t kind) const {
    // A sentence left from one kind's pairing never shows in the other kind's card, and an empty
    // message shows nothing.
    if (state_.pairing_kind != kind || state_.pairing_message.empty()) return std::nullopt;
    return state_.pairing_message;
  }

  WidgetBox add_device_card() {
    std::vector<WidgetBox> rows;
    rows.push_back(ws::caption_text(
        "On the new device, choose Use my existing Orvo identity. Compare the nearby six-digit code, then approve it "
        "here. Your open workspaces and trusted home peers appear automatically."));
    // The outcome stands beside the button: the cards below keep their places.
    return ws::titled_card_with_answered_accessory(
        "Add a personal device",
        pairing_button("device_mesh.approve_personal_device", kApprovePersonalDeviceKey, kPersonalDeviceKind,
                       "Add device"),
        pairing_outcome(kPersonalDeviceKind).value_or(""), ws::section_stack(std::move(rows)));
  }

  void trusted_device_rows(const FleetDeviceRow& device, std::vector<WidgetBox>& rows) {
    const std::string help = fmt::format("Identity fingerprint · {}", device.fingerprint);
    const PublicKey& key = device.device_public_key;
    // Pending revocations are stored as device_key_hex strings, so the row's key is converted
    // before the lookup.
    if (state_.pending_revocations.contains(device_key_hex(key))) {
      // The question opens under the device's own row and puts its Cancel where Decommission was: a
      // second click or key of the press that asked lands on the safe choice, and a Cancel pressed
      // twice meets this device's Decommission again, never another device's. Revoke access comes
      // last, after the reason it signs, so that the reason is in sight before it can be pressed.
      rows.push_back(ws::described_setting_row(device.device_label, help, cancel_press(personal_device_key("cancel", key))));
      // The reason is read from this per-device key when the revocation is confirmed.
      const std::string reason_key = personal_device_key("reason", key);
      rows.push_back(ws::described_setting_row_fixed(
          "Why is access ending?", "This reason is signed into your device history and cannot be changed later.",
          std::make_unique<orvo_ui::Dropdown>(
              controls_.dropdown(reason_key, kReasonChoices).with_placeholder(kDefaultReason))));
      rows.push_back(ws::described_setting_row(
          "Access ends permanently",
          "The device stops receiving and authoring new workspace changes. Data already on it is not remotely "
          "erased; change account passwords too if it is lost or stolen.",
          danger_press(personal_device_key("confirm_revoke", key), personal_device_key("revoke", key),
                       "Revoke access", !device.this_device && !device.revoked)));
      return;
    }
    WidgetBox control;
    // Badge precedence: this device, then revoked, then host-capable. Only a device that is none
    // of these gets a Decommission button.
    if (device.this_device) {
      control = ws::tone_badge("This device", kGood);
    } else if (device.revoked) {
      control = ws::tone_badge("Revoked", kQuiet);
    } else if (device.may_act_as_host) {
      control = ws::tone_badge("Home server", kQuiet);
    } else {
      // The first press of the two-press revocation. Its press key is the same revoke key the
      // danger button later uses.
      control = press(personal_device_key("revoke", key), "Decommission");
    }
    rows.push_back(ws::described_setting_row(device.device_label, help, std::move(control)));
  }

  WidgetBox trusted_devices_card() {
    std::vector<WidgetBox> rows;
    for (const FleetDeviceRow& device : state_.trusted_devices) trusted_device_rows(device, rows);
    // An error line and the empty-list caption can both appear when the list could not be read.
    if (state_.trusted_devices_error) {
      rows.push_back(ws::caption_text(fmt::format("Device list unavailable: {}", *state_.trusted_devices_error)));
    }
    if (state_.trusted_devices.empty()) {
      rows.push_back(ws::caption_text("This device appears here after identity setup completes."));
    }
    return ws::titled_card("Your trusted devices", ws::section_stack(std::move(rows)));
  }

  bool status_belongs_to_availability() const {
    const std::string& message = state_.status_message;
    // "Saved" must match exactly while the other outcomes match by prefix: "Saving…" belongs here,
    // "Could not start pairing: …" does not.
    return message == "Saved" ||
           std::any_of(kAvailabilityStatusPrefixes.begin(), kAvailabilityStatusPrefixes.end(),
                       [&](std::string_view prefix) { return message.starts_with(prefix); });
  }

  std::string_view role_caption() const {
    // The AlwaysOnServer caption depends on the workspaces: with none, a general promise; with
    // Full replication, file copies are mentioned; otherwise only workspaces and app progress.
    switch (state_.config.role) {
      case DeviceRole::PersonalDevice: return "Choose Always-on server to make this device your always-on sync home.";
      case DeviceRole::AvailableWhileActive:
        return "Workspace updates stay available to your other devices while this device is awake.";
      case DeviceRole::AlwaysOnServer:
        if (state_.config.workspaces.empty()) return "Workspaces added to this device stay available around the clock.";
        if (current_replication(state_.config) == ReplicationKind::Full) {
          return "Open workspaces, app progress, and full file copies stay available from this device.";
        }
        return "Open workspaces and app progress stay available from this device around the clock.";
    }
    return "";
  }

  WidgetBox availability_card() {
    std::vector<WidgetBox> rows;
    // The outcome of a role change stands on the role's line, and while it says the change was not
    // saved, choosing the role that holds again is a choice too: it says that one holds.
    const bool availability_status = status_belongs_to_availability();
    // After a refused save the dropdown accepts a repeat pick of the held role, so the user can
    // confirm it.
    const bool refused = availability_status && state_.status_message.starts_with("Not saved");
    rows.push_back(ws::answered_described_setting_row_fixed(
        "This device",
        "Use it normally, sync while it is awake, or make it the always-on home for your workspaces and files.",
        choice("device_mesh.role", kRoleChoices, role_label(state_.config.role), "role", refused),
        availability_status ? std::string_view(state_.status_message) : std::string_view()));
    // The home peer sync row appears only while serving, with caption, label and tone all derived
    // from the same sync_status.
    if (serving()) {
      rows.push_back(ws::described_setting_row("Home peer", sync_status_caption(state_.sync_status),
                                               ws::tone_badge(sync_status_label(state_.sync_status),
                                                              sync_status_tone(state_.sync_status))));
    }
    // Counts bindings in the configuration, not the labels listed in the workspaces card.
    rows.push_back(ws::value_row("Workspaces", fmt::format("{}", state_.config.workspaces.size())));
    rows.push_back(ws::caption_text(role_caption()));
    return ws::titled_card("Device availability", ws::section_stack(std::move(rows)));
  }

  WidgetBox workspaces_card() {
    std::vector<WidgetBox> rows;
    for (const services::WorkspaceLabel& workspace : state_.workspace_labels) {
      // A workspace's toggle is on when some binding in the configuration carries its id. A label
      // with no binding shows off.
      const bool bound = std::any_of(state_.config.workspaces.begin(), state_.config.workspaces.end(),
                                     [&](const auto& binding) { return binding.workspace_id == workspace.id; });
      rows.push_back(ws::described_setting_row(
          workspace.label, "Keep this workspace available from this device",
          toggle(fmt::format("device_mesh.workspace.{}", workspace.id), bound,
                 catalogues::workspace_available_binding(workspace.id, workspaces_))));
    }
    // Shows the placeholder caption only when there are no workspace labels at all.
    if (rows.empty()) rows.push_back(ws::caption_text("Your workspaces appear here as soon as they are opened."));
    return ws::titled_card("Synced workspaces", ws::section_stack(std::move(rows)));
  }

  WidgetBox home_server_card() {
    std::vector<WidgetBox> rows;
    rows.push_back(ws::caption_text(
        "Choose Pair home server while your new Orvo server is starting. It receives its identity and full-sync setup "
        "automatically."));
    // The paired count shows only when at least one home peer is registered, and it comes from
    // paired_home_server_count rather than home_peers.size().
    if (!state_.home_peers.empty()) {
      rows.push_back(ws::value_row("Paired home servers", fmt::format("{}", state_.paired_home_server_count)));
    }
    return ws::titled_card_with_answered_accessory(
        "Home server or NAS",
        pairing_button("device_mesh.approve_enrollment", kApproveEnrollmentKey, kHomeServerKind, "Pair home server"),
        pairing_outcome(kHomeServerKind).value_or(""), ws::section_stack(std::move(rows)));
  }

  WidgetBox home_peer_card(const services::HomePeerRegistration& peer) {
    const std::string& node = peer.device_node_id;
    const bool removing = state_.pending_removals.contains(node);
    const auto status_entry = state_.home_peer_status.find(node);
    // A peer with no status entry yet is shown as "Checking…", which gives a busy "Checking"
    // badge.
    const std::string status = status_entry != state_.home_peer_status.end() ? status_entry->second : "Checking…";
    const AvailabilityBadge badge = availability_badge(status);

    std::vector<WidgetBox> rows;
    // The name field is keyed per node id. The Rename press reads it, and the peer's current label
    // is only a placeholder.
    const std::string name_key = home_peer_key("name", node);
    rows.push_back(ws::described_setting_row_fixed(
        "Name", "Name this home server",
        std::make_unique<orvo_ui::TextInput>(
            controls_.text_input(name_key).with_placeholder(peer.label))));
    rows.push_back(ws::described_setting_row("Apply name", "Updates the authenticated home server",
                                             press(home_peer_key("rename", node), "Rename")));
    rows.push_back(ws::described_setting_row("Availability", status, ws::tone_badge(badge.text, badge.tone)));
    const std::string remove_key = home_peer_key("remove", node);
    // As with a device: Cancel takes the place of the button that asked, and the removal is
    // confirmed under the warning it follows.
    if (removing) {
      rows.push_back(ws::described_setting_row(
          "Files are not remotely erased",
          "Revoking stops this server receiving new changes. Make sure another device has any files whose only full "
          "copy is here.",
          danger_press(home_peer_key("confirm_remove", node), remove_key, "Revoke & remove")));
    }
    return ws::titled_card_with_accessory(
        peer.label, removing ? cancel_press(home_peer_key("cancel_remove", node)) : press(remove_key, "Remove server"),
        ws::section_stack(std::move(rows)));
  }

  WidgetBox services_card() {
    std::vector<WidgetBox> rows;
    for (const ServiceRow& service : kServiceRows) {
      rows.push_back(ws::described_setting_row(
          service.title, service.help,
          toggle(service.id, state_.config.services.*service.value, catalogues::device_mesh_toggle_binding(service.action))));
    }
    return ws::titled_card("Device services", ws::section_stack(std::move(rows)));
  }

  const MeshPageState& state_;
  DocumentControls& controls_;
  PaneWorkspaces workspaces_;
  // Iterators into state_.trusted_devices: valid only while that vector is unchanged, which the
  // builder's short life ensures.
  std::vector<FleetDeviceRow>::const_iterator target_;
  std::vector<FleetDeviceRow>::const_iterator source_;
};

}  // namespace

// The inverse of the replication choices: PerResource has no choice of its own and shows as "On
// demand".
std::string_view replication_label(ReplicationKind kind) {
  switch (kind) {
    case ReplicationKind::WorkspaceOnly: return "Workspace state";
    case ReplicationKind::Full: return "Full workspace copy";
    case ReplicationKind::OnDemand:
    case ReplicationKind::PerResource: return "On demand";
  }
  return "On demand";
}

std::string provenance_text(const ProvenanceSource& winner, const std::vector<ProvenanceSource>& differing) {
  // With no differing sources, only the winner is named: "From Laptop · revision 7".
  if (differing.empty()) return fmt::format("From {}", source_text(winner));
  constexpr std::size_t kNamed = 3;
  std::string names;
  // At most three differing sources are named. With five, three are listed and " and 2 more"
  // follows.
  for (std::size_t i = 0; i < std::min(kNamed, differing.size()); ++i) {
    if (i > 0) names += ", ";
    names += source_text(differing[i]);
  }
  const std::string more =
      differing.size() > kNamed ? fmt::format(" and {} more", differing.size() - kNamed) : std::string();
  return fmt::format("Resolved to {}; differs from {}{}", source_text(winner), names, more);
}

std::unique_ptr<orvo_ui::Widget> build_device_mesh_page(const MeshPageState& state, DocumentControls& controls) {
  // The builder is a temporary; the widgets it returns keep no reference to the state.
  return MeshPageBuilder(state, controls).page();
}

// Copies every field the view reads, so the builder works from a snapshot rather than the pane's
// live members.
MeshPageState DeviceMeshPane::page_state() const {
  MeshPageState state;
  state.config = config_;
  state.status_message = status_message_;
  state.pairing_message = pairing_message_;
  state.workspace_labels = workspace_labels_;
  state.home_peers = home_peers_;
  state.trusted_devices = trusted_devices_;
  state.trusted_devices_error = trusted_devices_error_;
  state.continuity = continuity_;
  state.continuity_answer = continuity_answer_;
  state.continuity_error = continuity_error_;
  state.roaming_provenance = roaming_provenance_;
  state.roaming_provenance_error = roaming_provenance_error_;
  state.home_peer_status = home_peer_status_;
  state.pending_revocations = pending_revocations_;
  state.pending_removals = pending_removals_;
  state.paired_home_server_count = paired_home_server_count_;
  state.sync_status = sync_status_;
  // Derived from whether the pairing command slot is occupied, not from a stored flag.
  state.pairing_running = pairing_command_.has_value();
  state.pairing_kind = pairing_kind_;
  state.pair_candidate = pair_candidate_;
  return state;
}

// Rebuilt from a fresh snapshot each time the view is built, sharing the pane's controls_ for
// document keys.
std::unique_ptr<orvo_ui::Widget> DeviceMeshPane::build_view() { return build_device_mesh_page(page_state(), controls_); }

std::unique_ptr<orvo_ui::Widget> device_mesh_pane(const panes::PaneInputs& inputs) {
  // Wires the pane to the shell's operation, status and parked-operations cells from the inputs.
  // The clock stays the default MeshClock.
  return std::make_unique<DeviceMeshPane>(DeviceMeshPane()
                                              .with_pane_operation(inputs.device_mesh_operation)
                                              .with_operation_status(inputs.operation_status)
                                              .with_parked_operations(inputs.parked_operations));
}

}  // namespace settings::panes::device_mesh
