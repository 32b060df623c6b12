#pragma once
// The pane of the section "bluetooth": adapter power, discovery, and one row per known or nearby
// device with pair, connect, disconnect, trust, rename and forget. Every control writes a key of
// the pane's document; each pass compares the document with what the pane knows of the machine,
// acts through the backend and writes a refused change back, so the controls converge to the real
// state. Each outcome is one sentence in `notice`; an operation the shell handed over ends under its
// exact key. Nothing here waits for the Bluetooth service: pairing runs on a worker of its own, one
// at a time; connections on workers of their own; every other request (power, discovery, trust,
// rename, forget, cancel, and reading the devices again) on the adapter worker, one at a time and
// in order, each followed by a fresh read of the devices, power and discovery where it changes them.
// A request that meets the adapter worker busy waits in its key for the next pass.
//
// What the page reads by itself (a device found, the read after an action) never moves a row a
// person may be aiming at, and says nothing when it fails: it is tried again a little later; nor
// does a Refresh another program asks for. The service's order is settled on the person's own
// Refresh and when the page opens.
//
// Interface thread only; the workers hold their own backend handles and never touch the pane.
#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "actions/hardware_operations.h"
#include "orvo_runtime/channel.h"
#include "panes/bluetooth/bluetooth_backend.h"
#include "panes/operation_status.h"
#include "panes/pane_glue.h"
#include "panes/pane_inputs.h"
#include "panes/pane_operation.h"
#include "panes/row_order.h"
#include "panes/service_presence.h"
#include "panes/taken_operation.h"

namespace settings::panes::bluetooth {

using BackendHandle = std::shared_ptr<const BluetoothBackend>;

inline constexpr std::string_view kPairingThread = "orvo-bt-pairing";
inline constexpr std::string_view kConnectionThread = "orvo-bt-connect";
inline constexpr std::string_view kAdapterThread = "orvo-bt-adapter";
inline constexpr std::string_view kAnotherPairing = "Another Bluetooth pairing is in progress.";
inline constexpr std::string_view kDeviceGone = "Bluetooth device is no longer available.";
inline constexpr std::string_view kNoAdapter =
    "No Bluetooth adapter is present, so Bluetooth devices cannot be found or connected here.";
inline constexpr std::string_view kNoAdapterId = "settings.bluetooth.no-adapter";

// The devices read, in the order the page shows them: the devices shown keep their places, and those
// not shown yet follow in the order read. A device shown that is no longer read keeps its place as
// last shown, so that nothing below it moves; its path is put in `gone`.
std::vector<BluetoothDevice> in_shown_order(const std::vector<BluetoothDevice>& shown, std::vector<BluetoothDevice> read,
                                            std::set<std::string, std::less<>>& gone);

// The answer to a request for a device the service no longer lists.
std::string no_longer_available(std::string_view name);
// The question Forget… asks in the device's row.
std::string forget_question(std::string_view name);

// What the pairing worker sends back; `gone` when the pairing failed and the service no longer
// lists the device.
struct PairingReply {
  std::string path;
  PairResult result;
  bool gone = false;
};

// What a connection worker sends back: the Connect or Disconnect it carried out, the device's name
// when it started, and the result.
struct ConnectionReply {
  actions::BluetoothOperation operation;
  std::string name;
  Done result;
  bool gone = false;
};

// After a call about the device at `path` failed: whether the service no longer lists it (it left
// while the call was made, so the call could not reach it). A service that is missing or that does
// not answer says nothing of the device.
bool left_the_service(const BluetoothBackend& backend, std::string_view path, const Failure& failure);

// The pairing worker's body: pairs, sends the result (dropped when the pane has gone) and wakes the
// interface loop.
void bluetooth_pair_worker(BackendHandle backend, std::string path, orvo_runtime::Sender<PairingReply> sender);
// A connection worker's body: connects or disconnects as the operation says, sends the result and
// wakes the interface loop. Setting up a link over the air may take seconds, so it never runs on
// the interface thread.
void bluetooth_connection_worker(BackendHandle backend, actions::BluetoothOperation operation, std::string name,
                                 orvo_runtime::Sender<ConnectionReply> sender);

// A request to the adapter worker.
struct AdapterRequest {
  struct Read {};  // the devices, power and discovery
  // The devices; power and discovery only when the devices could be read. Shown in `order` (see
  // RefreshBy).
  struct Refresh {
    RowOrder order = RowOrder::Service;
  };
  struct SetPowered {
    bool enabled = false;
  };
  struct Discovery {
    bool stop = false;
  };
  struct Forget {
    std::string path, name;
  };
  struct Trust {
    std::string path, name;
    bool trusted = false;
    bool was_trusted = false;
  };
  struct Rename {
    std::string path, name, alias;
  };
  struct CancelPairing {
    std::string path, name;
  };
  using Kind = std::variant<Read, Refresh, SetPowered, Discovery, Forget, Trust, Rename, CancelPairing>;
  Kind kind;
};

// What the adapter worker read after a request; a value not read is none. Nothing more is read
// when the devices could not be (a busy service would make each read wait its time limit), and
// neither power nor discovery when there is no adapter.
struct AdapterSnapshot {
  std::expected<std::vector<BluetoothDevice>, Failure> devices;
  std::optional<std::expected<bool, Failure>> adapter;
  std::optional<std::expected<bool, Failure>> powered;
  std::optional<std::expected<bool, Failure>> scanning;
};

// What the adapter worker sends back: the request, the call's result and the read after it.
struct AdapterAnswer {
  AdapterRequest request;
  Done done;
  std::optional<AdapterSnapshot> snapshot;
  // No worker could be started: nothing was called or read.
  bool unstarted = false;
};

// The adapter worker's body for one request: makes the call, reads what it may have changed.
AdapterAnswer carry_out_adapter_request(const BluetoothBackend& backend, AdapterRequest request);
// The answer of a request whose worker could not start: the call and the read after it failed.
AdapterAnswer unstarted_adapter_answer(AdapterRequest request, const std::string& error);

class BluetoothPane final : public PaneGlue {
 public:
  // A pane that reads the devices, power and discovery on the adapter worker; until they arrive it
  // shows none and off (and a failed read leaves it so).
  static BluetoothPane create(BackendHandle backend = std::make_shared<const BluetoothBackend>());
  BluetoothPane(BackendHandle backend, std::vector<BluetoothDevice> devices, bool powered, bool scanning);
  BluetoothPane(BluetoothPane&&) = default;
  ~BluetoothPane() override = default;

