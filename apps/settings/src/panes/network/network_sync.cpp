// The network pane's pass: chooser and worker replies, seeding, the handed-over operation, the
// switches, the VPN and saved-profile actions, diagnostics and refresh, and the end of the
// operation in hand.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_runtime/overloaded.h"
#include "panes/document_controls.h"
#include "panes/network/network_keys.h"
#include "panes/network/network_pane.h"

namespace settings::panes::network {

namespace {

using actions::NetworkOperation;
using orvo_doc::ScalarValue;

using orvo_runtime::Overloaded;

// Counts a key as absent both when the lookup gives nothing and when it gives an empty value, so
// the seeding helpers below leave any value already in the document alone.
bool absent(const orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key) {
  auto value = document.get(object, key);
  return !value || !value->has_value();
}

// Goes through lib::put_if_changed and discards its result; the switch and button keys are written
// with it both when seeding and when reset to false.
void put_bool(orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key, bool value) {
  (void)lib::put_if_changed(document, object, key, ScalarValue::boolean(value));
}

// Uses a plain document.put, since a key that is absent has nothing to compare against.
void put_str_if_absent(orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key, std::string value) {
  if (absent(document, object, key)) (void)document.put(object, key, ScalarValue::str(std::move(value)));
}

void put_bool_if_absent(orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key, bool value) {
  if (absent(document, object, key)) put_bool(document, object, key, value);
}

// A text field's value, written only when absent, and kept as a Text object.
void seed_text(orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key, std::string value) {
  // The string is put first and the key then made a Text object, so the field starts with the
  // seeded value only when the document had none.
  put_str_if_absent(document, object, key, std::move(value));
  (void)lib::ensure_text_object(document, object, key);
}

std::string join_list(const std::vector<std::string>& items) {
  std::string joined;
  for (const auto& item : items) {
    if (!joined.empty()) joined += ", ";
    joined += item;
  }
  return joined;
}

// The word the status sentences end with: wifi_sentence(true) gives "Wi-Fi enabled.",
// wired_sentence(false) gives "Wired networking disabled.".
std::string on_off(bool enabled) { return enabled ? "enabled" : "disabled"; }

// The three radios, in the order the pass handles and seeds them.
struct Radio {
  // Pointer to this radio's member of net::RadioState; an unset optional means the machine did not
  // report that radio, and the pass then neither seeds nor switches it.
  std::optional<bool> net::RadioState::*field;
  // The document key of the radio's switch, read by sync_radio_actions and written by hand_over
  // and use_reading.
  std::string_view key;
  // Forms the task name "radio.<word>" that keeps one call per radio out at a time, and the op
  // field of the failure log.
  std::string_view word;
  std::string_view name;     // as a sentence begins with it
  std::string_view subject;  // as "Could not change …" takes it
  // Builds the NetworkOperation for this radio; publish_outcome gets it, and settle_operation
  // finds the radio by comparing what it builds with the operation in hand.
  NetworkOperation (*operation)(bool);
  // The dispatcher member the worker calls with the asked state; it is called through the
  // dispatcher pointer the task captured.
  os_actions::DispatchResult (os_actions::Dispatcher::*set)(bool) const;
};
// Each entry joins a RadioState member, a key, the wording and the dispatcher call, so seeding,
// switching, re-reading and settling all loop over this one table.
constexpr Radio kRadios[] = {
    {&net::RadioState::airplane_mode, kAirplaneModeKey, "airplane", "Airplane mode", "airplane mode",
     [](bool on) { return NetworkOperation(NetworkOperation::SetAirplaneMode{on}); },
     &os_actions::Dispatcher::set_airplane_mode},
    {&net::RadioState::hotspot, kHotspotKey, "hotspot", "Wi-Fi hotspot", "the Wi-Fi hotspot",
     [](bool on) { return NetworkOperation(NetworkOperation::SetHotspot{on}); }, &os_actions::Dispatcher::set_hotspot},
    {&net::RadioState::mobile_broadband, kMobileBroadbandKey, "mobile", "Mobile broadband", "mobile broadband",
     [](bool on) { return NetworkOperation(NetworkOperation::SetMobileBroadband{on}); },
     &os_actions::Dispatcher::set_mobile_broadband},
};

std::string wifi_sentence(bool enabled) { return fmt::format("Wi-Fi {}.", on_off(enabled)); }
// Used for the outcome of the card's own wired switch; wired_device_sentence adds the interface
// for the text beside a device's switch.
std::string wired_sentence(bool enabled) { return fmt::format("Wired networking {}.", on_off(enabled)); }
// Beside a wired device's switch: which device it changed, since the card may show several.
std::string wired_device_sentence(bool enabled, std::string_view interface) {
  // For example, enabled on "eth1" gives "Wired networking enabled on eth1.".
  return fmt::format("Wired networking {} on {}.", on_off(enabled), interface);
}
std::string wired_device_failure(std::string_view interface) {
  // Has no trailing period, since failure_text adds the reason after it.
  return fmt::format("Could not change wired networking on {}", interface);
}
// For the hotspot, enabling gives "Wi-Fi hotspot enabled.".
std::string radio_sentence(const Radio& radio, bool enabled) { return fmt::format("{} {}.", radio.name, on_off(enabled)); }
// For the hotspot this gives "Could not change the Wi-Fi hotspot", to which settle_operation or
// failure_text adds the reason.
std::string radio_failure(const Radio& radio) { return fmt::format("Could not change {}", radio.subject); }

// The card of the control that started a job.
StatusCard card_of(const NetworkJob& job) {
  // Both mobile jobs, creating a profile and unlocking a SIM, answer on the Mobile card; each job
  // kind maps to exactly one card.
  return std::visit(Overloaded{
                        [](const job::WifiJoin&) { return StatusCard::Wifi; },
                        [](const job::ProfileShare&) { return StatusCard::Profiles; },
                        [](const job::MobileProfile&) { return StatusCard::Mobile; },
                        [](const job::SimUnlock&) { return StatusCard::Mobile; },
                        [](const job::EnterpriseWifi&) { return StatusCard::Enterprise; },
                    },
                    job);
}

// The reason settle_operation gives when the card has no wired interface, as in "Could not change
// wired networking: wired networking is unavailable on this device".
constexpr std::string_view kWiredUnavailable = "wired networking is unavailable on this device";
// Follows the radio_failure words when a radio's state is unset, as in "Could not change airplane
// mode: its state is not reported".
constexpr std::string_view kRadioUnreported = "its state is not reported";
// Follows "Could not change Wi-Fi power: " when an outside Wi-Fi switch settles on a machine
// without an adapter.
constexpr std::string_view kNoAdapter = "no Wi-Fi adapter is present";

}  // namespace

void NetworkPane::sync(orvo_ui::SyncContext& context) {
  // A pane that is not attached and holds its own document switches to the frame's document before
  // the shared glue runs the pass.
  if (!attached_ && own_document()) use_frame_document();
  PaneGlue::sync(context);
}

void NetworkPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  // With no document there is no key to read or write, so the whole pass, replies included, waits
  // for the next frame.
  if (!document) return;
  orvo_doc::Document& working = *document;
  // Replies and the chooser's answer are taken before hand_over and the sync steps, so every
  // comparison below sees the state those replies left.
  follow_service(working);
  take_machine_replies(working);
  take_ca_choice(working);
  take_worker_replies(working);
  // Before loading and seeding this only takes the next operation; its key is written later, once
  // the pane knows the machine.
  hand_over(working);
  // Until the first look at the machine has come back there is nothing to compare with.
  if (!loaded_) return;
  if (needs_seeding_) {
    // Seeding runs once after the first reading; hand_over runs again straight after it, so a
    // waiting operation's key is written over the false values seeding just put in, such as the
    // refresh key.
    seed(working);
    hand_over(working);
  }
  sync_wired_and_wifi(working);
  sync_more_wired(working);
  sync_radio_actions(working);
  sync_vpn_switches(working);
  sync_saved_profiles(working);
  sync_profile_shares(working);
  sync_hotspot(working);
  sync_profile_pickers(working);
  sync_ipv4(working);
  sync_mobile_profile(working);
  sync_editor_toggles(working);
  sync_diagnostics(working);
  sync_policy(working);
  sync_sim_unlock(working);
  sync_enterprise(working);
  sync_captive_portal(working);
  sync_vpn_tool(working);
  sync_refresh(working);
  sync_expanded(working);
  sync_connect_and_join(working);
  // Read a second time so that replies arriving during the pass, and share jobs that failed to
  // start in sync_profile_shares, are shown in the same frame.
  take_machine_replies(working);
  take_worker_replies(working);
  reread_if_wanted();
  // Runs last, once every sync step has had its chance to start a task; settle_operation does
  // nothing while any task is out.
  settle_operation();
}

