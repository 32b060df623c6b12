// The Bluetooth pane's pass: the replies of the workers, seeding, the handed-over operation, the
// four handlers (power, discovery, refresh, device requests) and the end of the operation in hand.
// The handlers run on every pass, so a row's request starts at once unless the adapter worker is
// busy (then it waits in its key); an outcome is published only under the exact key of the
// operation in hand. A read the page made by itself that failed is made again when its time comes.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_runtime/overloaded.h"
#include "orvo_runtime/text.h"
#include "panes/bluetooth/bluetooth_keys.h"
#include "panes/bluetooth/bluetooth_pane.h"
#include "panes/document_controls.h"

namespace settings::panes::bluetooth {

namespace {

using actions::BluetoothOperation;
using orvo_runtime::Overloaded;
using orvo_doc::ScalarValue;

void put_bool(orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key, bool value) {
  (void)lib::put_if_changed(document, object, key, ScalarValue::boolean(value));
}

std::string trimmed(std::string_view text) {
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string power_sentence(bool enabled) { return enabled ? "Bluetooth enabled." : "Bluetooth disabled."; }
std::string discovery_sentence(bool running) {
  return running ? "Bluetooth discovery started." : "Bluetooth discovery stopped.";
}
constexpr std::string_view kRefreshed = "Bluetooth devices refreshed.";

// A read that failed is tried again after a second, then after twice as long each time, at most
// eight seconds apart: a busy service is asked again soon after it answers, a broken one rarely.
constexpr std::chrono::steady_clock::duration kFirstRetry = std::chrono::seconds(1);
constexpr std::chrono::steady_clock::duration kLatestRetry = std::chrono::seconds(8);

// A failure sentence, then advice: the failure ends with a period of its own. A service that is not
// there needs no advice about the device: the page's caption says what is missing.
std::string with_advice(std::string_view failure, std::string_view advice, std::string_view caption) {
  if (failure == caption) return std::string(failure);
  std::string text(failure);
  if (!text.empty() && text.back() != '.') text += '.';
  return text + " " + std::string(advice);
}

std::string connection_failure(std::string_view sentence, std::string_view caption) {
  return with_advice(sentence, "Check that it is awake and in range, then retry.", caption);
}

// The path a device operation names; none for the adapter's operations.
const std::string* device_path(const BluetoothOperation& operation) {
  return std::visit(Overloaded{
                        [](const BluetoothOperation::Pair& op) { return &op.path; },
                        [](const BluetoothOperation::Connect& op) { return &op.path; },
                        [](const BluetoothOperation::Disconnect& op) { return &op.path; },
                        [](const BluetoothOperation::Forget& op) { return &op.path; },
                        [](const auto&) -> const std::string* { return nullptr; },
                    },
                    static_cast<const BluetoothOperation::variant&>(operation));
}

// Whether a call about the device at `path` failed because the device left: the read after it no
// longer lists the device (see left_the_service).
bool left_during(const Done& done, const std::optional<AdapterSnapshot>& snapshot, std::string_view path) {
  if (done || done.error().kind != orvo_runtime::FailureKind::Other || !snapshot || !snapshot->devices) return false;
  const auto& listed = *snapshot->devices;
  return std::none_of(listed.begin(), listed.end(), [&](const auto& device) { return device.path == path; });
}

}  // namespace

void BluetoothPane::sync(orvo_ui::SyncContext& context) {
  if (!attached_ && own_document()) use_frame_document();
  PaneGlue::sync(context);
}

void BluetoothPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  if (!document) return;
  orvo_doc::Document& working = *document;
  switch (watch_.follow(presence_)) {
    case ServiceWatch::Change::Appeared:
      // What was said while it was away ("… is still not running.") is no longer so.
      notice_.reset();
      mark_structure_dirty();
      reload();
      break;
    case ServiceWatch::Change::Vanished: forget_service_state(working); break;
    case ServiceWatch::Change::None: break;
  }
  // Adapters or devices arrived or left: read again (after the request under way, if any).
  if (watch_.take_devices_changed()) reload();
  if (retry_at_ && std::chrono::steady_clock::now() >= *retry_at_) {
    retry_at_.reset();
    reload();
  }
  take_pairing_reply(working);
  take_connection_replies(working);
  take_adapter_answer(working);
  // An operation is taken at once, as the shell expects, even before the first read has arrived.
  hand_over(working);
  if (first_read_done_) {
    if (needs_seeding_) seed(working);
    apply_power(working);
    apply_discovery(working);
    apply_refresh(working);
    apply_device_actions(working);
  }
  if (reread_wanted_ && start_request(AdapterRequest::Read{})) reread_wanted_ = false;
  take_unstarted_answer(working);
  settle_operation();
}

void BluetoothPane::take_adapter_answer(orvo_doc::Document& document) {
  if (!adapter_rx_) return;
  auto received = adapter_rx_->try_recv();
  if (auto* answer = std::get_if<AdapterAnswer>(&received)) {
    AdapterAnswer taken = std::move(*answer);
    adapter_rx_.reset();
    finish_request(document, std::move(taken));
    // What was read before the watch saw the service go is not known any more.
    if (watch_.present() == false && !presence_.missing()) {
      presence_.vanished();
      forget_service_state(document);
    }
  } else if (std::get<orvo_runtime::TryRecvError>(received) == orvo_runtime::TryRecvError::Disconnected) {
    // The worker ended without a word (it cannot): what it did is read again.
    adapter_rx_.reset();
    first_read_done_ = true;
    reload();
  }
}

// A request whose worker could not start ends in the pass that made it.
void BluetoothPane::take_unstarted_answer(orvo_doc::Document& document) {
  if (!unstarted_answer_) return;
  AdapterAnswer answer = std::move(*unstarted_answer_);
  unstarted_answer_.reset();
  if (staging_ && std::holds_alternative<AdapterRequest::Read>(answer.request.kind)) {
    // The read an operation waits for never ran: the operation ends without acting.
    staging_ = false;
    const std::string text = failed_call("Could not reach Bluetooth", answer.done.error());
    set_notice(text);
    if (const auto* in_hand = operations_.in_hand()) {
      if (const auto* operation = std::get_if<BluetoothOperation>(&in_hand->operation())) {
        publish_outcome(*operation, PaneOutcome::failure(text));
      }
    }
    return;
  }
  finish_request(document, std::move(answer));
}

void BluetoothPane::finish_request(orvo_doc::Document& document, AdapterAnswer answer) {
  using R = AdapterRequest;
  const bool first = !first_read_done_;
  first_read_done_ = true;
  const Done& done = answer.done;
  if (answer.snapshot) presence_.observe(answer.snapshot->devices);
  std::visit(Overloaded{
                 [&](const R::Read&) {
                   // A pane just opened shows the service's order, and a service it cannot read as
                   // one with nothing on.
                   take_snapshot(document, std::move(*answer.snapshot), first ? RowOrder::Service : RowOrder::Kept);
                   if (needs_seeding_) seed(document);
                   if (staging_) {
                     staging_ = false;
                     if (const auto* in_hand = operations_.in_hand()) {
                       if (const auto* operation = std::get_if<BluetoothOperation>(&in_hand->operation())) {
                         stage(document, *operation);
                       }
                     }
                   }
                 },
                 [&](const R::Refresh& r) {
                   const auto& listed = answer.snapshot->devices;
                   if (!listed) {
                     const std::string notice = failed_call("Could not refresh devices", listed.error());
                     // The caption above says the service is missing; beside the button, that it still
                     // is. What the page knew of the service goes first, so the answer stays.
                     if (presence_.missing()) forget_service_state(document);
                     set_notice(presence_.missing() ? presence_.still_missing() : notice);
                     publish_outcome(BluetoothOperation::Refresh{},
                                     PaneOutcome::failure(failed_call("Could not refresh Bluetooth devices", listed.error())));
                     return;
                   }
                   // The person's own Refresh settles the service's order; one from outside keeps
                   // the rows shown in their places.
                   take_snapshot(document, std::move(*answer.snapshot), r.order);
                   set_notice(std::string(kRefreshed));
                   publish_outcome(BluetoothOperation::Refresh{}, PaneOutcome::success(std::string(kRefreshed)));
                 },
                 [&](const R::SetPowered& r) {
                   const BluetoothOperation operation = BluetoothOperation::SetPowered{r.enabled};
                   if (done) {
                     powered_ = r.enabled;
                     set_notice(powered_ ? "Bluetooth is on." : "Bluetooth is off.");
                     publish_outcome(operation, PaneOutcome::success(power_sentence(powered_)));
                   } else {
                     const std::string text = failed_call("Could not change Bluetooth power", done.error());
                     set_notice(text);
                     write_back(document, object_, kEnabledKey, powered_);
                     publish_outcome(operation, PaneOutcome::failure(text));
                   }
                   mark_structure_dirty();
                 },
                 [&](const R::Discovery& r) {
                   if (done) {
                     scanning_ = !r.stop;
                     set_notice(scanning_ ? "Discovery started. Use Refresh as devices wake up." : "Discovery stopped.");
                     publish_outcome(BluetoothOperation::StartScan{}, PaneOutcome::success(discovery_sentence(scanning_)));
                   } else {
                     set_notice(failed_call("Could not change discovery", done.error()));
                     publish_outcome(BluetoothOperation::StartScan{},
                                     PaneOutcome::failure(failed_call("Could not change Bluetooth discovery", done.error())));
                   }
                   take_snapshot(document, std::move(*answer.snapshot));
                 },
                 [&](const R::Forget& r) {
                   const BluetoothOperation operation = BluetoothOperation::Forget{r.path};
                   if (left_during(done, answer.snapshot, r.path)) {
                     set_notice(no_longer_available(r.name));
                     publish_outcome(operation, PaneOutcome::failure(no_longer_available(r.name)));
                   } else if (done) {
                     set_notice("Forgot " + r.name + ". Pair it again to reconnect.");
                     forgotten_.insert(r.path);
                     pending_forget_.reset();
                     publish_outcome(operation, PaneOutcome::success("Forgot " + r.name + "."));
                   } else {
                     const std::string text = failed_call("Could not forget " + r.name, done.error());
                     set_notice(text);
                     publish_outcome(operation, PaneOutcome::failure(text));
                   }
                   take_snapshot(document, std::move(*answer.snapshot));
                 },
                 [&](const R::Trust& r) {
                   if (done) {
                     set_notice(r.trusted ? r.name + " is now trusted." : r.name + " now requires service authorisation.");
                   } else {
                     set_notice(left_during(done, answer.snapshot, r.path)
                                    ? no_longer_available(r.name)
                                    : failed_call("Could not change device trust", done.error()));
                     write_back(document, object_, bluetooth_device_key(r.path, kTrustedWord), r.was_trusted);
                   }
                   take_snapshot(document, std::move(*answer.snapshot));
                 },
                 [&](const R::Rename& r) {
                   if (done) {
                     set_notice("Renamed device to " + trimmed(r.alias) + ".");
                   } else {
                     set_notice(left_during(done, answer.snapshot, r.path)
                                    ? no_longer_available(r.name)
                                    : failed_call("Could not rename " + r.name, done.error()));
                   }
                   take_snapshot(document, std::move(*answer.snapshot));
                 },
                 [&](const R::CancelPairing& r) {
                   set_notice(done ? "Cancelled pairing " + r.name + "."
                                   : failed_call("Could not cancel pairing", done.error()));
                 },
             },
             answer.request.kind);
}

void BluetoothPane::take_snapshot(orvo_doc::Document& document, AdapterSnapshot snapshot, RowOrder order) {
  if (!snapshot.devices) {
    // Nobody asked for this read, so its failure is not said: a service that went is said by its
    // caption and followed by its watch; one that is busy or slow is asked again.
    orvo_log::warn("bluetooth devices could not be read", {{"op", "devices"}, {"error", snapshot.devices.error().text}});
    if (presence_.missing()) {
      forget_service_state(document);
    } else {
      retry_later();
    }
    return;
  }
  retry_at_.reset();
  retry_delay_ = {};
  place_devices(std::move(*snapshot.devices), order);
  if (snapshot.adapter && *snapshot.adapter) {
    const bool missing = !**snapshot.adapter;
    // The adapter went: what was said of it and of its devices goes with it.
    if (missing && !adapter_missing_) {
      notice_.reset();
      expanded_.reset();
      pending_forget_.reset();
    }
    adapter_missing_ = missing;
  }
  if (adapter_missing_) {
    // A device the service still lists after its adapter went (a service that crashed may tell of
    // the adapter first) cannot be reached.
    devices_.clear();
    gone_.clear();
    forgotten_.clear();
    scanning_ = false;
    powered_ = false;
  } else {
    if (snapshot.scanning && *snapshot.scanning) scanning_ = **snapshot.scanning;
    if (snapshot.powered && *snapshot.powered) powered_ = **snapshot.powered;
  }
  track_devices(document);
  mark_structure_dirty();
}

void BluetoothPane::place_devices(std::vector<BluetoothDevice> read, RowOrder order) {
  if (order == RowOrder::Service) {
    devices_ = std::move(read);
    gone_.clear();
    forgotten_.clear();
    return;
  }
  devices_ = in_shown_order(devices_, std::move(read), gone_);
  // A question about a device that went has nothing left to ask about; the answer in its place
  // says why, on the line the question took.
  if (pending_forget_ && gone_.contains(*pending_forget_)) {
    const auto device =
        std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d.path == *pending_forget_; });
    pending_forget_.reset();
    if (device != devices_.end()) set_notice(no_longer_available(device->name));
  }
}