  BluetoothPane with_pane_operation(panes::PaneOperationCell cell) &&;
  BluetoothPane with_operation_status(panes::OperationStatusCell cell) &&;

  std::string_view type_name() const override { return "settings::panes::bluetooth::BluetoothPane"; }
  std::optional<orvo_ui::PaneDescriptor> pane_descriptor() override;
  // A pane not mounted by the shell works on the frame's document.
  void sync(orvo_ui::SyncContext& context) override;
  // When a read that failed is tried again.
  std::optional<orvo_ui::Deadline> next_wake_deadline() const override;

  // What the view and the tests read. The devices shown, in their places, those gone included.
  const std::vector<BluetoothDevice>& devices() const { return devices_; }
  const std::optional<std::string>& notice() const { return notice_; }
  const std::optional<std::string>& expanded() const { return expanded_; }
  const std::optional<std::string>& pending_forget() const { return pending_forget_; }
  const std::optional<std::string>& pairing() const { return pairing_; }
  // A device shown that the service no longer lists: its row keeps its place, says so and rests,
  // until the person's Refresh or a reopening.
  bool gone(std::string_view path) const { return gone_.contains(path); }
  // Whether the person forgot the device (here or at the door) since the list was last read in full.
  bool forgotten(std::string_view path) const { return forgotten_.contains(path); }
  bool powered() const { return powered_; }
  // Whether the Bluetooth service answers; while it does not, the page says so and its controls
  // are disabled.
  const ServicePresence& presence() const { return presence_; }
  bool scanning() const { return scanning_; }
  // The service answers and has no adapter: the page says so and rests the adapter's controls.
  bool adapter_missing() const { return adapter_missing_; }
  // True while a request is on the adapter worker or a fresh read is due.
  bool busy() const { return adapter_rx_.has_value() || reread_wanted_; }

 protected:
  std::unique_ptr<orvo_ui::Widget> build_view() override;
  void sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext& context) override;

 private:
  using BluetoothOperation = actions::BluetoothOperation;
  using ConnectionChannel = std::pair<orvo_runtime::Sender<ConnectionReply>, orvo_runtime::Receiver<ConnectionReply>>;

  BluetoothPane(BackendHandle backend, std::vector<BluetoothDevice> devices, bool powered, bool scanning,
                ConnectionChannel channel);

  // The steps of a pass, in order (bluetooth_sync.cpp).
  void take_pairing_reply(orvo_doc::Document& document);
  void take_connection_replies(orvo_doc::Document& document);
  void take_adapter_answer(orvo_doc::Document& document);
  void seed(orvo_doc::Document& document);
  void hand_over(orvo_doc::Document& document);
  void apply_power(orvo_doc::Document& document);
  void apply_discovery(orvo_doc::Document& document);
  void apply_refresh(orvo_doc::Document& document);
  void apply_device_actions(orvo_doc::Document& document);
  void settle_operation();

