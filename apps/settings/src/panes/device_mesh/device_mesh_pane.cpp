/*
 * Keeps the Devices & Sync pane's relay configuration, peers, trusted devices and Continuity
 * choices, and turns the shell's operations into changes of them. Each sync pass polls the running
 * commands, takes at most one operation, applies the document's presses and seeds, and refreshes
 * status when it is due. An operation edits config_; if that changes the device policy document, a
 * system setup command is spawned with the document and the operation waits in awaiting_apply_ or
 * awaiting_reapply_ until the command ends. config_ returns to held_config_, the loaded or last
 * applied configuration, when an apply fails. Continuity choices skip the policy and are saved
 * straight to the settings file.
 */
#include "panes/device_mesh/device_mesh_pane.h"

#include <algorithm>
#include <system_error>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "actions/settings_dispatch.h"
#include "lib/settings_document.h"
#include "orvo_runtime/text.h"
#include "settings_store/roaming_provenance.h"

namespace settings::panes::device_mesh {
namespace {

using orvo_relay_protocol::config::DeviceRole;
using orvo_relay_protocol::config::ReplicationKind;
using orvo_relay_protocol::config::ReplicationPolicy;
using orvo_relay_protocol::config::WorkspaceBinding;

// Seeded as the starting reason text of every trusted device row.
constexpr std::string_view kRetiredReason = "Retired";

// Writes a boolean at the document root; the result of put_if_changed is discarded here and in
// put_text.
void put_bool(orvo_doc::Document& document, std::string_view key, bool value) {
  (void)lib::put_if_changed(document, orvo_doc::kRoot, key, orvo_doc::ScalarValue::boolean(value));
}

void put_text(orvo_doc::Document& document, std::string_view key, std::string value) {
  (void)lib::put_if_changed(document, orvo_doc::kRoot, key, orvo_doc::ScalarValue::str(std::move(value)));
}

// Adds a millisecond interval to a deadline and carries nanoseconds that pass a second into secs:
// from 10 s and 900'000'000 ns plus 250 ms, nanos is 1'150'000'000, so secs becomes 11 and nanos
// 150'000'000.
orvo_ui::Deadline later(orvo_ui::Deadline from, std::chrono::milliseconds interval) {
  const std::int64_t nanos = static_cast<std::int64_t>(from.nanos) + (interval.count() % 1000) * 1'000'000;
  from.secs += interval.count() / 1000 + nanos / 1'000'000'000;
  from.nanos = static_cast<std::uint32_t>(nanos % 1'000'000'000);
  return from;
}

}  // namespace

// The document key of one home peer's field: field "name" and node "n1" give
// "device_mesh.home_peer.name.n1.edit".
std::string home_peer_key(std::string_view field, std::string_view device_node_id) {
  return fmt::format("device_mesh.home_peer.{}.{}.edit", field, device_node_id);
}

// Like home_peer_key, but the device is named by the hex of its public key, the same text
// seed_new_rows records in seeded_devices_.
std::string personal_device_key(std::string_view field, const PublicKey& device_public_key) {
  return fmt::format("device_mesh.personal_device.{}.{}.edit", field, device_key_hex(device_public_key));
}

std::string command_detail(std::string_view output, std::string_view fallback) {
  return orvo_runtime::text::command_detail_text(output, fallback);
}

// Every source is read synchronously here. held_config_ starts equal to the loaded configuration,
// so an apply that fails before any has succeeded returns config_ to what was loaded.
DeviceMeshPane::DeviceMeshPane()
    : PaneGlue("DeviceMeshPane", DirtyRule::OwnFlagFirst),
      relay_config_path_(orvo_relay_protocol::config::default_path()) {
  // The status sentence from this load stays in status_message_ until a command outcome replaces
  // it.
  services::RelayStatus relay = services::load_relay_status(relay_config_path_);
  config_ = std::move(relay.config);
  held_config_ = config_;
  status_message_ = std::move(relay.text);

  sync_status_ = services::sync_status(config_, std::chrono::system_clock::now());
  workspace_labels_ = services::workspace_labels(config_);
  home_peers_ = services::load_home_peers();
  paired_home_server_count_ = home_peers_.size();

  load_trusted_devices();

  continuity_ = load_continuity();

  // When no path is known, refresh_status never reloads the provenance.
  roaming_provenance_path_ = settings_store::roaming_provenance::path();
  services::RoamingProvenanceLoad provenance = services::load_roaming_provenance(roaming_provenance_path_);
  roaming_provenance_ = std::move(provenance.provenance);
  roaming_provenance_error_ = std::move(provenance.error);
  roaming_provenance_modified_ = provenance.modified;

  home_peer_last_seen_ = services::load_home_peer_health();
  // Until with_clock replaces it, the first refresh falls one interval from now on the deadline's
  // own clock.
  refresh_deadline_ = orvo_ui::Deadline::after_millis(std::chrono::milliseconds(kRefreshInterval).count());
}

// Attaches the cell the shell hands operations through, which take_operation reads; like the other
// with_ methods it consumes the pane and returns it moved.
DeviceMeshPane DeviceMeshPane::with_pane_operation(OperationCell cell) && {
  operations_.attach_operation_cell(std::move(cell));
  return std::move(*this);
}

// take_operation asks this cell whether the shell still runs an operation that could not be
// parked.
DeviceMeshPane DeviceMeshPane::with_operation_status(panes::OperationStatusCell cell) && {
  operations_.attach_status_cell(std::move(cell));
  return std::move(*this);
}

DeviceMeshPane DeviceMeshPane::with_parked_operations(panes::ParkedOperationsCell cell) && {
  operations_.attach_parked_cell(std::move(cell));
  return std::move(*this);
}

// Recomputes refresh_deadline_ on the injected clock, because the constructor's deadline came from
// Deadline::after_millis rather than from this clock's monotonic time.
DeviceMeshPane DeviceMeshPane::with_clock(MeshClock clock) && {
  clock_ = std::move(clock);
  refresh_deadline_ = later(clock_.monotonic(), kRefreshInterval);
  return std::move(*this);
}

std::optional<orvo_ui::PaneDescriptor> DeviceMeshPane::pane_descriptor() {
  return orvo_ui::PaneDescriptor{"devices-sync", "Devices & Sync", "Change device mesh settings"};
}

// take_commit_pending runs first on every call; the view's needs_commit is asked only when it
// reports nothing pending.
std::optional<orvo_actions::ActionContext> DeviceMeshPane::commit_context() {
  const bool pending = take_commit_pending() || (view() && view()->needs_commit());
  return actions::preference_pane_source(pending, "devices-sync", "Devices & Sync", "Change device mesh settings");
}

// While any of the three commands runs, the pane asks to wake one poll interval from now so that
// its end is noticed; otherwise only a role other than Personal device asks for the periodic
// refresh, and a personal device asks for no wake.
std::optional<orvo_ui::Deadline> DeviceMeshPane::next_wake_deadline() const {
  if (admin_command_ || policy_command_ || pairing_command_) {
    return orvo_ui::Deadline::after_millis(kCommandPollInterval.count());
  }
  if (config_.role != DeviceRole::PersonalDevice) return refresh_deadline_;
  return std::nullopt;
}

// The commands are polled before an operation is taken, so an apply that has just ended clears
// policy_command_ and settles its waiting operations before the next operation decides whether to
// start an apply or wait for a reapply. After a reset every row is seeded again; otherwise only
// rows not yet seeded are written.
void DeviceMeshPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  poll_policy_command();
  poll_pairing_command();
  poll_admin_command();
  take_operation();
  if (document) {
    if (reset_keys_) {
      write_reset_keys(*document);
    } else {
      seed_new_rows(*document);
    }
    read_approve_keys(*document);
    read_trusted_device_keys(*document);
    read_home_peer_keys(*document);
  }
  refresh_when_due();
}

// Returns while the command still runs. On success the status reads Saved unless a reapply is
// pending, in which case the sentence set by the next apply stands; an error or a failing exit
// status gives a Not saved sentence with the command's detail.
void DeviceMeshPane::poll_policy_command() {
  if (!policy_command_) return;
  auto polled = policy_command_->try_wait();
  if (polled && std::holds_alternative<bounded_command::AsyncCommand::Running>(*polled)) return;

  bool apply_again = false;
  bool saved = false;
  if (!polled) {
    status_message_ = "Not saved: " + polled.error().display();
  } else if (const auto& output = std::get<bounded_command::Output>(*polled); output.status.success()) {
    saved = true;
    apply_again = reapply_pending_;
    if (!apply_again) status_message_ = "Saved";
  } else {
    status_message_ = "Not saved: " + command_detail(output.standard_error, "administrator approval was not granted");
  }
  reapply_pending_ = false;
  policy_command_.reset();
  // On success the configuration the command carried becomes the held one, not config_, which may
  // have moved on since; on failure config_ returns to the held one, undoing the changes made
  // while the command ran as well.
  if (saved && applying_config_) held_config_ = std::move(*applying_config_);
  applying_config_.reset();
  if (!saved) restore_held_config();
  // The operations this apply handed over end with it. Those made while it ran end with the next
  // apply, or now when there is none: this one failed (their change is undone with it), or the
  // next could not start.
  end_awaiting(awaiting_apply_, saved ? PaneOutcome::success(std::string(kOperationSucceeded))
                                      : PaneOutcome::failure(status_message_));
  // When the reapply starts, the operations made meanwhile wait on it; when it could not start,
  // apply_device_policy has already set the Not saved sentence they end with.
  if (apply_again && apply_device_policy()) {
    awaiting_apply_ = std::exchange(awaiting_reapply_, {});
  } else {
    end_awaiting(awaiting_reapply_, PaneOutcome::failure(status_message_));
  }
  mark_structure_dirty();
}

// Does nothing when config_ already matches. A deadline of now makes the next refresh_when_due
// recompute the sync status.
void DeviceMeshPane::restore_held_config() {
  if (config_ == held_config_) return;
  config_ = held_config_;
  // The sync status follows the role shown.
  refresh_deadline_ = clock_.monotonic();
  mark_structure_dirty();
}

// The predicate accepts every operation the shell offers. The policy document is rendered before
// and after execute, so only a change to what it carries leads to an apply. Each execute error is
// returned before config_ or the Continuity record is touched, so a failed operation leaves the
// state as it was.
void DeviceMeshPane::take_operation() {
  const DeviceMeshOperation* taken = operations_.take([](const DeviceMeshOperation&) { return true; });
  if (!taken) return;
  // Copied, because the operation is later pushed into an awaiting list and compared in
  // end_operation.
  const DeviceMeshOperation operation = *taken;
  const std::string policy_before = device_policy_document(services::identity_root(), config_);
  if (std::optional<std::string> error = execute(operation)) {
    operations_.finish(PaneOutcome::failure(std::move(*error)));
    return;
  }
  // A Continuity choice is saved by the pane itself and the policy does not carry it: its outcome is
  // that save's, and the administrator is asked nothing.
  const auto* service =
      std::get_if<DeviceMeshOperation::SetService>(&static_cast<const DeviceMeshOperation::variant&>(operation));
  if (service && service->service.starts_with("continuity.")) {
    operations_.finish(continuity_error_ ? PaneOutcome::failure(*continuity_error_)
                                         : PaneOutcome::success(std::string(kOperationSucceeded)));
    return;
  }
  // Only a change of what the policy carries is handed to the system setup. One that leaves it as it
  // was (the role that holds chosen again) holds already, or ends with the setup that carries it.
  const bool changes_policy = device_policy_document(services::identity_root(), config_) != policy_before;
  if (!changes_policy && !policy_command_) {
    // What is shown is what holds: a sentence that a change was not saved (the one this choice
    // turned back from) no longer says what is true.
    if (status_message_.starts_with("Not saved")) {
      status_message_ = "Saved";
      mark_structure_dirty();
    }
    operations_.finish(PaneOutcome::success(std::string(kOperationSucceeded)));
    return;
  }
  if (changes_policy && !policy_command_) {
    // When the apply cannot start, apply_device_policy has already restored held_config_ and set
    // the sentence this failure reports.
    const bool started = apply_device_policy();
    mark_structure_dirty();
    // Any other change holds only once the system setup takes it, so one whose setup cannot start
    // has failed.
    if (!started) {
      operations_.finish(PaneOutcome::failure(status_message_));
      return;
    }
  } else if (changes_policy) {
    // A command already runs: the flag makes poll_policy_command start another apply with the
    // newest config_ once this one succeeds.
    reapply_pending_ = true;
    status_message_ = "Saving latest changes…";
    mark_structure_dirty();
  }
  // It ends when its setup does, which may wait minutes for the administrator: parked, the shell
  // runs other operations meanwhile. Without the shell's parked list it stays in hand till then.
  auto& awaiting = reapply_pending_ ? awaiting_reapply_ : awaiting_apply_;
  // An operation that changed nothing while a command runs also lands here and ends with that
  // command.
  awaiting.push_back(operation);
  if (operations_.park()) return;
  // One the shell no longer runs (its caller gave up) has no one to tell; it must not keep the next
  // operation waiting in the cell.
  if (!operations_.status_cell().snapshot().is_running(operations_.in_hand()->key())) {
    // Taken out of the list so that a later end_awaiting does not try to end it again.
    awaiting.pop_back();
    operations_.finish(PaneOutcome::failure(status_message_));
  }
}

// An operation still in hand is finished directly; any other one was parked and is finished
// through the parked cell, whose result is ignored.
void DeviceMeshPane::end_operation(const DeviceMeshOperation& operation, PaneOutcome outcome) {
  const auto* in_hand = operations_.in_hand();
  if (in_hand && in_hand->operation() == operation) {
    operations_.finish(std::move(outcome));
    return;
  }
  (void)operations_.finish_parked(operation, std::move(outcome));
}

// The list is swapped out empty before the loop, so the member is cleared even while each entry is
// ended, and it can be filled again afterwards.
void DeviceMeshPane::end_awaiting(std::vector<DeviceMeshOperation>& awaiting, const PaneOutcome& outcome) {
  for (const DeviceMeshOperation& operation : std::exchange(awaiting, {})) end_operation(operation, outcome);
}

// Any alternative other than SetRole, SetReplication and SetService falls to set_workspace.
std::optional<std::string> DeviceMeshPane::execute(const DeviceMeshOperation& operation) {
  return std::visit(
      [this](const auto& op) -> std::optional<std::string> {
        using Op = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<Op, DeviceMeshOperation::SetRole>) {
          return set_role(op.role);
        } else if constexpr (std::is_same_v<Op, DeviceMeshOperation::SetReplication>) {
          return set_replication(op.replication);
        } else if constexpr (std::is_same_v<Op, DeviceMeshOperation::SetService>) {
          return set_service(op.service, op.enabled);
        } else {
          return set_workspace(op.id, op.enabled);
        }
      },
      static_cast<const DeviceMeshOperation::variant&>(operation));
}

