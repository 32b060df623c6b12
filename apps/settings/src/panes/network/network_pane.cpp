/*
 * Runs the network settings pane: it reads machine state on a worker and merges fresh lists of
 * profiles, Wi-Fi networks, VPN connections and extra wired devices into what is already shown.
 * With RowOrder::Kept, rows the service no longer lists keep their place but are rested and marked
 * gone, while other orders replace the lists outright. Jobs reply over bounded channels, and a job
 * that cannot start is queued as if it had replied. Replies set one status message tied to a card,
 * a place and a source. The pane holds the password and PIN buffers and clears them when it is
 * destroyed or the expanded network changes.
 */
#include "panes/network/network_pane.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_runtime/overloaded.h"
#include "orvo_runtime/text.h"
#include "orvo_ui/widgets/text.h"
#include "panes/document_controls.h"
#include "panes/network/network_keys.h"
#include "panes/pane_inputs.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::network {

namespace {

// Worker replies waiting for the next pass; a job that finds the queue full waits for room.
constexpr std::size_t kReplyCapacity = 256;

// The selection kept while its profile is still saved, else the first profile of the kind; a
// profile no longer read is no editor's target.
std::optional<std::string> keep_selection(const std::optional<std::string>& selected,
                                          const std::vector<net::SavedNetworkProfile>& profiles, std::string_view kind,
                                          const std::set<std::string, std::less<>>& gone) {
  // Example: wireless profiles A and B with B selected give B; if B is in gone, it is skipped and
  // A is returned; if no live profile of the kind is left, the result is nullopt.
  std::optional<std::string> first;
  for (const auto& profile : profiles) {
    if (profile.kind != kind || gone.contains(profile.uuid)) continue;
    // The selection is returned whenever it is reached, so it wins over an earlier first
    // candidate.
    if (selected && profile.uuid == *selected) return selected;
    if (!first) first = profile.uuid;
  }
  return first;
}

}  // namespace

// Both reply channels hold up to 256 entries, and the services are shared so worker jobs can keep
// them alive after the pane is gone.
NetworkPane::NetworkPane(NetworkServices services)
    : PaneGlue("NetworkPane", DirtyRule::AlwaysAskView),
      services_(std::make_shared<const NetworkServices>(std::move(services))) {
  auto [sender, receiver] = orvo_runtime::make_channel<NetworkJobReply>(kReplyCapacity);
  reply_sender_.emplace(std::move(sender));
  reply_receiver_.emplace(std::move(receiver));
  auto [machine_sender, machine_receiver] = orvo_runtime::make_channel<MachineReply>(kReplyCapacity);
  machine_sender_.emplace(std::move(machine_sender));
  machine_receiver_.emplace(std::move(machine_receiver));
  // Without a watch service, watch_ stays as default-constructed.
  if (services_->watch_service) watch_ = services_->watch_service();
  // The first read uses RowOrder::Service, so the lists are filled outright rather than merged.
  start_reading(ReadingScope::Everything, RowOrder::Service);
}

NetworkPane::~NetworkPane() {
  // The view's fields may still hold these buffers: wipe the text now, whoever frees them later.
  for (auto* buffer : {&hotspot_password_, &mobile_pin_, &enterprise_password_}) {
    if (*buffer) (*buffer)->clear();
  }
  for (auto& [ssid, buffer] : wifi_passwords_) {
    if (buffer) buffer->clear();
  }
}

// An rvalue-qualified builder: it moves *this into the result, so the pane it was called on must
// not be used afterwards.
NetworkPane NetworkPane::with_pane_operation(panes::PaneOperationCell cell) && {
  operations_.attach_operation_cell(std::move(cell));
  attached_ = true;
  return std::move(*this);
}

NetworkPane NetworkPane::with_operation_status(panes::OperationStatusCell cell) && {
  operations_.attach_status_cell(std::move(cell));
  status_attached_ = true;
  return std::move(*this);
}

std::optional<orvo_ui::PaneDescriptor> NetworkPane::pane_descriptor() {
  return panes::section_descriptor(sections::SettingsSection::Network);
}

