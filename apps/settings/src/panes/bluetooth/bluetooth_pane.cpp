/*
 * Runs the Bluetooth pane's calls off the interface thread and takes their results back into the
 * pane. Pairing, connection and adapter requests each get a worker whose body calls the shared
 * backend, sends one reply over a channel and wakes the interface loop, so a later pass can take
 * the reply. Workers hold only a copy of the backend handle and a sender, never the pane. When a
 * worker cannot start, the same reply type is built at once with the start error, so the pass
 * handles it on the path a real failure takes.
 */
#include "panes/bluetooth/bluetooth_pane.h"

#include <algorithm>
#include <utility>

#include "orvo_log/log.h"
#include "orvo_runtime/overloaded.h"
#include "orvo_ui/wake.h"
#include "panes/pane_inputs.h"
#include "panes/workers/worker_start.h"

namespace settings::panes::bluetooth {

std::string no_longer_available(std::string_view name) { return std::string(name) + " is no longer available."; }
std::string forget_question(std::string_view name) {
  return "Forget " + std::string(name) + "? This removes its bond and keys.";
}

// Only a failure of kind `Other` is checked against a fresh listing. Any other kind returns false
// at once, as does a listing that itself fails. The result is true only when the listing succeeds
// and no device in it has `path`.
bool left_the_service(const BluetoothBackend& backend, std::string_view path, const Failure& failure) {
  if (failure.kind != orvo_runtime::FailureKind::Other) return false;
  auto listed = backend.devices();
  return listed && std::none_of(listed->begin(), listed->end(), [&](const auto& device) { return device.path == path; });
}

// Runs on its own thread. A failed send (the pane has gone) is ignored, and the wake always
// follows so the loop runs a pass that takes the reply.
void bluetooth_pair_worker(BackendHandle backend, std::string path, orvo_runtime::Sender<PairingReply> sender) {
  PairResult result = backend->pair(path);
  // The extra `devices` read for `gone` happens only on failure and stays on this worker.
  const bool gone = !result && left_the_service(*backend, path, result.error());
  (void)sender.send(PairingReply{std::move(path), std::move(result), gone});
  orvo_ui::WakeHandle{}.wake();
}

// The operation must hold `Connect` or `Disconnect`: anything else makes `std::get` throw
// `std::bad_variant_access`. The name is passed in, so the reply keeps the name the device had
// when the worker started.
void bluetooth_connection_worker(BackendHandle backend, actions::BluetoothOperation operation, std::string name,
                                 orvo_runtime::Sender<ConnectionReply> sender) {
  const bool connect = std::holds_alternative<actions::BluetoothOperation::Connect>(operation);
  const std::string& path = connect ? std::get<actions::BluetoothOperation::Connect>(operation).path
                                    : std::get<actions::BluetoothOperation::Disconnect>(operation).path;
  Done result = connect ? backend->connect(path) : backend->disconnect(path);
  const bool gone = !result && left_the_service(*backend, path, result.error());
  (void)sender.send(ConnectionReply{std::move(operation), std::move(name), std::move(result), gone});
  orvo_ui::WakeHandle{}.wake();
}

// `Read` and `Refresh` make no call and succeed, so they amount to just the read that follows.
// `SetPowered` and `CancelPairing` clear `read_after` and return without a snapshot. Every other
// request makes its call and then reads, whether that call succeeded or not.
AdapterAnswer carry_out_adapter_request(const BluetoothBackend& backend, AdapterRequest request) {
  using R = AdapterRequest;
  AdapterAnswer answer{std::move(request), {}, std::nullopt};
  bool read_after = true;
  answer.done = std::visit(orvo_runtime::Overloaded{
                               [](const R::Read&) -> Done { return {}; },
                               [](const R::Refresh&) -> Done { return {}; },
                               [&](const R::SetPowered& r) {
                                 read_after = false;
                                 return backend.set_powered(r.enabled);
                               },
                               [&](const R::Discovery& r) { return r.stop ? backend.stop_scan() : backend.start_scan(); },
                               [&](const R::Forget& r) { return backend.forget(r.path); },
                               [&](const R::Trust& r) { return backend.set_trusted(r.path, r.trusted); },
                               [&](const R::Rename& r) { return backend.set_alias(r.path, r.alias); },
                               [&](const R::CancelPairing& r) {
                                 read_after = false;
                                 return backend.cancel_pairing(r.path);
                               },
                           },
                           answer.request.kind);
  if (!read_after) return answer;
  // Reads in order and stops early. If the devices fail, nothing else is read. If `has_adapter`
  // answers false, scanning and power are skipped. A failed `has_adapter` still reads both, since
  // `none` is true only for an answered false.
  AdapterSnapshot snapshot{backend.devices(), std::nullopt, std::nullopt, std::nullopt};
  if (snapshot.devices) {
    snapshot.adapter = backend.has_adapter();
    const bool none = snapshot.adapter->has_value() && !**snapshot.adapter;
    if (!none) {
      snapshot.scanning = backend.is_scanning();
      snapshot.powered = backend.is_powered();
    }
  }
  answer.snapshot = std::move(snapshot);
  return answer;
}

// `gone` is cleared first, so afterwards it names only the shown devices missing from this read.
// Rows are matched by `path`.
std::vector<BluetoothDevice> in_shown_order(const std::vector<BluetoothDevice>& shown, std::vector<BluetoothDevice> read,
                                            std::set<std::string, std::less<>>& gone) {
  gone.clear();
  return keep_places(
      shown, std::move(read), [](const BluetoothDevice& device) { return device.path; },
      [&](const BluetoothDevice& device) { gone.insert(device.path); });
}

// `reads_after` mirrors the worker's `read_after`. A `SetPowered` or `CancelPairing` gets no
// snapshot; every other request gets one whose device read fails with the same reason. `unstarted`
// is set to true.
AdapterAnswer unstarted_adapter_answer(AdapterRequest request, const std::string& error) {
  const std::string reason = "could not start the Bluetooth worker: " + error;
  const bool reads_after = !std::holds_alternative<AdapterRequest::SetPowered>(request.kind) &&
                           !std::holds_alternative<AdapterRequest::CancelPairing>(request.kind);
  std::optional<AdapterSnapshot> snapshot;
  if (reads_after) snapshot = AdapterSnapshot{std::unexpected(reason), std::nullopt, std::nullopt, std::nullopt};
  return AdapterAnswer{std::move(request), std::unexpected(reason), std::move(snapshot), true};
}

namespace {

// Replies waiting for the next pass; a worker that finds the queue full waits for room.
constexpr std::size_t kConnectionReplies = 16;

}  // namespace

// The constructor marks the first read done. `create` undoes that and sets `reread_wanted_`, so a
// pass asks the adapter worker for the first read, and `busy()` stays true until it is taken.
BluetoothPane BluetoothPane::create(BackendHandle backend) {
  BluetoothPane pane(std::move(backend), {}, false, false);
  pane.first_read_done_ = false;
  pane.reread_wanted_ = true;
  return pane;
}

// One bounded channel of 16 replies serves every connection worker. Each worker gets a copy of
// `connection_tx_`, and the pane keeps the only receiver.
BluetoothPane::BluetoothPane(BackendHandle backend, std::vector<BluetoothDevice> devices, bool powered, bool scanning)
    : BluetoothPane(std::move(backend), std::move(devices), powered, scanning,
                    orvo_runtime::make_channel<ConnectionReply>(kConnectionReplies)) {}

// Members are initialized in declaration order. `backend_` is declared before `watch_`, so it is
// already set when `watch_service()` is called on it.
BluetoothPane::BluetoothPane(BackendHandle backend, std::vector<BluetoothDevice> devices, bool powered, bool scanning,
                             ConnectionChannel channel)
    : PaneGlue("BluetoothPane", DirtyRule::OwnFlagFirst),
      backend_(std::move(backend)),
      devices_(std::move(devices)),
      connection_tx_(std::move(channel.first)),
      connection_rx_(std::move(channel.second)),
      first_read_done_(true),
      powered_(powered),
      scanning_(scanning),
      watch_(backend_->watch_service()) {}

// Callable only on an rvalue. It moves the whole pane out, so the object it is called on must not
// be used afterwards.
BluetoothPane BluetoothPane::with_pane_operation(panes::PaneOperationCell cell) && {
  operations_.attach_operation_cell(std::move(cell));
  attached_ = true;
  return std::move(*this);
}

BluetoothPane BluetoothPane::with_operation_status(panes::OperationStatusCell cell) && {
  operations_.attach_status_cell(std::move(cell));
  status_attached_ = true;
  return std::move(*this);
}

std::optional<orvo_ui::PaneDescriptor> BluetoothPane::pane_descriptor() {
  return panes::section_descriptor(sections::SettingsSection::Bluetooth);
}

// The pane's wake time is the earlier of the base deadline and the retry time, with an overdue
// retry clamped to 0 ms so it wakes at once. Example: a retry due in 250 ms against a base
// deadline of 1 s gives 250 ms.
std::optional<orvo_ui::Deadline> BluetoothPane::next_wake_deadline() const {
  std::optional<orvo_ui::Deadline> deadline = PaneGlue::next_wake_deadline();
  if (!retry_at_) return deadline;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*retry_at_ - std::chrono::steady_clock::now());
  const auto due = orvo_ui::Deadline::after_millis(std::max<std::int64_t>(0, left.count()));
  return deadline ? std::min(*deadline, due) : due;
}