void NetworkPane::take_ca_choice(orvo_doc::Document& document) {
  // Only present while a choice is out; a chooser is never polled twice after it answers.
  if (!ca_chooser_) return;
  auto received = ca_chooser_->try_recv();
  if (auto* error = std::get_if<orvo_runtime::TryRecvError>(&received)) {
    // Empty means the person is still choosing; any other receive error falls through to the
    // reset, which drops the chooser and says nothing.
    if (*error == orvo_runtime::TryRecvError::Empty) return;
  } else {
    CaChoice& choice = std::get<CaChoice>(received);
    // Three cases: a chooser error becomes a failure on the Enterprise card; no usable path is
    // dropped silently; a path replaces the whole CA field.
    if (!choice) {
      set_status(failure_sentence("Could not choose certificate", choice.error()), StatusCard::Enterprise,
                 StatusSource::Elsewhere);
    } else if (*choice) {
      if (auto text = lib::ensure_text_object(document, object_, kEnterpriseCaKey)) {
        // The splice counts characters, not bytes.
        std::size_t characters = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx, so only the other bytes are counted:
        // "café" is 5 bytes and 4 characters, and splicing 4 from 0 replaces the whole text.
        for (unsigned char byte : document.text(*text).value_or("")) characters += (byte & 0xC0) != 0x80;
        (void)document.splice_text(*text, 0, characters, **choice);
      }
      set_status("CA certificate selected.", StatusCard::Enterprise, StatusSource::Elsewhere);
    }
  }
  // The chooser answers once, so it is dropped after any answer, error or disconnection, and the
  // next pick starts a new one.
  ca_chooser_.reset();
  // The status and the CA field have changed, so the pane's layout is marked for rebuilding.
  mark_structure_dirty();
}

void NetworkPane::take_worker_replies(orvo_doc::Document& document) {
  // Jobs that never started come first, in the order they were queued; their replies were made on
  // this thread and need no receiver.
  while (!unstarted_jobs_.empty()) {
    NetworkJobReply reply = std::move(unstarted_jobs_.front());
    unstarted_jobs_.pop_front();
    handle_reply(document, std::move(reply));
  }
  while (true) {
    auto received = reply_receiver_->try_recv();
    auto* reply = std::get_if<NetworkJobReply>(&received);
    // Stops at the first receive that gives no reply, whether the channel is empty or closed, so
    // the loop never blocks the pass.
    if (!reply) return;
    handle_reply(document, std::move(*reply));
  }
}