// For example, "Home" gives "Home is no longer available.".
std::string no_longer_available(std::string_view name) { return fmt::format("{} is no longer available.", name); }

// For example, "Home" gives "Forgot Home.".
std::string forgot(std::string_view name) { return fmt::format("Forgot {}.", name); }

void NetworkPane::use_profiles(std::vector<net::SavedNetworkProfile> profiles,
                               std::map<std::string, net::ConnectionProfileSettings> settings, RowOrder order) {
  // The gone set is rebuilt from scratch on every call, from keep_places' vanished rows plus the
  // forgotten ones.
  gone_profiles_.clear();
  if (order == RowOrder::Kept) {
    saved_profiles_ = keep_places(saved_profiles_, std::move(profiles), [](const auto& each) { return each.uuid; },
                                  [&](net::SavedNetworkProfile& profile) { gone_profiles_.insert(profile.uuid); });
    // A profile the person forgot stays rested whatever the service lists meanwhile.
    gone_profiles_.insert(forgotten_profiles_.begin(), forgotten_profiles_.end());
  } else {
    // A fresh order drops the forgotten set too, so a forgotten row is no longer held rested.
    saved_profiles_ = std::move(profiles);
    forgotten_profiles_.clear();
  }
  // Settings are replaced wholesale, not merged per uuid.
  profile_settings_ = std::move(settings);
  // Selections are rechecked only after the gone set is final, so no editor targets a rested
  // profile.
  selected_advanced_profile_ = keep_selection(selected_advanced_profile_, saved_profiles_, kWirelessKind, gone_profiles_);
  selected_ipv4_profile_ = keep_selection(selected_ipv4_profile_, saved_profiles_, kEthernetKind, gone_profiles_);
}

void NetworkPane::forgot_profile(const std::string& uuid, std::string_view name) {
  // The row keeps its place, rested, saying so: the next profile's row never slides under the
  // pointer or takes the focus, so a second click or key forgets nothing more.
  forgotten_profiles_.insert(uuid);
  // Marking the profile gone at once lets keep_selection and live_profiles_of_kind skip it before
  // any reread.
  gone_profiles_.insert(uuid);
  profile_settings_.erase(uuid);
  selected_advanced_profile_ = keep_selection(selected_advanced_profile_, saved_profiles_, kWirelessKind, gone_profiles_);
  selected_ipv4_profile_ = keep_selection(selected_ipv4_profile_, saved_profiles_, kEthernetKind, gone_profiles_);
  say_forgotten(name);
}

void NetworkPane::say_forgotten(std::string_view name) {
  // set_status resets the place to the card foot, so the Row placement has to be set after this
  // call.
  set_status(forgot(name), StatusCard::Profiles);
  // The forgotten row says it in its own place.
  status_place_ = StatusPlace::Row;
}

// Rested profiles stay in saved_profiles_ but are left out here because profile_gone reports them.
std::vector<net::SavedNetworkProfile> NetworkPane::live_profiles_of_kind(std::string_view kind) const {
  auto profiles = profiles_of_kind(saved_profiles_, kind);
  std::erase_if(profiles, [&](const auto& profile) { return profile_gone(profile.uuid); });
  return profiles;
}

void NetworkPane::use_vpn_connections(std::vector<net::VpnConnection> connections, RowOrder order) {
  std::vector<VpnConnectionRow> rows;
  // Each connection's name is moved into its row, so connections must not be read after this loop.
  for (auto& connection : connections) rows.push_back({std::move(connection.name), connection.active});
  if (order != RowOrder::Kept) {
    vpn_connections_ = std::move(rows);
    return;
  }
  vpn_connections_ = keep_places(vpn_connections_, std::move(rows), [](const auto& each) { return each.name; },
                                 [](VpnConnectionRow& row) {
                                   // A VPN the service no longer lists keeps its row, shown
                                   // inactive and marked gone.
                                   row.active = false;
                                   row.gone = true;
                                 });
}