void BluetoothPane::set_notice(std::string text) {
  notice_ = std::move(text);
  mark_structure_dirty();
}

// Asks the status cell's current snapshot whether the key this operation is handed under is
// running.
bool BluetoothPane::status_runs(const BluetoothOperation& operation) const {
  return operations_.status_cell().snapshot().is_running(handed_operation_key(panes::PaneOperation(operation)));
}

// Finishes only when the operation in hand is a Bluetooth one equal to `operation`. Anything else,
// including no operation in hand, drops the outcome.
void BluetoothPane::publish_outcome(const BluetoothOperation& operation, PaneOutcome outcome) {
  const auto* in_hand = operations_.in_hand();
  if (!in_hand) return;
  const auto* handed = std::get_if<BluetoothOperation>(&in_hand->operation());
  if (handed && *handed == operation) operations_.finish(std::move(outcome));
}

// Each pairing gets a fresh one-slot channel. Replacing `pairing_rx_` drops any earlier receiver,
// so a reply from an older worker is lost.
void BluetoothPane::start_pairing(orvo_doc::Document& document, const BluetoothDevice& device) {
  auto [sender, receiver] = orvo_runtime::make_channel<PairingReply>(1);
  pairing_ = device.path;
  pairing_rx_.emplace(std::move(receiver));
  set_notice("Pairing " + device.name + "… Security prompts appear in system UI.");
  auto started = workers::start_worker(std::string(kPairingThread),
                                       [backend = backend_, path = device.path, sender = std::move(sender)]() mutable {
                                         bluetooth_pair_worker(std::move(backend), std::move(path), std::move(sender));
                                       });
  // When no thread could start, the reply is handled at once with the start error as the pairing's
  // failure, and `gone` stays false.
  if (!started) handle_pairing_reply(document, PairingReply{device.path, std::unexpected(started.error())});
}