// Maps the shown label to a role; an unknown label fails before anything changes, and choosing the
// current role changes nothing, so take_operation sees no policy change. The structure is marked
// dirty only when the choice crosses between Personal device and the other roles.
std::optional<std::string> DeviceMeshPane::set_role(std::string_view text) {
  std::optional<DeviceRole> role;
  if (text == "Personal device") role = DeviceRole::PersonalDevice;
  if (text == "Always-on server") role = DeviceRole::AlwaysOnServer;
  if (text == "Available while active") role = DeviceRole::AvailableWhileActive;
  if (!role) return "unsupported device role";
  if (*role == config_.role) return std::nullopt;

  if ((config_.role == DeviceRole::PersonalDevice) != (*role == DeviceRole::PersonalDevice)) mark_structure_dirty();
  config_.role = *role;
  // Every role except Personal device serves peers: it becomes reachable, runs the inbound relay
  // and hosts every bound workspace.
  const bool serves_peers = *role != DeviceRole::PersonalDevice;
  config_.reachable_by_peers = serves_peers;
  config_.services.inbound_relay = serves_peers;
  for (WorkspaceBinding& binding : config_.workspaces) binding.host_for_peers = serves_peers;

  // An Always-on server with no bindings binds every labelled workspace, and all bindings switch
  // to full replication; the other roles only clear full_copy and keep each binding's replication.
  if (*role == DeviceRole::AlwaysOnServer) {
    if (config_.workspaces.empty()) {
      for (const services::WorkspaceLabel& label : workspace_labels_) {
        config_.workspaces.push_back(WorkspaceBinding{label.id, ReplicationPolicy{ReplicationKind::Full, {}}, {}, true});
      }
    }
    config_.full_copy = true;
    for (WorkspaceBinding& binding : config_.workspaces) binding.replication = ReplicationPolicy{ReplicationKind::Full, {}};
  } else {
    config_.full_copy = false;
  }
  // Due now, so the next sync pass refreshes the sync status for the new role.
  refresh_deadline_ = clock_.monotonic();
  return std::nullopt;
}