void BluetoothPane::retry_later() {
  retry_delay_ = retry_delay_ == std::chrono::steady_clock::duration{} ? kFirstRetry
                                                                         : std::min(retry_delay_ * 2, kLatestRetry);
  retry_at_ = std::chrono::steady_clock::now() + retry_delay_;
}

void BluetoothPane::reload() { reread_wanted_ = true; }

std::string BluetoothPane::failed_call(std::string_view what, const Failure& failure) {
  mark_structure_dirty();
  return presence_.failed_call(what, failure);
}

void BluetoothPane::forget_service_state(orvo_doc::Document& document) {
  devices_.clear();
  gone_.clear();
  forgotten_.clear();
  // The switch shows no power the page cannot know: it rests off until the service is read again.
  powered_ = false;
  shown_power_ = false;
  if (!needs_seeding_) put_bool(document, object_, kEnabledKey, false);
  scanning_ = false;
  adapter_missing_ = false;
  retry_at_.reset();
  retry_delay_ = {};
  expanded_.reset();
  pending_forget_.reset();
  if (notice_ && *notice_ != presence_.sentence()) notice_.reset();
  mark_structure_dirty();
}

void BluetoothPane::take_pairing_reply(orvo_doc::Document& document) {
  if (!pairing_rx_) return;
  auto received = pairing_rx_->try_recv();
  if (auto* reply = std::get_if<PairingReply>(&received)) {
    handle_pairing_reply(document, std::move(*reply));
  } else if (std::get<orvo_runtime::TryRecvError>(received) == orvo_runtime::TryRecvError::Disconnected) {
    // The worker ended without a word (it cannot, but a pairing must never stay pending).
    handle_pairing_reply(document, PairingReply{*pairing_, std::unexpected(std::string("the pairing ended unexpectedly"))});
  }
}