void NetworkPane::use_networks(std::vector<net::WifiNetwork> networks, RowOrder order) {
  // gone_networks_ is rebuilt by the callback below; a non-Kept order leaves it empty.
  gone_networks_.clear();
  if (order != RowOrder::Kept) {
    wifi_networks_ = std::move(networks);
    return;
  }
  wifi_networks_ = keep_places(wifi_networks_, std::move(networks), [](const auto& each) { return each.ssid; },
                               [&](net::WifiNetwork& network) {
                                 // Out of range: no signal, neither joined nor being joined.
                                 network.signal_bars = 0;
                                 // A vanished network is shown as out of range, with zero bars,
                                 // and its ssid is recorded as gone.
                                 network.in_use = 0;
                                 network.connecting = false;
                                 gone_networks_.insert(network.ssid);
                               });
}

void NetworkPane::use_more_wired(orvo_doc::Document& document, std::vector<net::WiredState> devices, RowOrder order) {
  // The card's own device is not shown twice, also when it became the card's own only now.
  const auto own = [&](const net::WiredState& device) { return device.interface == wired_.interface; };
  // The card's own interface is removed from the new list here.
  std::erase_if(devices, own);
  std::vector<WiredDeviceRow> rows;
  for (auto& device : devices) rows.push_back({std::move(device)});
  if (order == RowOrder::Kept) {
    // The shown rows are filtered by the same rule, so a device that has just become the card's
    // own does not stay behind as a gone row.
    std::vector<WiredDeviceRow> shown = more_wired_;
    std::erase_if(shown, [&](const WiredDeviceRow& row) { return own(row.state); });
    rows = keep_places(shown, std::move(rows), [](const WiredDeviceRow& row) { return row.state.interface; },
                       [](WiredDeviceRow& row) {
                         row.state.enabled = false;
                         row.state.connecting = false;
                         row.gone = true;
                       });
  }
  more_wired_ = std::move(rows);
  // Each switch shows what its device has; one whose own call is out keeps what the person asked.
  for (const auto& row : more_wired_) {
    // A device without an interface uses "", which gives the key "network.wired.".
    const std::string interface = row.state.interface.value_or("");
    // While a "wired.<interface>" task is running, the switch is not overwritten, so the value the
    // person chose stays until the call answers.
    if (!task_running("wired." + interface)) write_back(document, object_, wired_device_key(interface), row.state.enabled);
  }
}

void NetworkPane::start_reading(ReadingScope scope, RowOrder order) {
  // Each reading gets a number. A reply marks itself latest only if no reading started after it:
  // if readings 1 and 2 are started, reading 1's reply is not latest.
  const std::uint64_t number = ++readings_started_;
  // The card's wired interface is passed only when places are kept.
  std::optional<std::string> wired = order == RowOrder::Kept ? wired_.interface : std::nullopt;
  call_on_worker<Reading<MachineReading>>(
      "read",
      [services = services_, scope, order, wired = std::move(wired)]() -> Reading<MachineReading> {
        return read_machine(*services, scope, order, wired);
      },
      [number](NetworkPane& pane, orvo_doc::Document& document, Reading<MachineReading> reading) {
        if (reading) {
          reading->latest = number == pane.readings_started_;
          pane.use_reading(document, std::move(*reading));
          return;
        }
        orvo_log::warn("network state could not be read", {{"error", reading.error().text}});
        // Failures are always logged, but a status is set only while the pane has not yet loaded;
        // later failures leave the shown state as it is.
        if (!pane.loaded_) {
          pane.loaded_ = true;
          pane.set_status(pane.failure_text("Could not read the network state", reading.error()));
        }
      });
}