void NetworkPane::handle_reply(orvo_doc::Document& document, NetworkJobReply reply) {
  // Label, card and join are taken before the visit, since every outcome branch words its sentence
  // with them.
  const std::string label = job_label(reply.job);
  const StatusCard card = card_of(reply.job);
  const auto* join = std::get_if<job::WifiJoin>(&reply.job);
  // The join is over whatever its outcome, so its SSID leaves joins_in_flight_; std::erase removes
  // every entry equal to it.
  if (join) std::erase(joins_in_flight_, join->ssid);
  // Sharing speaks of the continuity service, unlocking of the modem service.
  const StatusSource source =
      std::holds_alternative<job::ProfileShare>(reply.job) || std::holds_alternative<job::SimUnlock>(reply.job)
          ? StatusSource::Elsewhere
          : StatusSource::NetworkService;
  const auto say = [&](std::string sentence) { set_status(std::move(sentence), card, source); };
  std::visit(
      Overloaded{
          [&](outcome::Failed& failed) {
            // Every failed job is logged with its label and the error text, whatever card it
            // answers on.
            orvo_log::warn("network pane operation failed",
                           {{"op", "network_job"}, {"network_job", label}, {"error", failed.error.text}});
            // Joins speak to the network service; the other jobs to services of their own.
            const std::string what = fmt::format("Could not configure {}", label);
            // Joins and enterprise connections answer on the Wifi and Enterprise cards and go
            // through failure_text; the other jobs' failures go through failure_sentence.
            const bool network_service = card == StatusCard::Wifi || card == StatusCard::Enterprise;
            say(network_service ? failure_text(what, failed.error) : failure_sentence(what, failed.error));
          },
          [&](outcome::Connected& connected) {
            // For example, "Connected to Home." or, with a detail, "Connected to Home. <detail>".
            say(connected.detail ? fmt::format("Connected to {}. {}", label, *connected.detail)
                                 : fmt::format("Connected to {}.", label));
            // A successful join closes the network's open row; other jobs leave it as it was.
            if (join) set_expanded_network(document, std::nullopt);
          },
          [&](outcome::PasswordNeeded& needed) {
            // Only a join opens that network's row for the password, before the sentence is set.
            if (join) set_expanded_network(document, join->ssid);
            // The reason, when given, says why no shared password could be used, for example after
            // a sealed profile.
            say(needed.reason
                    ? fmt::format("Enter the password for {}. Shared password unavailable: {}", label, *needed.reason)
                    : fmt::format("Enter the password for {}.", label));
          },
          [&](outcome::Sealed&) {
            // A sealed share reaches the person's certified devices without the profile's
            // device-specific settings, and the sentence says so.
            say(fmt::format("{} is sealed for your certified devices. Device-specific profile settings were not shared.",
                            label));
          },
          [&](outcome::Message& message) { say(std::move(message.text)); },
      },
      reply.outcome);
  // A join that reached the service, connected or not, is followed by a fresh look at the networks:
  // the Status row and the buttons show what the service reports now, not what they showed before.
  const bool reached = std::holds_alternative<outcome::Connected>(reply.outcome) ||
                       std::holds_alternative<outcome::Failed>(reply.outcome);
  // Only Connected and Failed count as reaching the service; PasswordNeeded, Sealed and Message
  // answers start no reading, and only joins and enterprise jobs start one.
  if (reached && (join || std::holds_alternative<job::EnterpriseWifi>(reply.job))) {
    // A narrow reading keeps the rows in place, so the list does not jump under the person after a
    // join.
    start_reading(ReadingScope::NetworksAndProfiles, RowOrder::Kept);
  }
  // Every reply can change a card's status or an open row, so the layout is marked for rebuilding
  // even when nothing else changed.
  mark_structure_dirty();
}

void NetworkPane::seed(orvo_doc::Document& document) {
  // The if-absent helpers keep what the document already holds; only the button-like keys below
  // are reset to false on every seed.
  put_bool_if_absent(document, object_, kWifiEnabledKey, wifi_enabled_);
  put_bool_if_absent(document, object_, kWiredEnabledKey, wired_.enabled);
  for (const Radio& radio : kRadios) {
    const std::optional<bool>& state = radio_.*radio.field;
    if (!state) break;
    put_bool_if_absent(document, object_, radio.key, *state);
  }
  for (const auto& vpn : vpn_connections_) {
    put_bool_if_absent(document, object_, vpn_key(vpn.name), vpn.active);
    // Each VPN's tool button starts unpressed, unlike its switch, which keeps any value the
    // document already holds.
    put_bool(document, object_, vpn_tool_key(vpn.name), false);
  }
  // Buttons start unpressed so a press left in the document does not act as soon as the page
  // loads.
  for (std::string_view key : {kVpnToolOpenKey, kHotspotApplyKey, kHotspotQrKey}) put_bool(document, object_, key, false);
  seed_text(document, object_, kHotspotSsidKey, hotspot_ssid_);
  put_str_if_absent(document, object_, kHotspotBandKey, hotspot_band_);
  // Turns a selected profile's uuid into the label the picker shows; an unset uuid, or one that is
  // not among the saved profiles, seeds no picker value.
  const auto label_of = [&](const std::optional<std::string>& uuid) -> std::optional<std::string> {
    if (!uuid) return std::nullopt;
    for (const auto& profile : saved_profiles_) {
      if (profile.uuid == *uuid) return profile_label(profile);
    }
    return std::nullopt;
  };
  if (auto label = label_of(selected_advanced_profile_)) put_str_if_absent(document, object_, kAdvancedProfileKey, *label);
  if (auto label = label_of(selected_ipv4_profile_)) put_str_if_absent(document, object_, kIpv4ProfileKey, *label);
  // The remaining text fields become Text objects and the remaining buttons start at false; the
  // two key lists are shared with the pane's other code.
  for (std::string_view key : kSeededTextKeys) (void)lib::ensure_text_object(document, object_, key);
  for (std::string_view key : kSeededFalseKeys) put_bool(document, object_, key, false);
  // PEAP and MSCHAPv2 are the defaults only when the document names no method or phase 2 of its
  // own.
  put_str_if_absent(document, object_, kEnterpriseMethodKey, "PEAP");
  put_str_if_absent(document, object_, kEnterprisePhase2Key, "MSCHAPv2");
  // The first SIM is chosen when there are SIMs and the document names none; with no SIMs the key
  // stays absent.
  if (!mobile_sims_.empty()) put_str_if_absent(document, object_, kMobileSimKey, mobile_sims_.front().label);
  seed_profiles(document);
  put_bool(document, object_, kRefreshKey, false);
  // With no open network the key is seeded with the empty string.
  put_str_if_absent(document, object_, kExpandedKey, expanded_network_.value_or(""));
  // Cleared last, so sync_pane seeds only once and later readings go through seed_profiles alone.
  needs_seeding_ = false;
}