void BluetoothPane::handle_pairing_reply(orvo_doc::Document& /*document*/, PairingReply reply) {
  std::string name = "Device";
  for (const auto& device : devices_) {
    if (device.path == reply.path) name = device.name;
  }
  PaneOutcome outcome;
  if (!reply.result) {
    orvo_log::warn("bluetooth pairing failed", {{"op", "pair"}, {"error", reply.result.error().text}});
  }
  if (reply.gone) {
    // It left while the call was made: no retry on it can help.
    outcome = PaneOutcome::failure(no_longer_available(name));
  } else if (!reply.result) {
    outcome = PaneOutcome::failure(with_advice(failed_call("Could not pair " + name, reply.result.error()),
                                               "Check that it is awake and in pairing mode, then retry.",
                                               presence_.sentence()));
  } else if (*reply.result) {
    outcome = PaneOutcome::success(name + " paired, but did not connect: " + plain_failure(**reply.result) +
                                   " Use Connect to retry.");
  } else {
    outcome = PaneOutcome::success(name + " is paired and connected.");
  }
  set_notice(outcome.message);
  pairing_.reset();
  pairing_rx_.reset();
  publish_outcome(BluetoothOperation::Pair{reply.path}, std::move(outcome));
  reload();
}

void BluetoothPane::seed(orvo_doc::Document& document) {
  put_bool(document, object_, kEnabledKey, powered_);
  shown_power_ = powered_;
  put_bool(document, object_, kScanKey, false);
  put_bool(document, object_, kRefreshKey, false);
  track_devices(document);
  needs_seeding_ = false;
}