void NetworkPane::follow_service(orvo_doc::Document& document) {
  const auto change = watch_.follow(presence_);
  // What was said of the service before it came or went is no longer so.
  if (change != ServiceWatch::Change::None && status_source_ == StatusSource::NetworkService) {
    status_message_.reset();
  }
  switch (change) {
    case ServiceWatch::Change::Appeared:
      // A full read starts now, so a pending reread would be redundant.
      reread_wanted_ = false;
      start_reading(ReadingScope::Everything, RowOrder::Kept);
      mark_structure_dirty();
      break;
    case ServiceWatch::Change::Vanished:
      forget_machine(document);
      break;
    case ServiceWatch::Change::None:
      break;
  }
  // A device change only raises the flag; reread_if_wanted starts the read later.
  if (watch_.take_devices_changed()) reread_wanted_ = true;
}

void NetworkPane::reread_if_wanted() {
  // While a read is running, the flag stays set, so the reread is deferred rather than dropped.
  if (!reread_wanted_ || task_running("read")) return;
  reread_wanted_ = false;
  start_reading(ReadingScope::Everything, RowOrder::Kept);
}

void NetworkPane::forget_machine(orvo_doc::Document& document) {
  reread_wanted_ = false;
  wifi_networks_.clear();
  gone_networks_.clear();
  gone_profiles_.clear();
  forgotten_profiles_.clear();
  more_wired_.clear();
  wired_gone_ = false;
  // A switch shows no state the page cannot know: it rests off until the service is read again.
  wifi_enabled_ = false;
  wifi_known_ = false;
  wired_ = {};
  radio_ = {};
  for (std::string_view key : {kWifiEnabledKey, kWiredEnabledKey, kAirplaneModeKey, kHotspotKey, kMobileBroadbandKey}) {
    // Only keys that already hold a bool are written false; a key never seeded stays absent.
    if (!lib::read_bool(document, object_, key).has_value()) continue;
    write_back(document, object_, key, false);
  }
  connectivity_ = net::Connectivity::NotTested;
  saved_profiles_.clear();
  profile_settings_.clear();
  vpn_connections_.clear();
  mobile_sims_.clear();
  hotspot_clients_.clear();
  diagnostics_.reset();
  mark_structure_dirty();
}

void NetworkPane::take_machine_replies(orvo_doc::Document& document) {
  auto take = [&](MachineReply& reply) {
    // The task is removed before apply, so task_running is false while the reply is applied.
    if (auto found = tasks_.find(reply.task); found != tasks_.end()) tasks_.erase(found);
    reply.apply(*this, document);
    mark_structure_dirty();
  };
  // Calls that could not start are handled before channel replies.
  while (!unstarted_calls_.empty()) {
    MachineReply reply = std::move(unstarted_calls_.front());
    unstarted_calls_.pop_front();
    take(reply);
  }
  while (true) {
    auto received = machine_receiver_->try_recv();
    // try_recv yields a variant; any result that is not a MachineReply ends the drain.
    auto* reply = std::get_if<MachineReply>(&received);
    if (!reply) return;
    take(*reply);
  }
}

bool NetworkPane::operation_is_current(const NetworkOperation& operation) const {
  // With no status cell attached, every operation counts as current.
  if (!status_attached_) return true;
  return operations_.status_cell().snapshot().is_running(handed_operation_key(panes::PaneOperation(operation)));
}

bool NetworkPane::nothing_running() const {
  return !std::holds_alternative<panes::OperationStatus::Running>(operations_.status_cell().snapshot());
}

void NetworkPane::set_status(std::string message, StatusCard card, StatusSource source) {
  status_message_ = std::move(message);
  status_card_ = card;
  status_source_ = source;
  status_place_ = StatusPlace::CardFoot;
  // Setting any status clears the wired row answer, so at most one message is shown at a time.
  wired_answered_.reset();
  mark_structure_dirty();
}

void NetworkPane::answer_wired_switch(std::string_view interface, std::string message) {
  set_status(std::move(message), StatusCard::Wired);
  // This must follow set_status, which resets both the place and the answered interface.
  status_place_ = StatusPlace::Row;
  wired_answered_ = std::string(interface);
}

std::optional<std::string> NetworkPane::wired_switch_answer(std::string_view interface) const {
  // Yields the message only for a Row-placed answer to this exact interface.
  if (!status_message_ || status_place_ != StatusPlace::Row || wired_answered_ != interface) return std::nullopt;
  return status_message_;
}