void NetworkPane::seed_profiles(orvo_doc::Document& document) {
  for (const auto& profile : saved_profiles_) {
    // A profile first seen after the first reading (the service started later) is seeded then.
    if (seeded_profiles_.insert(profile.uuid).second) {
      put_bool(document, object_, autoconnect_key(profile.uuid), profile.autoconnect);
      put_bool(document, object_, forget_key(profile.uuid), false);
      put_bool(document, object_, share_key(profile.uuid), false);
    }
    const auto settings = profile_settings_.find(profile.uuid);
    // Settings not read yet skip the insert into seeded_settings_, so a later reading that brings
    // them still seeds them once.
    if (settings == profile_settings_.end() || !seeded_settings_.insert(profile.uuid).second) continue;
    const net::ConnectionProfileSettings& read = settings->second;
    // Unread values fall back to Automatic metering and the permanent MAC policy before being
    // turned into their labels.
    put_str_if_absent(document, object_, metered_key(profile.uuid),
                      std::string(metered_label(read.metered.value_or(net::Metered::Automatic))));
    put_str_if_absent(document, object_, mac_key(profile.uuid),
                      std::string(mac_policy_label(read.mac_policy.value_or(net::MacPolicy::Permanent))));
    // The outer optional says the proxy was read; an empty inner value seeds an empty field.
    if (read.proxy) seed_text(document, object_, proxy_key(profile.uuid), read.proxy->value_or(""));
    // The IPv4 fields are seeded only when the method could be read, so the automatic switch never
    // shows a guess.
    if (!read.method_readable) continue;
    put_bool_if_absent(document, object_, ipv4_key(profile.uuid, "automatic"), read.automatic);
    seed_text(document, object_, ipv4_key(profile.uuid, "address"), join_list(read.addresses));
    seed_text(document, object_, ipv4_key(profile.uuid, "gateway"), read.gateway.value_or(""));
    seed_text(document, object_, ipv4_key(profile.uuid, "dns"), join_list(read.dns));
    // The Apply button of each profile's IPv4 editor starts unpressed.
    put_bool(document, object_, ipv4_key(profile.uuid, "apply"), false);
  }
}

void NetworkPane::hand_over(orvo_doc::Document& document) {
  // A switch whose caller gave up goes on on its worker; the next operation is taken meanwhile.
  if (operations_.take_next([](const panes::PaneOperation& operation) {
        return std::holds_alternative<NetworkOperation>(operation);
      })) {
    hand_over_written_ = false;
  }
  // An operation taken before the page knows the machine waits; its key is written once.
  const auto* in_hand = operations_.in_hand();
  // Waits until the page is loaded and seeded, and writes a given operation's key once, even over
  // several passes.
  if (!in_hand || !loaded_ || needs_seeding_ || hand_over_written_) return;
  const auto* taken = std::get_if<NetworkOperation>(&in_hand->operation());
  if (!taken) return;
  // Set before the visit, and the settle step relies on it: an operation is settled only after its
  // key has been written.
  hand_over_written_ = true;
  std::visit(Overloaded{
                 [&](const NetworkOperation::Refresh&) {
                   put_bool(document, object_, kRefreshKey, true);
                   // Marks the next press of Refresh as asked from outside; sync_refresh turns
                   // that into the row order it reads with.
                   refresh_by_ = RefreshBy::Outside;
                 },
                 [&](const NetworkOperation::SetWifiEnabled& op) {
                   // When the Wi-Fi state was never read, wifi_call_forced_ is set so the call
                   // goes out even if the key already matches the state the pane assumed.
                   put_bool(document, object_, kWifiEnabledKey, op.enabled);
                   // A Wi-Fi state that could not be read is not taken as the one asked for.
                   wifi_call_forced_ = !wifi_known_;
                 },
                 [&](const NetworkOperation::SetWiredEnabled& op) { put_bool(document, object_, kWiredEnabledKey, op.enabled); },
                 [&](const NetworkOperation::SetAirplaneMode& op) { put_bool(document, object_, kAirplaneModeKey, op.enabled); },
                 [&](const NetworkOperation::SetHotspot& op) { put_bool(document, object_, kHotspotKey, op.enabled); },
                 [&](const NetworkOperation::SetMobileBroadband& op) {
                   put_bool(document, object_, kMobileBroadbandKey, op.enabled);
                 },
                 [&](const NetworkOperation::RunDiagnostics&) { put_bool(document, object_, kDiagnosticsRunKey, true); },
             },
             static_cast<const NetworkOperation::variant&>(*taken));
}

void NetworkPane::sync_wired_and_wifi(orvo_doc::Document& document) {
  if (no_wifi_adapter()) {
    // The switch rests off; a change asked from outside is refused when the operation settles.
    wifi_call_forced_ = false;
    // On a machine without an adapter, a true key is written back to false unless a Wi-Fi call is
    // still out, and no call is made.
    if (lib::read_bool(document, object_, kWifiEnabledKey) == true && !task_running("wifi")) {
      write_back(document, object_, kWifiEnabledKey, false);
    }
  } else if (auto wanted = lib::read_bool(document, object_, kWifiEnabledKey);
             wanted && (*wanted != wifi_enabled_ || wifi_call_forced_) && !task_running("wifi")) {
    // The forced flag is spent on this check, whichever way it goes, so it causes at most one
    // call.
    wifi_call_forced_ = false;
    const NetworkOperation operation = NetworkOperation::SetWifiEnabled{*wanted};
    // A flip that operation_is_current rejects is written back to the known state and calls
    // nothing.
    if (!operation_is_current(operation)) {
      write_back(document, object_, kWifiEnabledKey, wifi_enabled_);
    } else {
      // The "wifi" task stops later passes from calling again while this call is out; the worker
      // captures only the dispatcher, not the pane.
      call_on_worker<Done>(
          "wifi", [dispatcher = services_->dispatcher, on = *wanted] { return dispatcher->set_wifi(on); },
          [operation, on = *wanted](NetworkPane& pane, orvo_doc::Document& document, Done done) {
            if (done) {
              // Only a successful call updates the known state and marks it read; a failure writes
              // the key back to the last known state.
              pane.wifi_enabled_ = on;
              pane.wifi_known_ = true;
              pane.publish_outcome(operation, PaneOutcome::success(wifi_sentence(on)));
              return;
            }
            orvo_log::warn("network pane dispatch failed", {{"op", "set_wifi"}, {"error", done.error().text}});
            write_back(document, pane.object_, kWifiEnabledKey, pane.wifi_enabled_);
            pane.publish_outcome(operation, PaneOutcome::failure(pane.failure_text("Could not change Wi-Fi power", done.error())));
          });
    }
  }
  auto wanted = lib::read_bool(document, object_, kWiredEnabledKey);
  // While the card's device is gone its switch stays off and nothing is called, not even the
  // dispatcher's own wired call.
  if (wired_gone_) {
    // The card's device went: its switch rests off, and a flip that came meanwhile changes
    // nothing, least of all another device.
    if (wanted == true && !task_running("wired")) {
      write_back(document, object_, kWiredEnabledKey, false);
      // Answered beside the switch with the device's name; an unnamed device is named by the empty
      // string.
      answer_wired_switch(wired_.interface.value_or(""), no_longer_available(wired_.interface.value_or("")));
    }
    return;
  }
  // Nothing to do when the key is unread, already matches the device, or a wired call is still
  // out.
  if (!wanted || *wanted == wired_.enabled || task_running("wired")) return;
  const NetworkOperation operation = NetworkOperation::SetWiredEnabled{*wanted};
  // A wired switch flipped in the pane has no action of its own: it acts while nothing else runs.
  if (!wired_.interface || !(operation_is_current(operation) || nothing_running())) {
    // With no device to name, or with another operation in hand, the switch is put back to the
    // device's state.
    write_back(document, object_, kWiredEnabledKey, wired_.enabled);
    return;
  }
  // The switch acts on the device the card shows.
  call_on_worker<Done>(
      "wired",
      [services = services_, interface = *wired_.interface, on = *wanted] {
        // The interface is captured when the call starts; without set_wired_device the
        // dispatcher's set_wired acts on the device it chooses.
        return services->set_wired_device ? services->set_wired_device(interface, on)
                                          : services->dispatcher->set_wired(on);
      },
      [operation, on = *wanted, interface = *wired_.interface](NetworkPane& pane, orvo_doc::Document& document,
                                                                Done done) {
        if (done) {
          // The card may name another device by the time the reply comes, so only the device that
          // was switched gets the new state.
          if (pane.wired_.interface == interface) pane.wired_.enabled = on;
          pane.publish_outcome(operation, PaneOutcome::success(wired_sentence(on)));
          pane.answer_wired_switch(interface, wired_device_sentence(on, interface));
          return;
        }
        orvo_log::warn("network pane dispatch failed", {{"op", "set_wired"}, {"error", done.error().text}});
        // If the device went while the call was out, the switch rests off rather than showing the
        // old state.
        write_back(document, pane.object_, kWiredEnabledKey, pane.wired_gone_ ? false : pane.wired_.enabled);
        pane.publish_outcome(operation,
                             PaneOutcome::failure(pane.failure_text("Could not change wired networking", done.error())));
        pane.answer_wired_switch(interface, pane.failure_text(wired_device_failure(interface), done.error()));
      });
}