void BluetoothPane::track_devices(orvo_doc::Document& document) {
  // Only a state that changed since it was last shown is written, so a switch the person flipped in
  // this same pass is not overwritten before it is acted on.
  if (!needs_seeding_ && powered_ != shown_power_) {
    put_bool(document, object_, kEnabledKey, powered_);
    shown_power_ = powered_;
  }
  for (const auto& device : devices_) {
    const std::string trusted_key = bluetooth_device_key(device.path, kTrustedWord);
    const auto shown = shown_trust_.find(device.path);
    if (shown != shown_trust_.end()) {
      if (shown->second != device.trusted) put_bool(document, object_, trusted_key, device.trusted);
      shown->second = device.trusted;
      continue;
    }
    for (std::string_view word : kDevicePresses) {
      put_bool(document, object_, bluetooth_device_key(device.path, word), false);
    }
    put_bool(document, object_, trusted_key, device.trusted);
    (void)lib::ensure_text_object(document, object_, bluetooth_device_key(device.path, kAliasWord));
    shown_trust_.emplace(device.path, device.trusted);
  }
}

void BluetoothPane::hand_over(orvo_doc::Document& document) {
  // A pairing or a connection whose caller gave up goes on; the next operation is taken meanwhile.
  const auto* taken = operations_.take_next(
      [](const panes::PaneOperation& operation) { return std::holds_alternative<BluetoothOperation>(operation); });
  if (!taken) return;
  // The read awaited for one let go is not this one's.
  staging_ = false;
  const auto& operation = std::get<BluetoothOperation>(*taken);
  // Every request but a refresh reads the list, power and discovery first: a device found since (by
  // discovery, say) gets its request, one gone since the runner's check ends as gone instead of
  // reaching the service, and a change made elsewhere does not make the pane answer "already so" or
  // toggle discovery the wrong way. Its keys are written when that read arrives.
  if (std::holds_alternative<BluetoothOperation::Refresh>(operation) && first_read_done_) {
    stage(document, operation);
    return;
  }
  staging_ = true;
  reload();
}