// Sets one replication kind on every binding; with no bindings only full_copy changes, and it is
// true only for Full workspace copy.
std::optional<std::string> DeviceMeshPane::set_replication(std::string_view text) {
  std::optional<ReplicationKind> kind;
  if (text == "Workspace state") kind = ReplicationKind::WorkspaceOnly;
  if (text == "On demand") kind = ReplicationKind::OnDemand;
  if (text == "Full workspace copy") kind = ReplicationKind::Full;
  if (!kind) return "unsupported replication policy";
  for (WorkspaceBinding& binding : config_.workspaces) binding.replication = ReplicationPolicy{*kind, {}};
  config_.full_copy = *kind == ReplicationKind::Full;
  return std::nullopt;
}

// Relay switches are set on config_; Continuity ids go to set_continuity and leave config_ alone,
// which is why take_operation reports them by the save's outcome.
std::optional<std::string> DeviceMeshPane::set_service(std::string_view service, bool enabled) {
  auto& switches = config_.services;
  if (service == "inbound_relay") {
    switches.inbound_relay = enabled;
  } else if (service == "remote_control_relay") {
    switches.remote_control_relay = enabled;
  } else if (service == "app_serving") {
    switches.app_serving = enabled;
  } else if (service == "compute") {
    switches.compute = enabled;
  } else if (service == "continuity.enabled") {
    set_continuity(std::nullopt, enabled);
  } else if (service.starts_with("continuity.")) {
    // substr(11) drops the 11 characters of "continuity.", so "continuity.media" leaves "media";
    // "continuity.enabled" was matched above and never gets here.
    const std::optional<ContinuityCapability> capability = capability_from_id(service.substr(11));
    if (!capability) return "unsupported Continuity capability";
    set_continuity(capability, enabled);
  } else {
    return "unsupported device service";
  }
  return std::nullopt;
}