  void handle_pairing_reply(orvo_doc::Document& document, PairingReply reply);
  void start_pairing(orvo_doc::Document& document, const BluetoothDevice& device);
  // Starts the backend's `connect` or `disconnect` on a worker, unless the same one is under way.
  void change_connection(orvo_doc::Document& document, const BluetoothDevice& device, bool connect);
  void handle_connection_reply(orvo_doc::Document& document, ConnectionReply reply);
  void forget_device(orvo_doc::Document& document, const BluetoothDevice& device);
  // A request for a device shown as gone reaches nothing: its keys are cleared and the page says so.
  void refuse_gone_requests(orvo_doc::Document& document, const BluetoothDevice& device);
  // The rows read anew: the service's order, or the rows shown kept in their places with those that
  // went marked gone (a question about one of those ends).
  void place_devices(std::vector<BluetoothDevice> read, RowOrder order);
  // Asks for the devices, discovery and power to be read again on the adapter worker.
  void reload();
  // Starts `request` on the adapter worker; false (and nothing started) while it is busy.
  bool start_request(AdapterRequest::Kind request);
  void finish_request(orvo_doc::Document& document, AdapterAnswer answer);
  void take_unstarted_answer(orvo_doc::Document& document);
  // A read's devices go in the service's order (Refresh, opening) or after those shown.
  // Takes what a read found: the devices, whether there is an adapter, power and discovery. A read
  // that failed says nothing (the service's going is said by its caption) and is tried again.
  void take_snapshot(orvo_doc::Document& document, AdapterSnapshot snapshot, RowOrder order = RowOrder::Kept);
  void retry_later();
  // Writes the keys the operation in hand asks for.
  void stage(orvo_doc::Document& document, const actions::BluetoothOperation& operation);
  // Seeds the keys of devices seen for the first time, and writes a device's trust and the power
  // into their keys when they changed, so a later pass never undoes a change made elsewhere.
  void track_devices(orvo_doc::Document& document);
  // Ends the operation in hand when it is `operation`; a text for any other is dropped.
  void publish_outcome(const BluetoothOperation& operation, PaneOutcome outcome);
  bool status_runs(const BluetoothOperation& operation) const;
  void set_notice(std::string text);
  // The sentence of a failed call (see ServicePresence::failed_call).
  std::string failed_call(std::string_view what, const Failure& failure);
  // The service went: nothing the page showed of it is known any more.
  void forget_service_state(orvo_doc::Document& document);

  BackendHandle backend_;
  // The rows shown, in their places; those in `gone_` are no longer listed by the service.
  std::vector<BluetoothDevice> devices_;
  std::set<std::string, std::less<>> gone_;
  // Rows the person's own Forget rests until Refresh, saying so.
  std::set<std::string, std::less<>> forgotten_;
  std::optional<std::string> notice_;
  std::optional<std::string> expanded_;
  std::optional<std::string> pending_forget_;
  std::optional<std::string> pairing_;
  std::optional<orvo_runtime::Receiver<PairingReply>> pairing_rx_;
  orvo_runtime::Sender<ConnectionReply> connection_tx_;
  orvo_runtime::Receiver<ConnectionReply> connection_rx_;
  // The connections and disconnections under way.
  std::vector<actions::BluetoothOperation> connecting_;
  // The request on the adapter worker; a read is due once it is free; the operation in hand waits
  // for that read before its keys are written.
  std::optional<orvo_runtime::Receiver<AdapterAnswer>> adapter_rx_;
  // The answer of a request whose worker could not start, taken at the end of the pass.
  std::optional<AdapterAnswer> unstarted_answer_;
  bool reread_wanted_ = false;
  // A read that failed is tried again then, each time a little later, until one succeeds.
  std::optional<std::chrono::steady_clock::time_point> retry_at_;
  std::chrono::steady_clock::duration retry_delay_{};
  bool staging_ = false;
  bool first_read_done_ = false;
  // Who asked for the Refresh whose key is written (see RefreshBy).
  RefreshBy refresh_by_ = RefreshBy::Person;
  PaneOperations<panes::PaneOperation> operations_;
  bool powered_ = false;
  bool scanning_ = false;
  bool adapter_missing_ = false;
  bool attached_ = false;
  bool status_attached_ = false;
  bool needs_seeding_ = true;
  // The devices whose keys the document holds, with the trust last written into each; and the
  // power last written.
  std::map<std::string, bool, std::less<>> shown_trust_;
  bool shown_power_ = false;
  ServicePresence presence_{"The Bluetooth service", "Bluetooth devices cannot be found or connected here"};
  ServiceWatch watch_;
};

// The rows of the devices, one per device in list order (bluetooth_rows.cpp).
std::vector<std::unique_ptr<orvo_ui::Widget>> bluetooth_device_rows(const BluetoothPane& pane,
                                                                    DocumentControls& controls);

// The pane table's line for the section.
std::unique_ptr<orvo_ui::Widget> bluetooth_pane(const panes::PaneInputs& inputs);

}  // namespace settings::panes::bluetooth