void BluetoothPane::change_connection(orvo_doc::Document& document, const BluetoothDevice& device, bool connect) {
  const BluetoothOperation operation = connect ? BluetoothOperation(BluetoothOperation::Connect{device.path})
                                               : BluetoothOperation(BluetoothOperation::Disconnect{device.path});
  // Duplicates are matched on the whole operation. Connect and Disconnect of one device are
  // different operations, so both can be under way at once.
  if (std::find(connecting_.begin(), connecting_.end(), operation) != connecting_.end()) return;
  connecting_.push_back(operation);
  set_notice((connect ? "Connecting " : "Disconnecting ") + device.name + "…");
  auto started = workers::start_worker(
      std::string(kConnectionThread),
      [backend = backend_, operation, name = device.name, sender = connection_tx_]() mutable {
        bluetooth_connection_worker(std::move(backend), std::move(operation), std::move(name), std::move(sender));
      });
  if (!started) {
    // The start error goes through the same reply path as a failed call.
    handle_connection_reply(document, ConnectionReply{operation, device.name, std::unexpected(started.error())});
  }
}

// At most one adapter request runs at a time, and a held `adapter_rx_` means busy. `unstarted`
// keeps a copy because the request itself is moved into the job.
bool BluetoothPane::start_request(AdapterRequest::Kind request) {
  if (adapter_rx_) return false;
  auto [sender, receiver] = orvo_runtime::make_channel<AdapterAnswer>(1);
  adapter_rx_.emplace(std::move(receiver));
  AdapterRequest unstarted{request};
  auto job = [backend = backend_, request = AdapterRequest{std::move(request)}, sender = std::move(sender)]() mutable {
    (void)sender.send(carry_out_adapter_request(*backend, std::move(request)));
    orvo_ui::WakeHandle{}.wake();
  };
  if (auto started = workers::start_worker(std::string(kAdapterThread), std::move(job)); !started) {
    // No call is made on this thread: the request ends with the failure, which the pass takes
    // before it ends.
    orvo_log::warn("could not start the Bluetooth adapter worker", {{"error", started.error()}});
    // Resetting the receiver frees the adapter slot. `true` is still returned, since the request
    // counts as taken and ends with the stored failure.
    adapter_rx_.reset();
    unstarted_answer_ = unstarted_adapter_answer(std::move(unstarted), started.error());
  }
  return true;
}

// Uses the default backend and attaches both cells from the inputs before the pane is moved onto
// the heap.
std::unique_ptr<orvo_ui::Widget> bluetooth_pane(const panes::PaneInputs& inputs) {
  return std::make_unique<BluetoothPane>(BluetoothPane::create()
                                             .with_pane_operation(inputs.pane_operation)
                                             .with_operation_status(inputs.operation_status));
}

}  // namespace settings::panes::bluetooth