// Only workspaces still listed in workspace_labels_ can change. Disabling removes the binding;
// enabling an unbound one adds it on demand, hosted for peers unless the role is Personal device,
// and enabling a bound one leaves it as it is.
std::optional<std::string> DeviceMeshPane::set_workspace(std::uint64_t id, bool enabled) {
  const bool labelled = std::ranges::any_of(workspace_labels_, [id](const services::WorkspaceLabel& l) { return l.id == id; });
  if (!labelled) return "workspace is no longer available on this device";
  if (!enabled) {
    config_.remove_workspace(id);
    return std::nullopt;
  }
  const bool bound = std::ranges::any_of(config_.workspaces, [id](const WorkspaceBinding& b) { return b.workspace_id == id; });
  if (!bound) {
    config_.workspaces.push_back(WorkspaceBinding{id, ReplicationPolicy{ReplicationKind::OnDemand, {}}, {},
                                                  config_.role != DeviceRole::PersonalDevice});
  }
  return std::nullopt;
}

// Sets the capability's switch, or the master switch when none is given, appends an audit entry
// stamped with the wall time, and saves the whole record; now_unix_secs never returns below 0, so
// the cast keeps the value.
void DeviceMeshPane::set_continuity(std::optional<ContinuityCapability> capability, bool enabled) {
  (capability ? continuity_.capability(*capability) : continuity_.enabled) = enabled;
  continuity_.record_change(capability, enabled, static_cast<std::uint64_t>(now_unix_secs()));
  save_continuity(capability);
}