void NetworkPane::use_wired(orvo_doc::Document& document, net::WiredState wired, RowOrder order) {
  // The device the card names went while the page read by itself (the service then names another,
  // perhaps the one in use): the card keeps naming it, rested, so that a click meant for it never
  // switches another device; the service's choice comes with the person's Refresh.
  if (order == RowOrder::Kept && wired_.interface && wired.interface != wired_.interface) {
    wired_gone_ = true;
    if (!task_running("wired")) write_back(document, object_, kWiredEnabledKey, false);
    return;
  }
  wired_gone_ = false;
  wired_ = std::move(wired);
  // The switch shows the device's state unless a wired call is still out, in which case the
  // person's asked state stays.
  if (!task_running("wired")) write_back(document, object_, kWiredEnabledKey, wired_.enabled);
}

void NetworkPane::sync_more_wired(orvo_doc::Document& document) {
  for (const auto& row : more_wired_) {
    const std::string interface = row.state.interface.value_or("");
    const std::string key = wired_device_key(interface);
    // Each extra device has its own key and task, "wired.<interface>", so their calls run
    // independently of the card's own switch.
    const std::string task = "wired." + interface;
    auto wanted = lib::read_bool(document, object_, key);
    if (!wanted || *wanted == row.state.enabled || task_running(task)) continue;
    // A device that went, or a flip while another operation runs, changes nothing: the switch
    // shows its device again.
    if (row.gone || !services_->set_wired_device || !nothing_running()) {
      write_back(document, object_, key, row.state.enabled);
      if (row.gone) answer_wired_switch(interface, no_longer_available(interface));
      continue;
    }
    call_on_worker<Done>(
        task,
        [services = services_, interface, on = *wanted] { return services->set_wired_device(interface, on); },
        [interface, on = *wanted](NetworkPane& pane, orvo_doc::Document& document, Done done) {
          // The row is looked up again by interface, since the list may have been replaced while
          // the call was out; a row that left is neither updated nor written back.
          auto row = std::find_if(pane.more_wired_.begin(), pane.more_wired_.end(),
                                  [&](const WiredDeviceRow& each) { return each.state.interface == interface; });
          if (done) {
            if (row != pane.more_wired_.end()) row->state.enabled = on;
            pane.answer_wired_switch(interface, wired_device_sentence(on, interface));
            return;
          }
          orvo_log::warn("network pane dispatch failed",
                         {{"op", "set_wired_device"}, {"interface", interface}, {"error", done.error().text}});
          if (row != pane.more_wired_.end()) write_back(document, pane.object_, wired_device_key(interface), row->state.enabled);
          pane.answer_wired_switch(interface, pane.failure_text(wired_device_failure(interface), done.error()));
        });
  }
}

void NetworkPane::sync_radio_actions(orvo_doc::Document& document) {
  for (const Radio& radio : kRadios) {
    const std::optional<bool>& state = radio_.*radio.field;
    const std::string task = fmt::format("radio.{}", radio.word);
    // An unreported radio is never switched, and a radio with its call still out is not called
    // again.
    if (!state || task_running(task)) continue;
    auto wanted = lib::read_bool(document, object_, radio.key);
    if (!wanted || *wanted == *state) continue;
    // Each radio's task is named "radio.<word>", so the three radios can be switched at the same
    // time.
    call_on_worker<Done>(
        task,
        [dispatcher = services_->dispatcher, set = radio.set, on = *wanted] { return ((*dispatcher).*set)(on); },
        [&radio, on = *wanted](NetworkPane& pane, orvo_doc::Document& document, Done done) {
          // radio refers into kRadios, which lasts the whole program, so the reply can still use
          // it after the pass that started the call has ended.
          std::optional<bool>& state = pane.radio_.*radio.field;
          const NetworkOperation operation = radio.operation(on);
          if (done) {
            // On success the pane takes the asked state as the radio's; on failure a reported
            // radio's switch is written back to it.
            state = on;
            pane.publish_outcome(operation, PaneOutcome::success(radio_sentence(radio, on)));
            return;
          }
          orvo_log::warn("radio action failed", {{"op", std::string(radio.word)}, {"error", done.error().text}});
          if (state) write_back(document, pane.object_, radio.key, *state);
          pane.publish_outcome(operation, PaneOutcome::failure(pane.failure_text(radio_failure(radio), done.error())));
        });
  }
}