void BluetoothPane::stage(orvo_doc::Document& document, const BluetoothOperation& operation) {
  std::visit(Overloaded{
                 [&](const BluetoothOperation::SetPowered& op) { put_bool(document, object_, kEnabledKey, op.enabled); },
                 [&](const BluetoothOperation::StartScan&) { put_bool(document, object_, kScanKey, true); },
                 [&](const BluetoothOperation::Refresh&) {
                   put_bool(document, object_, kRefreshKey, true);
                   refresh_by_ = RefreshBy::Outside;
                 },
                 [&](const BluetoothOperation::Pair& op) {
                   put_bool(document, object_, bluetooth_device_key(op.path, "pair"), true);
                 },
                 [&](const BluetoothOperation::Connect& op) {
                   put_bool(document, object_, bluetooth_device_key(op.path, "connect"), true);
                 },
                 [&](const BluetoothOperation::Disconnect& op) {
                   put_bool(document, object_, bluetooth_device_key(op.path, "disconnect"), true);
                 },
                 [&](const BluetoothOperation::Forget& op) {
                   put_bool(document, object_, bluetooth_device_key(op.path, "forget"), true);
                 },
             },
             static_cast<const BluetoothOperation::variant&>(operation));
}

void BluetoothPane::apply_power(orvo_doc::Document& document) {
  auto wanted = lib::read_bool(document, object_, kEnabledKey);
  if (!wanted || *wanted == powered_) return;
  const BluetoothOperation operation = BluetoothOperation::SetPowered{*wanted};
  // A switch flipped in the window brings its operation through the section's action; until that
  // runs, the switch shows the adapter's state.
  if (status_attached_ && !status_runs(operation)) {
    write_back(document, object_, kEnabledKey, powered_);
    return;
  }
  (void)start_request(AdapterRequest::SetPowered{*wanted});
}