// A failed save keeps its sentence in continuity_error_, which take_operation reports as the
// operation's outcome; the answer carries the capability so the sentence is shown beside that
// switch.
void DeviceMeshPane::save_continuity(std::optional<ContinuityCapability> capability) {
  if (auto saved = save_continuity_section(continuity_); !saved) {
    continuity_error_ = "Continuity choices were not saved: " + saved.error();
  } else {
    continuity_error_.reset();
  }
  continuity_answer_ = ContinuityAnswer{capability, continuity_error_.value_or(std::string(kContinuitySaved))};
  mark_structure_dirty();
}

// Spawns the launcher to run the control program's apply with the policy document for config_,
// bounded in output and time. When it cannot start, config_ goes back to held_config_ and false is
// returned; otherwise applying_config_ snapshots config_, so edits made while it runs are not
// taken as held when it succeeds.
bool DeviceMeshPane::apply_device_policy() {
  bounded_command::PreparedCommand command{std::string(kPolicyLauncher), {std::string(kControlProgram), "apply"}};
  auto started = bounded_command::spawn_prepared(command, device_policy_document(services::identity_root(), config_),
                                                 kCommandOutputLimit, kPolicyTimeLimit);
  if (!started) {
    status_message_ = "Not saved: could not start system setup: " + started.error().display();
    restore_held_config();
    return false;
  }
  policy_command_ = std::move(*started);
  applying_config_ = config_;
  status_message_ = "Saving changes…";
  return true;
}