void NetworkPane::sync_refresh(orvo_doc::Document& document) {
  // take_press consumes the press whatever follows, so a press while a refresh is out is dropped,
  // not queued.
  if (!take_press(document, object_, kRefreshKey)) return;
  // refresh_by_ is reset to Person on every press, so the outside marking from hand_over applies
  // to one press only.
  const RowOrder order = refresh_order(std::exchange(refresh_by_, RefreshBy::Person));
  if (task_running("refresh")) return;
  // Only a kept-order reading is told the card's device, so the device can be followed while the
  // rows stay in place.
  std::optional<std::string> wired = order == RowOrder::Kept ? wired_.interface : std::nullopt;
  call_on_worker<Reading<MachineReading>>(
      "refresh",
      [services = services_, order, wired = std::move(wired)]() -> Reading<MachineReading> {
        // Without request_wifi_scan a refresh reads without rescanning and counts the scan as
        // done.
        Done scan = services->request_wifi_scan ? services->request_wifi_scan() : Done{};
        Reading<MachineReading> reading = read_machine(*services, ReadingScope::Everything, order, wired);
        // The scan result rides in the reading, so the reply can tell a failed rescan from a
        // failed list.
        if (reading) reading->scan = std::move(scan);
        return reading;
      },
      [](NetworkPane& pane, orvo_doc::Document& document, Reading<MachineReading> reading) {
        const NetworkOperation operation = NetworkOperation::Refresh{};
        if (!reading) {
          pane.refresh_failed(pane.failure_text("Could not refresh network list", reading.error()));
          return;
        }
        // The reading first: it tells whether the service is there, which words the outcome.
        Done scan = reading->scan;
        // The scan and the list results are copied out before the reading is moved into
        // use_reading.
        Reading<std::vector<net::WifiNetwork>> networks = reading->networks;
        pane.use_reading(document, std::move(*reading));
        // A failed rescan is reported ahead of the list's result; success is published only when
        // the rescan and the network list both worked.
        if (!scan) {
          orvo_log::warn("rescan failed", {{"op", "request_wifi_scan"}, {"error", scan.error().text}});
          pane.refresh_failed(pane.failure_text("Could not refresh network list", scan.error()));
        } else if (networks) {
          pane.publish_outcome(operation, PaneOutcome::success("Network list refreshed."));
        } else {
          orvo_log::warn("rescan failed", {{"op", "list_wifi_networks"}, {"error", networks.error().text}});
          pane.refresh_failed(pane.failure_text("Could not refresh network list", networks.error()));
        }
      });
}

void NetworkPane::refresh_failed(std::string sentence) {
  // Publishes the failure for the Refresh operation whether it came from an outside call or a
  // press.
  publish_outcome(NetworkOperation::Refresh{}, PaneOutcome::failure(std::move(sentence)));
  // The caption above says the service is missing; beside the button, that it still is.
  if (presence_.missing()) set_status(presence_.still_missing(), StatusCard::Wifi);
}

void NetworkPane::use_reading(orvo_doc::Document& document, MachineReading reading) {
  // loaded_ is set before any early return, so even an ignored first reading lets the pass go on
  // to seed.
  const bool first = !loaded_;
  loaded_ = true;
  // An answer read before the watch saw the service go shows nothing the page can still know.
  if (!first && watch_.present() == false && presence_.missing()) return;
  // Any answer shows the service is there; else the list's failure says whether it is missing.
  const bool everything = reading.scope == ReadingScope::Everything;
  // A narrow reading counts only networks or profiles as an answer; a full one also counts Wi-Fi
  // power or the wired state.
  const bool answered = reading.networks || reading.profiles || (everything && (reading.wifi || reading.wired));
  // A reading overtaken by a later one, or an answer read before the watch saw the service go,
  // says nothing of presence.
  const bool speaks = reading.latest && !(answered && watch_.present() == false);
  // When the reading did not answer, its network list holds an error, and that error decides
  // whether the service is taken as missing.
  if (speaks && answered) {
    presence_.answered();
  } else if (speaks) {
    (void)presence_.failed(reading.networks.error());
  }
  // Only a full reading says whether sharing is available; narrow readings leave the flag as it
  // was.
  if (everything) sharing_available_ = reading.sharing.has_value();
  if (reading.networks) use_networks(std::move(*reading.networks), reading.order);
  if (reading.profiles) {
    use_profiles(std::move(*reading.profiles), std::move(reading.settings), reading.order);
    // Before seeding, seed() writes these keys; after it, new profiles are seeded here as they
    // arrive.
    if (!needs_seeding_) seed_profiles(document);
  }
  // A networks-and-profiles reading stops here and leaves the switch states alone.
  if (reading.scope == ReadingScope::NetworksAndProfiles) return;
  if (first) {
    // What could not be read shows as off, absent or unknown; seeding writes the keys.
    // A missing service is not shown with Wi-Fi on.
    wifi_enabled_ = reading.wifi.value_or(!presence_.missing());
    wifi_known_ = reading.wifi.has_value();
    wired_ = reading.wired.value_or(net::WiredState{});
    // The outer optional says the devices were asked for and the inner result says they were read;
    // both must hold to take the rows.
    if (reading.wired_devices && *reading.wired_devices) {
      use_more_wired(document, std::move(**reading.wired_devices), reading.order);
    }
    radio_ = reading.radio.value_or(net::RadioState{});
    // Runs after the radio state is taken, so a machine without an adapter starts with Wi-Fi off
    // and no rows.
    rest_wifi_without_adapter(document);
    connectivity_ = reading.connectivity.value_or(net::Connectivity::NotTested);
    use_vpn_connections(reading.vpns.value_or(std::vector<net::VpnConnection>{}), reading.order);
    mobile_sims_ = reading.sims.value_or(std::vector<os_actions::modem::MobileSim>{});
    hotspot_clients_ = reading.clients.value_or(std::vector<net::HotspotClient>{});
    return;
  }
  // Every state read again is written into its key, so the next pass does not undo a change made
  // outside the pane; a switch whose own call is still out keeps what the person asked for.
  if (reading.wired) use_wired(document, std::move(*reading.wired), reading.order);
  // Both the outer optional and the inner result must hold; otherwise the extra rows stay as they
  // were.
  if (reading.wired_devices && *reading.wired_devices) {
    use_more_wired(document, std::move(**reading.wired_devices), reading.order);
  }
  if (reading.radio) {
    radio_ = std::move(*reading.radio);
    for (const Radio& each : kRadios) {
      const auto& state = radio_.*each.field;
      // Each reported radio's key follows the machine, except while that radio's own call is out.
      if (state && !task_running(fmt::format("radio.{}", each.word))) write_back(document, object_, each.key, *state);
    }
  }
  // On a machine without an adapter the read Wi-Fi state is ignored, and the switch rests off.
  if (reading.wifi && !no_wifi_adapter()) {
    wifi_enabled_ = *reading.wifi;
    wifi_known_ = true;
    if (!task_running("wifi")) write_back(document, object_, kWifiEnabledKey, wifi_enabled_);
  }
  rest_wifi_without_adapter(document);
  // Hotspot clients and connectivity fall back to empty and NotTested when unread, while SIMs keep
  // their last list.
  hotspot_clients_ = reading.clients.value_or(std::vector<net::HotspotClient>{});
  connectivity_ = reading.connectivity.value_or(net::Connectivity::NotTested);
  if (reading.sims) mobile_sims_ = std::move(*reading.sims);
  // The autoconnect switches follow the profiles as read, except one whose own call is still out.
  for (const auto& profile : saved_profiles_) {
    if (!task_running("autoconnect." + profile.uuid)) {
      write_back(document, object_, autoconnect_key(profile.uuid), profile.autoconnect);
    }
  }
  if (reading.vpns) use_vpn_connections(std::move(*reading.vpns), reading.order);
  for (const auto& vpn : vpn_connections_) {
    if (!task_running("vpn." + vpn.name)) write_back(document, object_, vpn_key(vpn.name), vpn.active);
  }
}