void BluetoothPane::apply_discovery(orvo_doc::Document& document) {
  if (adapter_rx_ || !take_press(document, object_, kScanKey)) return;
  (void)start_request(AdapterRequest::Discovery{scanning_});
}

void BluetoothPane::apply_refresh(orvo_doc::Document& document) {
  if (adapter_rx_ || !take_press(document, object_, kRefreshKey)) return;
  (void)start_request(AdapterRequest::Refresh{refresh_order(std::exchange(refresh_by_, RefreshBy::Person))});
}

void BluetoothPane::take_connection_replies(orvo_doc::Document& document) {
  while (true) {
    auto received = connection_rx_.try_recv();
    auto* reply = std::get_if<ConnectionReply>(&received);
    if (!reply) return;
    handle_connection_reply(document, std::move(*reply));
  }
}

void BluetoothPane::handle_connection_reply(orvo_doc::Document& /*document*/, ConnectionReply reply) {
  std::erase(connecting_, reply.operation);
  const bool connect = std::holds_alternative<BluetoothOperation::Connect>(reply.operation);
  const std::string_view word = connect ? "connect" : "disconnect";
  PaneOutcome outcome;
  if (reply.gone) {
    // It left while the call was made: no retry on it can help.
    orvo_log::warn("bluetooth device left", {{"op", std::string(word)}, {"error", reply.result.error().text}});
    outcome = PaneOutcome::failure(no_longer_available(reply.name));
  } else if (reply.result) {
    outcome = PaneOutcome::success((connect ? "Connected " : "Disconnected ") + reply.name + ".");
  } else {
    outcome = PaneOutcome::failure(connection_failure(
        failed_call("Could not " + std::string(word) + " " + reply.name, reply.result.error()), presence_.sentence()));
  }
  set_notice(outcome.message);
  publish_outcome(reply.operation, std::move(outcome));
  reload();
}

void BluetoothPane::forget_device(orvo_doc::Document& /*document*/, const BluetoothDevice& device) {
  const BluetoothOperation operation = BluetoothOperation::Forget{device.path};
  if (pending_forget_ != device.path && !status_runs(operation)) {
    // The question is asked in the device's row, under the button that asked; the page's line
    // above the rows keeps what it said, so nothing above the row moves.
    pending_forget_ = device.path;
    mark_structure_dirty();
    return;
  }
  (void)start_request(AdapterRequest::Forget{device.path, device.name});
}

void BluetoothPane::refuse_gone_requests(orvo_doc::Document& document, const BluetoothDevice& device) {
  // Its controls rest, so a request comes from a click in the frame it went, or from outside (whose
  // operation ends as gone, nothing having acted for it).
  bool asked = false;
  for (std::string_view word : kDevicePresses) {
    asked = take_press(document, object_, bluetooth_device_key(device.path, word)) || asked;
  }
  const std::string trusted_key = bluetooth_device_key(device.path, kTrustedWord);
  if (auto trusted = lib::read_bool(document, object_, trusted_key); trusted && *trusted != device.trusted) {
    write_back(document, object_, trusted_key, device.trusted);
    asked = true;
  }
  if (asked) set_notice(no_longer_available(device.name));
}