// Clearing both seed sets makes seed_new_rows write every row's starting values again; both
// approve presses are cleared too, and the reset runs once.
void DeviceMeshPane::write_reset_keys(orvo_doc::Document& document) {
  seeded_home_peers_.clear();
  seeded_devices_.clear();
  seed_new_rows(document);
  put_bool(document, kApproveEnrollmentKey, false);
  put_bool(document, kApprovePersonalDeviceKey, false);
  reset_keys_ = false;
}

// Only rows not seeded before are written: insert reports false for a node id or key already seen,
// so edits made in the document survive later passes. A home peer's name starts as its label with
// its presses false; a trusted device's presses start false and its reason as Retired.
void DeviceMeshPane::seed_new_rows(orvo_doc::Document& document) {
  for (const services::HomePeerRegistration& peer : home_peers_) {
    if (!seeded_home_peers_.insert(peer.device_node_id).second) continue;
    put_text(document, home_peer_key("name", peer.device_node_id), peer.label);
    for (std::string_view field : {"rename", "remove", "cancel_remove"})
      put_bool(document, home_peer_key(field, peer.device_node_id), false);
  }
  for (const FleetDeviceRow& device : trusted_devices_) {
    if (!seeded_devices_.insert(device_key_hex(device.device_public_key)).second) continue;
    put_bool(document, personal_device_key("revoke", device.device_public_key), false);
    put_bool(document, personal_device_key("cancel", device.device_public_key), false);
    put_text(document, personal_device_key("reason", device.device_public_key), std::string(kRetiredReason));
  }
}

// take_press is evaluated first, so a press made while a pairing command runs is consumed and
// dropped rather than kept for later.
void DeviceMeshPane::read_approve_keys(orvo_doc::Document& document) {
  if (take_press(document, orvo_doc::kRoot, kApproveEnrollmentKey) && !pairing_command_) start_pairing(0);
  if (take_press(document, orvo_doc::kRoot, kApprovePersonalDeviceKey) && !pairing_command_) start_pairing(1);
}

// Runs on every sync pass, also for a personal device that asks for no wake; nothing happens
// before refresh_deadline_.
void DeviceMeshPane::refresh_when_due() {
  if (clock_.monotonic() < refresh_deadline_) return;
  refresh_status();
  run_periodic_admin_work();
}

// The sync status is recomputed from config_ and the wall clock and marks the structure dirty only
// when it changed. The provenance file is read again only when its modification time differs from
// the last one seen; a file whose time cannot be read counts as having none, so one that appears
// or vanishes also triggers a reload. The next refresh falls one interval from now.
void DeviceMeshPane::refresh_status() {
  const services::SyncStatus status = services::sync_status(config_, clock_.wall());
  if (status != sync_status_) {
    sync_status_ = status;
    mark_structure_dirty();
  }
  if (roaming_provenance_path_) {
    std::error_code ec;
    std::optional<std::filesystem::file_time_type> modified;
    if (auto time = std::filesystem::last_write_time(*roaming_provenance_path_, ec); !ec) modified = time;
    if (modified != roaming_provenance_modified_) {
      services::RoamingProvenanceLoad load = services::load_roaming_provenance(roaming_provenance_path_);
      roaming_provenance_ = std::move(load.provenance);
      roaming_provenance_error_ = std::move(load.error);
      roaming_provenance_modified_ = modified;
      mark_structure_dirty();
    }
  }
  refresh_deadline_ = later(clock_.monotonic(), kRefreshInterval);
}

}  // namespace settings::panes::device_mesh