std::string NetworkPane::failure_text(std::string_view what, const orvo_runtime::Failure& error) {
  const bool was_missing = presence_.missing();
  std::string text = presence_.failed_call(what, error);
  // The structure is marked dirty only when the call flips the service's missing state.
  if (presence_.missing() != was_missing) mark_structure_dirty();
  return text;
}

void NetworkPane::publish_outcome(const NetworkOperation& operation, PaneOutcome outcome) {
  // Wired, airplane, hotspot, mobile and diagnostics operations have their own cards; every other
  // operation reports on the Wi-Fi card.
  const StatusCard card = std::visit(
      orvo_runtime::Overloaded{
          [](const NetworkOperation::SetWiredEnabled&) { return StatusCard::Wired; },
          [](const NetworkOperation::SetAirplaneMode&) { return StatusCard::Airplane; },
          [](const NetworkOperation::SetHotspot&) { return StatusCard::Hotspot; },
          [](const NetworkOperation::SetMobileBroadband&) { return StatusCard::Mobile; },
          [](const NetworkOperation::RunDiagnostics&) { return StatusCard::Diagnostics; },
          [](const auto&) { return StatusCard::Wifi; },
      },
      static_cast<const NetworkOperation::variant&>(operation));
  set_status(outcome.message, card);
  const auto* in_hand = operations_.in_hand();
  if (!in_hand) return;
  const auto* handed = std::get_if<NetworkOperation>(&in_hand->operation());
  // The pane operation is finished only if the operation in hand equals this one; otherwise only
  // the status changes.
  if (handed && *handed == operation) operations_.finish(std::move(outcome));
}

const std::shared_ptr<orvo_secret::SecretBuffer>& NetworkPane::secret_input(std::string_view field) const {
  // Any field other than kMobilePinField maps to the enterprise password.
  return field == kMobilePinField ? mobile_pin_ : enterprise_password_;
}

std::shared_ptr<orvo_secret::SecretBuffer> NetworkPane::wifi_password(std::string_view ssid) const {
  const auto found = wifi_passwords_.find(ssid);
  // Gives nullptr for an ssid that has no buffer, meaning it is not the expanded network.
  return found == wifi_passwords_.end() ? nullptr : found->second;
}

void NetworkPane::set_expanded_network(orvo_doc::Document& document, std::optional<std::string> ssid) {
  if (ssid == expanded_network_) return;
  (void)document.put(object_, kExpandedKey, orvo_doc::ScalarValue::str(ssid.value_or("")));
  // The new buffer is made before the old one is cleared and erased, so at most the expanded
  // network holds a buffer.
  if (ssid && !wifi_passwords_.contains(*ssid)) wifi_passwords_.emplace(*ssid, orvo_secret::SecretBuffer::make());
  if (expanded_network_) {
    if (auto found = wifi_passwords_.find(*expanded_network_); found != wifi_passwords_.end()) {
      found->second->clear();
      wifi_passwords_.erase(found);
    }
  }
  expanded_network_ = std::move(ssid);
  mark_structure_dirty();
}

void NetworkPane::connect_wifi(std::string_view ssid, std::uint8_t kind, std::optional<orvo_secret::SecretString> passphrase,
                               bool lookup) {
  // A second join for an ssid already joining is ignored.
  if (std::find(joins_in_flight_.begin(), joins_in_flight_.end(), ssid) != joins_in_flight_.end()) return;
  joins_in_flight_.emplace_back(ssid);
  // The join is said beside its network; an earlier Wi-Fi outcome would contradict it.
  if (status_card_ == StatusCard::Wifi) status_message_.reset();
  mark_structure_dirty();
  WifiJoinRequest request{std::string(ssid), kind, std::move(passphrase), lookup, sharing_available_};
  if (auto started = start_wifi_join(*reply_sender_, services_->dispatcher, services_->continuity, std::move(request), {});
      !started) {
    // A join that fails to start is queued as a failed WifiJoin reply and handled like a worker's
    // answer.
    unstarted_jobs_.push_back(NetworkJobReply{job::WifiJoin{std::string(ssid)}, outcome::Failed{started.error()}});
  }
}