void NetworkPane::rest_wifi_without_adapter(orvo_doc::Document& document) {
  // Does nothing while an adapter is present; without one, it clears the network rows, rests the
  // switch and closes any open row.
  if (!no_wifi_adapter()) return;
  wifi_networks_.clear();
  gone_networks_.clear();
  wifi_enabled_ = false;
  wifi_known_ = false;
  // Before seeding the key is left to seed(), which writes the state already cleared here.
  if (!needs_seeding_ && !task_running("wifi")) write_back(document, object_, kWifiEnabledKey, false);
  if (expanded_network_) set_expanded_network(document, std::nullopt);
}

void NetworkPane::sync_diagnostics(orvo_doc::Document& document) {
  // take_press is checked first, so a press while diagnostics run is consumed and not repeated.
  if (!take_press(document, object_, kDiagnosticsRunKey) || task_running("diagnostics")) return;
  call_on_worker<Reading<net::ConnectionDiagnostics>>(
      "diagnostics", [services = services_] { return services->connection_diagnostics(); },
      [](NetworkPane& pane, orvo_doc::Document&, Reading<net::ConnectionDiagnostics> diagnostics) {
        const NetworkOperation operation = NetworkOperation::RunDiagnostics{};
        if (diagnostics) {
          // The results are kept only on success; a failure leaves the last results in place.
          pane.diagnostics_ = std::move(*diagnostics);
          pane.publish_outcome(operation, PaneOutcome::success("Network diagnostics completed."));
        } else {
          pane.publish_outcome(operation,
                               PaneOutcome::failure(pane.failure_text("Diagnostics unavailable", diagnostics.error())));
        }
      });
}

void NetworkPane::sync_vpn_switches(orvo_doc::Document& document) {
  for (const auto& vpn : vpn_connections_) {
    const std::string key = vpn_key(vpn.name);
    const std::string task = "vpn." + vpn.name;
    auto wanted = lib::read_bool(document, object_, key);
    if (!wanted || *wanted == vpn.active || task_running(task)) continue;
    // A VPN that went is put back to its last state, with a status saying it is no longer
    // available, and no call is made.
    if (vpn.gone) {
      write_back(document, object_, key, vpn.active);
      set_status(no_longer_available(vpn.name), StatusCard::Vpn);
      continue;
    }
    // Each VPN has its own "vpn.<name>" task; the name and asked state are captured when the call
    // starts.
    call_on_worker<Done>(
        task,
        [dispatcher = services_->dispatcher, name = vpn.name, on = *wanted] {
          return dispatcher->set_vpn_connection(name, on);
        },
        [name = vpn.name, on = *wanted](NetworkPane& pane, orvo_doc::Document& document, Done done) {
          // The row is found again by name, since the list may have changed while the call was
          // out.
          auto row = std::find_if(pane.vpn_connections_.begin(), pane.vpn_connections_.end(),
                                  [&](const VpnConnectionRow& each) { return each.name == name; });
          // Success sets no status; a failure is logged and the switch written back without a
          // sentence on the card.
          if (done) {
            if (row != pane.vpn_connections_.end()) row->active = on;
            return;
          }
          orvo_log::warn("VPN action failed", {{"action", "set_vpn_connection"}, {"error", done.error().text}});
          if (row != pane.vpn_connections_.end()) write_back(document, pane.object_, vpn_key(name), row->active);
        });
  }
}