void BluetoothPane::apply_device_actions(orvo_doc::Document& document) {
  // A copy: the list may be read anew while the loop runs. Devices of two adapters may share a key
  // segment; the device the operation in hand names takes the shared keys first.
  std::vector<BluetoothDevice> devices = devices_;
  if (const auto* in_hand = operations_.in_hand()) {
    if (const auto* operation = std::get_if<BluetoothOperation>(&in_hand->operation())) {
      if (const std::string* path = device_path(*operation)) {
        std::stable_partition(devices.begin(), devices.end(), [&](const auto& d) { return d.path == *path; });
      }
    }
  }
  // A device that went comes after those still there: a key it shares with one of them is that one's.
  std::stable_partition(devices.begin(), devices.end(), [&](const auto& d) { return !gone(d.path); });
  for (const auto& device : devices) {
    if (gone(device.path)) {
      refuse_gone_requests(document, device);
      continue;
    }
    const auto key = [&](std::string_view word) { return bluetooth_device_key(device.path, word); };
    if (take_press(document, object_, key("pair"))) {
      if (!pairing_) {
        start_pairing(document, device);
      } else {
        publish_outcome(BluetoothOperation::Pair{device.path}, PaneOutcome::failure(std::string(kAnotherPairing)));
      }
    }
    if (!adapter_rx_ && take_press(document, object_, key("cancel"))) {
      (void)start_request(AdapterRequest::CancelPairing{device.path, device.name});
    }
    if (take_press(document, object_, key("connect"))) change_connection(document, device, true);
    if (take_press(document, object_, key("disconnect"))) change_connection(document, device, false);
    if (take_press(document, object_, key("details"))) {
      if (expanded_ == device.path) {
        expanded_.reset();
      } else {
        expanded_ = device.path;
      }
      mark_structure_dirty();
    }
    if (auto trusted = lib::read_bool(document, object_, key(kTrustedWord));
        trusted && *trusted != device.trusted && !adapter_rx_) {
      (void)start_request(AdapterRequest::Trust{device.path, device.name, *trusted, device.trusted});
    }
    if (!adapter_rx_ && take_press(document, object_, key("rename"))) {
      std::string alias = lib::read_text(document, object_, key(kAliasWord)).value_or("");
      // A name with a mark that hides itself would show as another name; nothing is sent.
      if (auto refused = orvo_runtime::text::written_name_refusal("the device name", alias)) {
        set_notice(std::move(*refused));
      } else {
        (void)start_request(AdapterRequest::Rename{device.path, device.name, std::move(alias)});
      }
    }
    if (!adapter_rx_ && take_press(document, object_, key("forget"))) forget_device(document, device);
    // Cancel beside "Confirm forget" (or Escape) keeps the device.
    if (take_press(document, object_, key("keep")) && pending_forget_ == device.path) {
      pending_forget_.reset();
      mark_structure_dirty();
    }
  }
}

void BluetoothPane::settle_operation() {
  const auto* in_hand = operations_.in_hand();
  if (!in_hand) return;
  const auto* operation = std::get_if<BluetoothOperation>(&in_hand->operation());
  if (!operation) return;
  // Its read, or a request of the adapter worker, may still be under way.
  if (staging_ || adapter_rx_ || reread_wanted_) return;
  const std::string* path = device_path(*operation);
  if (path && std::holds_alternative<BluetoothOperation::Pair>(*operation) && pairing_ == *path) return;
  if (std::find(connecting_.begin(), connecting_.end(), *operation) != connecting_.end()) return;
  // Nothing in the pass acted for it. Without the service nothing is known of the adapter, whatever
  // the document holds.
  if (presence_.missing()) {
    publish_outcome(*operation, PaneOutcome::failure(presence_.sentence()));
    return;
  }
  // Without an adapter there is no power or discovery to find already as asked.
  if (adapter_missing_ && (std::holds_alternative<BluetoothOperation::SetPowered>(*operation) ||
                           std::holds_alternative<BluetoothOperation::StartScan>(*operation))) {
    publish_outcome(*operation, PaneOutcome::failure(std::string(kNoAdapter)));
    return;
  }
  // The adapter is already as asked, or the device has gone.
  PaneOutcome settled = std::visit(
      Overloaded{
          [](const BluetoothOperation::SetPowered& op) { return PaneOutcome::success(power_sentence(op.enabled)); },
          [&](const BluetoothOperation::StartScan&) { return PaneOutcome::success(discovery_sentence(scanning_)); },
          [](const BluetoothOperation::Refresh&) { return PaneOutcome::success(std::string(kRefreshed)); },
          [](const auto&) { return PaneOutcome::failure(std::string(kDeviceGone)); },
      },
      static_cast<const BluetoothOperation::variant&>(*operation));
  publish_outcome(*operation, std::move(settled));
}

}  // namespace settings::panes::bluetooth