void NetworkPane::start_mobile_profile(std::string name, std::string apn) {
  set_status("Creating mobile profile…", StatusCard::Mobile);
  if (auto started = network::start_mobile_profile(*reply_sender_, services_->create_mobile_profile, std::move(name),
                                                   std::move(apn), {});
      !started) {
    unstarted_jobs_.push_back(NetworkJobReply{job::MobileProfile{}, outcome::Failed{started.error()}});
  }
}

void NetworkPane::start_sim_unlock(std::optional<std::string> sim) {
  orvo_secret::SecretString pin = mobile_pin_->take();
  // A wrong attempt uses up one of the SIM's few tries: an empty PIN is never sent.
  if (pin.empty()) {
    set_status(std::string(kEnterPinFirst), StatusCard::Mobile, StatusSource::Elsewhere);
    return;
  }
  set_status("Unlocking SIM…", StatusCard::Mobile, StatusSource::Elsewhere);
  if (auto started = network::start_sim_unlock(*reply_sender_, services_->unlock_mobile_sim_on, std::move(sim),
                                               std::move(pin), {});
      !started) {
    unstarted_jobs_.push_back(NetworkJobReply{job::SimUnlock{}, outcome::Failed{started.error()}});
  }
}

void NetworkPane::start_enterprise_wifi(net::EnterpriseWifiConfiguration configuration) {
  // The password is taken from its buffer before the job starts, whether or not the job starts.
  orvo_secret::SecretString password = enterprise_password_->take();
  set_status("Connecting to enterprise Wi-Fi…", StatusCard::Enterprise);
  if (auto started = network::start_enterprise_wifi(*reply_sender_, services_->connect_enterprise_wifi,
                                                    std::move(configuration), std::move(password), {});
      !started) {
    unstarted_jobs_.push_back(NetworkJobReply{job::EnterpriseWifi{}, outcome::Failed{started.error()}});
  }
}

void NetworkPane::start_ca_chooser() {
  // Only one chooser can be open; the channel holds the single choice.
  if (ca_chooser_) return;
  auto [sender, receiver] = orvo_runtime::make_channel<CaChoice>(1);
  if (auto started = network::start_ca_chooser(std::move(sender), services_->choose_ca_certificate, {}); !started) {
    set_status(failure_sentence("Could not choose certificate", started.error()), StatusCard::Enterprise,
               StatusSource::Elsewhere);
    // On failure ca_chooser_ stays empty, so a later press can try again.
    return;
  }
  ca_chooser_.emplace(std::move(receiver));
}

std::expected<net::HotspotConfiguration, std::string> NetworkPane::hotspot_configuration(std::string_view name,
                                                                                         std::string_view band) const {
  if (auto refused = orvo_runtime::text::written_name_refusal("the hotspot name", name)) {
    return std::unexpected(std::move(*refused));
  }
  net::HotspotConfiguration configuration;
  configuration.ssid = std::string(name);
  // The password is copied, so the hotspot buffer keeps its text.
  configuration.password = hotspot_password_->copy();
  // "2.4 GHz" maps to 1, "5 GHz" to 2, and any other text to 0.
  configuration.band = band == "2.4 GHz" ? 1 : band == "5 GHz" ? 2 : 0;
  if (auto valid = configuration.validate(); !valid) return std::unexpected(std::move(valid.error().text));
  return configuration;
}

std::unique_ptr<orvo_ui::Widget> NetworkPane::build_view() { return content(); }

std::unique_ptr<orvo_ui::Widget> network_pane(const panes::PaneInputs& inputs) {
  // The builders are chained on a temporary, matching their rvalue-only overloads.
  return std::make_unique<NetworkPane>(
      NetworkPane().with_pane_operation(inputs.pane_operation).with_operation_status(inputs.operation_status));
}

}  // namespace settings::panes::network