void NetworkPane::sync_saved_profiles(orvo_doc::Document& document) {
  for (const auto& profile : saved_profiles_) {
    const std::string key = autoconnect_key(profile.uuid);
    const std::string task = "autoconnect." + profile.uuid;
    // A profile that is gone, or forgotten, has its switch put back, and any press on it is
    // answered and changes nothing.
    if (profile_gone(profile.uuid)) {
      // Its controls rest; a press that came in the same frame is answered, and changes nothing.
      const bool flipped = lib::read_bool(document, object_, key).value_or(profile.autoconnect) != profile.autoconnect;
      // An unread key counts as unflipped, so an absent key writes nothing back.
      if (flipped) write_back(document, object_, key, profile.autoconnect);
      // take_press is evaluated first, so the forget press is consumed even when the switch flip
      // alone would answer.
      if (take_press(document, object_, forget_key(profile.uuid)) || flipped) {
        if (profile_forgotten(profile.uuid)) {
          say_forgotten(profile.name);
        } else {
          set_status(no_longer_available(profile.name), StatusCard::Profiles);
        }
      }
      continue;
    }
    // Each profile has its own "autoconnect.<uuid>" task, so a flip while its call is out waits
    // for the reply.
    if (auto wanted = lib::read_bool(document, object_, key);
        wanted && *wanted != profile.autoconnect && !task_running(task)) {
      call_on_worker<Done>(
          task,
          [services = services_, uuid = profile.uuid, on = *wanted] {
            return services->set_network_autoconnect(uuid, on);
          },
          [uuid = profile.uuid, name = profile.name, on = *wanted](NetworkPane& pane, orvo_doc::Document& document,
                                                                   Done done) {
            // The profile is found again by uuid, since the list may have changed while the call
            // was out.
            auto saved = std::find_if(pane.saved_profiles_.begin(), pane.saved_profiles_.end(),
                                      [&](const auto& each) { return each.uuid == uuid; });
            if (done) {
              if (saved != pane.saved_profiles_.end()) saved->autoconnect = on;
              return;
            }
            pane.set_status(pane.failure_text(fmt::format("Could not update {}", name), done.error()),
                            StatusCard::Profiles);
            if (saved != pane.saved_profiles_.end()) {
              write_back(document, pane.object_, autoconnect_key(uuid), saved->autoconnect);
            }
          });
    }
    // A second press while the first is out (a double-click, a key pressed twice) asks nothing more.
    if (!take_press(document, object_, forget_key(profile.uuid)) || task_running("forget." + profile.uuid)) continue;
    // The forget task is named "forget.<uuid>"; on success forgot_profile takes over, and on
    // failure the Profiles card gets the reason.
    call_on_worker<Done>(
        "forget." + profile.uuid,
        [services = services_, uuid = profile.uuid] { return services->forget_network_profile(uuid); },
        [uuid = profile.uuid, name = profile.name](NetworkPane& pane, orvo_doc::Document&, Done done) {
          if (!done) {
            pane.set_status(pane.failure_text(fmt::format("Could not forget {}", name), done.error()),
                            StatusCard::Profiles);
            return;
          }
          pane.forgot_profile(uuid, name);
        });
    // Its row rests while the service forgets it.
    mark_structure_dirty();
  }
}

void NetworkPane::sync_profile_shares(orvo_doc::Document& document) {
  for (const auto& profile : saved_profiles_) {
    // Only wireless profiles can be shared, and each share press is consumed here.
    if (profile.kind != kWirelessKind || !take_press(document, object_, share_key(profile.uuid))) continue;
    // A forgotten profile is answered as forgotten before the gone check, which would otherwise
    // speak of it as unavailable.
    if (profile_forgotten(profile.uuid)) {
      say_forgotten(profile.name);
      continue;
    }
    if (profile_gone(profile.uuid)) {
      set_status(no_longer_available(profile.name), StatusCard::Profiles);
      continue;
    }
    set_status(fmt::format("Sealing {} for your devices…", profile.name), StatusCard::Profiles,
               StatusSource::Elsewhere);
    job::ProfileShare share{profile.uuid, profile.name};
    // A share that fails to start is queued as a Failed reply and shown by take_worker_replies
    // later in the same pass.
    if (auto started = start_profile_share(*reply_sender_, services_->continuity, share, {}); !started) {
      unstarted_jobs_.push_back(NetworkJobReply{std::move(share), outcome::Failed{started.error()}});
    }
  }
}

void NetworkPane::settle_operation() {
  const auto* in_hand = operations_.in_hand();
  // Settles only an operation whose key was written and only when no task is out, that is, when
  // the pass started no call for it.
  if (!in_hand || !hand_over_written_ || !tasks_.empty()) return;
  const auto* operation = std::get_if<NetworkOperation>(&in_hand->operation());
  if (!operation) return;
  // Nothing in the pass changed anything for it: the machine is already as asked, or it cannot be.
  const PaneOutcome settled = std::visit(
      Overloaded{
          [](const NetworkOperation::Refresh&) { return PaneOutcome::success("Network list refreshed."); },
          [](const NetworkOperation::RunDiagnostics&) { return PaneOutcome::success("Network diagnostics completed."); },
          [&](const NetworkOperation::SetWifiEnabled& op) {
            // Without an adapter an outside Wi-Fi switch fails with the adapter reason; otherwise
            // the key already matched and the switch counts as done.
            if (no_wifi_adapter()) return PaneOutcome::failure(fmt::format("Could not change Wi-Fi power: {}", kNoAdapter));
            return PaneOutcome::success(wifi_sentence(op.enabled));
          },
          [&](const NetworkOperation::SetWiredEnabled& op) {
            // The checks run in order: a missing service, no device, then a device that went; only
            // when all pass does the switch count as done.
            if (presence_.missing()) return PaneOutcome::failure(presence_.sentence());
            if (!wired_.interface) {
              return PaneOutcome::failure(fmt::format("Could not change wired networking: {}", kWiredUnavailable));
            }
            if (wired_gone_) {
              return PaneOutcome::failure(
                  fmt::format("Could not change wired networking: {}", no_longer_available(*wired_.interface)));
            }
            return PaneOutcome::success(wired_sentence(op.enabled));
          },
          [&](const auto& op) {
            // Only the three radio operations reach this branch, and each has an entry in kRadios,
            // so the search always finds one.
            const Radio& radio = *std::find_if(std::begin(kRadios), std::end(kRadios), [&](const Radio& each) {
              return each.operation(op.enabled) == NetworkOperation(op);
            });
            if (presence_.missing()) return PaneOutcome::failure(presence_.sentence());
            // A radio whose state was never reported fails with the unreported reason rather than
            // counting as done.
            if (!(radio_.*radio.field)) {
              return PaneOutcome::failure(fmt::format("{}: {}", radio_failure(radio), kRadioUnreported));
            }
            return PaneOutcome::success(radio_sentence(radio, op.enabled));
          },
      },
      static_cast<const NetworkOperation::variant&>(*operation));
  // Publishes the settled outcome for the operation in hand.
  publish_outcome(*operation, settled);
}

}  // namespace settings::panes::network
