// The device-local operation runner: admission, decoding, the device checks, and then either the
// root's own change (input, keyboard sources, the clock format) or the hand-over to the pane that
// performs the operation. Exactly one device-local operation is in flight at a time; the intake
// marks it running, and the poll below reports it once its status is finished under its key.
#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "actions/device_local_operation.h"
#include "actions/operation_encoding.h"
#include "catalogues/queries/input_queries.h"
#include "catalogues/queries/list_queries.h"
#include "catalogues/queries/query_cache.h"
#include "device_local/device_checks.h"
#include "device_local/device_probe.h"
#include "device_local/local_operations.h"
#include "panes/taken_operation.h"
#include "settings_app/settings_app.h"

namespace settings::settings_app {
namespace {

using namespace settings::actions;
using Rejected = DeviceLocalOutcome::Rejected;

constexpr std::string_view kNotAnEffect = "device-local settings commands must be effect operations";
constexpr std::string_view kStillRunning = "another device-local Settings operation is still running";
// A publication is refused only once the loop has shut down: then no pane would ever finish the
// operation, so it is refused rather than left in flight for good.
constexpr std::string_view kNotAnnounced = "the operation could not be announced as running";
constexpr std::string_view kNotRecorded = "the outcome of the operation could not be recorded: ";
constexpr std::string_view kFailedCode = "device_local_operation_failed";
constexpr std::string_view kCancelled = "operation cancelled";
// A parked operation waits for its service, which has the change: giving up does not take it back.
constexpr std::string_view kParkedGoesOn = "the change was sent to its service and may still be applied";
// A page that has taken an operation carries it out on its worker whether or not anyone waits.
constexpr std::string_view kTakenGoesOn = "its page has taken the change, which may still be applied";
constexpr std::string_view kPageCannot = "This page cannot carry out this operation.";

Rejected rejected(std::string message) { return Rejected{std::move(message)}; }

// The service a page sends each kind of change to, as a sentence names it.
struct KindService {
  std::string_view kind;
  std::string_view service;
};
constexpr KindService kKindServices[] = {
    {TimeDateOperation::kKind, "the time service"},     {NetworkOperation::kKind, "the network service"},
    {BluetoothOperation::kKind, "the Bluetooth service"}, {AudioOperation::kKind, "the sound service"},
    {PrinterOperation::kKind, "the print service"},
};

// The machine as the checks read it on the interface thread: the print queues and jobs as the
// outside door's request for them last read them (the printing library may wait on the system's
// user lookup, which the interface thread never does), every other list afresh. A list not read
// counts as empty, as one that could not be read does.
class AppDeviceProbe final : public device_local::DeviceProbe {
 public:
  std::expected<std::optional<os_actions::battery::ChargeCapability>, std::string> charge_capability() override {
    return system_.charge_capability();
  }
  std::expected<os_actions::network::WiredState, std::string> wired() override { return system_.wired(); }
  std::expected<std::vector<os_actions::bluez::BluetoothDevice>, std::string> bluetooth_devices() override {
    return system_.bluetooth_devices();
  }
  std::expected<media::audio::AudioGraph, std::string> audio_graph() override { return system_.audio_graph(); }
  std::expected<settings_store::DisplayHardwareSnapshot, std::string> display_snapshot() override {
    return system_.display_snapshot();
  }
  std::expected<std::vector<os_actions::printing::PrinterQueue>, std::string> printer_queues() override {
    return catalogues::queries::system_query_cache().queries().lists.printer_queues();
  }
  std::expected<std::vector<os_actions::printing::PrintJob>, std::string> print_jobs() override {
    return catalogues::queries::system_query_cache().queries().lists.print_jobs();
  }

 private:
  device_local::SystemDeviceProbe system_;
};

// "The application quit before the time service answered; …", from the operation's key.
std::string unsettled_sentence(std::string_view key) {
  const std::string_view kind = key.substr(0, key.find(':'));
  for (const KindService& known : kKindServices) {
    if (known.kind == kind) {
      return fmt::format("The application quit before {} answered; the change may still be applied.", known.service);
    }
  }
  return "The application quit before the change was confirmed; the change may still be applied.";
}

}  // namespace

void SettingsApp::set_device_probe(std::shared_ptr<device_local::DeviceProbe> probe) {
  device_probe_ = std::move(probe);
}

void SettingsApp::set_keyboard_layouts(device_local::KeyboardLayoutCatalogue catalogue) {
  keyboard_layouts_ = std::move(catalogue);
}

// The real machine unless a test gave another; made on first use, so every constructor has them.
device_local::DeviceProbe& SettingsApp::device_probe() {
  if (!device_probe_) device_probe_ = std::make_shared<AppDeviceProbe>();
  return *device_probe_;
}

const device_local::KeyboardLayoutCatalogue& SettingsApp::keyboard_layouts() {
  // The process's one reading of the rules files, which the catalogues and the pane read too.
  if (!keyboard_layouts_) {
    keyboard_layouts_ = [] {
      const auto layouts = catalogues::queries::system_input_queries().keyboard_layouts();
      return std::vector<settings_store::hardware::KeyboardLayout>(layouts.begin(), layouts.end());
    };
  }
  return keyboard_layouts_;
}

orvo_ui::StartAnswer SettingsApp::run_device_local(orvo_ui::OperationClass cls, std::string_view kind,
                                                   std::string_view payload) {
  DeviceLocalOutcome outcome = run_device_local_operation(cls, kind, payload);
  if (auto* refused = std::get_if<Rejected>(&outcome)) return orvo_ui::start::Rejected{std::move(refused->message)};
  if (std::holds_alternative<DeviceLocalOutcome::InFlight>(outcome)) return orvo_ui::start::InFlight{};
  return orvo_ui::start::NotHandled{};
}

std::optional<orvo_ui::OperationCompletion> SettingsApp::poll_parked(const orvo_ui::RequestId& id, bool cancel) {
  using namespace orvo_ui::completion;
  const auto request = std::find_if(parked_requests_.begin(), parked_requests_.end(),
                                    [&id](const ParkedRequest& parked) { return parked.id == id; });
  if (request == parked_requests_.end()) return std::nullopt;
  panes::ParkedOperations list = parked_operations_.snapshot();
  const auto entry = std::find_if(list.begin(), list.end(),
                                  [&request](const panes::ParkedOperation& parked) { return parked.id == request->entry; });
  std::optional<orvo_ui::OperationCompletion> finished;
  if (entry == list.end()) {
    // Its page let it go without an outcome: nothing will ever end it.
    finished = Failed{std::string(kFailedCode), std::string(panes::kInterruptedSentence)};
  } else if (const auto* ok = entry->ended ? std::get_if<panes::OperationStatus::Succeeded>(&*entry->ended) : nullptr) {
    finished = Succeeded{ok->message};
  } else if (const auto* bad = entry->ended ? std::get_if<panes::OperationStatus::Failed>(&*entry->ended) : nullptr) {
    finished = Failed{std::string(kFailedCode), bad->message};
  } else if (cancel) {
    finished = Cancelled{std::string(kParkedGoesOn), true};
  } else {
    return std::nullopt;
  }
  if (entry != list.end()) {
    list.erase(entry);
    (void)parked_operations_.publish(std::move(list));
  }
  parked_requests_.erase(request);
  return finished;
}

std::optional<orvo_ui::OperationCompletion> SettingsApp::poll_device_local(const orvo_ui::RequestId& id, bool cancel) {
  using namespace orvo_ui::completion;
  if (auto parked = poll_parked(id, cancel)) return parked;
  if (!operation_running_ || id != running_operation_id_) return std::nullopt;
  const panes::OperationStatus status = operation_status_.snapshot();
  if (pending_operation_key_ && status.is_running(*pending_operation_key_) && !cancel) {
    // Its page parked it while its service works: others may run meanwhile, and this one ends when
    // the page fills in its outcome. The entry not yet claimed is this operation's (entries of
    // earlier operations with the same change belong to their own requests).
    panes::ParkedOperations parked = parked_operations_.snapshot();
    const auto entry = std::find_if(parked.begin(), parked.end(), [this](const panes::ParkedOperation& entry) {
      return entry.key == *pending_operation_key_ && !entry.claimed;
    });
    if (entry != parked.end()) {
      entry->claimed = true;
      parked_requests_.push_back({id, entry->id, *pending_operation_key_});
      (void)parked_operations_.publish(std::move(parked));
      operation_running_ = false;
      pending_operation_key_.reset();
      (void)operation_status_.publish(panes::OperationStatus::Idle{});
      return poll_parked(id, false);
    }
  }
  std::optional<orvo_ui::OperationCompletion> finished;
  if (const auto* ok = std::get_if<panes::OperationStatus::Succeeded>(&status); ok && ok->key == pending_operation_key_) {
    finished = Succeeded{ok->message};
  } else if (const auto* bad = std::get_if<panes::OperationStatus::Failed>(&status); bad && bad->key == pending_operation_key_) {
    finished = Failed{std::string(kFailedCode), bad->message};
  } else if (cancel) {
    // A pane that never reports must not hold the runner for the rest of the session: the operation
    // leaves its cell if no pane has taken it yet, and a late report under its key finds no Running
    // (nor an entry in the parked list, had its page just parked it; the claimed entries of earlier
    // requests for the same change stay theirs). Only one still in its cell was never acted on: one
    // its page took goes on (a pairing, a switch on its worker) after the caller stops waiting.
    const bool taken = !pane_operation_.snapshot() && !device_mesh_operation_.snapshot();
    retract_handed_operation();
    panes::ParkedOperations parked = parked_operations_.snapshot();
    if (pending_operation_key_ && std::erase_if(parked, [this](const panes::ParkedOperation& entry) {
          return entry.key == *pending_operation_key_ && !entry.claimed;
        }) > 0) {
      (void)parked_operations_.publish(std::move(parked));
    }
    finished = taken ? Cancelled{std::string(kTakenGoesOn), true} : Cancelled{std::string(kCancelled)};
  } else {
    return std::nullopt;
  }
  operation_running_ = false;
  pending_operation_key_.reset();
  (void)operation_status_.publish(panes::OperationStatus::Idle{});
  return finished;
}

std::optional<std::string> SettingsApp::unsettled_at_quit(const orvo_ui::RequestId& id) {
  for (const ParkedRequest& parked : parked_requests_) {
    if (parked.id == id) return unsettled_sentence(parked.key);
  }
  if (!operation_running_ || id != running_operation_id_ || !pending_operation_key_) return std::nullopt;
  if (!operation_status_.snapshot().is_running(*pending_operation_key_)) return std::nullopt;
  // Still in its cell, the change was never sent: quitting ends it, and nothing changed.
  if (pane_operation_.snapshot() || device_mesh_operation_.snapshot()) return std::nullopt;
  return unsettled_sentence(*pending_operation_key_);
}

DeviceLocalOutcome SettingsApp::run_device_local_operation(orvo_ui::OperationClass cls, std::string_view kind,
                                                          std::string_view payload) {
  if (cls != orvo_ui::OperationClass::Effect) return rejected(std::string(kNotAnEffect));
  if (operation_running_) return rejected(std::string(kStillRunning));
  // In this order: the three the root carries out itself (of time and date only the clock format),
  // then those handed to a pane.
  if (kind == InputOperation::kKind) return run_kind<InputOperation>(kind, payload);
  if (kind == KeyboardSourceOperation::kKind) return run_kind<KeyboardSourceOperation>(kind, payload);
  if (kind == TimeDateOperation::kKind) return run_kind<TimeDateOperation>(kind, payload);
  if (kind == UpdateOperation::kKind) return run_kind<UpdateOperation>(kind, payload);
  if (kind == PowerOperation::kKind) return run_kind<PowerOperation>(kind, payload);
  if (kind == NetworkOperation::kKind) return run_kind<NetworkOperation>(kind, payload);
  if (kind == BluetoothOperation::kKind) return run_kind<BluetoothOperation>(kind, payload);
  if (kind == StorageOperation::kKind) return run_kind<StorageOperation>(kind, payload);
  if (kind == AudioOperation::kKind) return run_kind<AudioOperation>(kind, payload);
  if (kind == DisplayOperation::kKind) return run_kind<DisplayOperation>(kind, payload);
  if (kind == PrinterOperation::kKind) return run_kind<PrinterOperation>(kind, payload);
  if (kind == UserOperation::kKind) return run_kind<UserOperation>(kind, payload);
  if (kind == AgentModelOperation::kKind) return run_kind<AgentModelOperation>(kind, payload);
  if (kind == DeviceMeshOperation::kKind) return run_kind<DeviceMeshOperation>(kind, payload);
  return DeviceLocalOutcome::NotHandled{};
}

template <class Op>
DeviceLocalOutcome SettingsApp::run_kind(std::string_view kind, std::string_view payload) {
  auto decoded = decode_payload<Op>(payload);
  if (!decoded) return rejected(decoded.error().text());
  const Op& operation = *decoded;

  if constexpr (std::is_same_v<Op, InputOperation> || std::is_same_v<Op, KeyboardSourceOperation>) {
    select_section(sections::SettingsSection::MouseKeyboard);
    device_local::LocalOutcome outcome;
    if constexpr (std::is_same_v<Op, InputOperation>) {
      outcome = device_local::run_input_operation(operation, keyboard_layouts());
    } else {
      outcome = device_local::run_keyboard_source_operation(operation, keyboard_layouts());
    }
    return record_local_outcome(kind, payload, outcome.succeeded, std::move(outcome.message));
  } else if constexpr (std::is_same_v<Op, TimeDateOperation>) {
    select_section(sections::SettingsSection::TimeDate);
    if (std::holds_alternative<TimeDateOperation::SetHourCycle>(operation)) {
      auto outcome = device_local::run_time_date_operation(operation);
      return record_local_outcome(kind, payload, outcome.succeeded, std::move(outcome.message));
    }
    // The time service may wait for the user to authorise the change: the page asks it on a worker
    // and shows the change as pending meanwhile.
    return hand_over(kind, payload, panes::PaneOperation(operation));
  } else if constexpr (std::is_same_v<Op, DeviceMeshOperation>) {
    select_section(sections::SettingsSection::DevicesSync);
    return hand_over(kind, payload, operation);
  } else {
    const panes::PaneOperation handed(operation);
    device_local::CheckResult checked;
    if constexpr (std::is_same_v<Op, AudioOperation>) {
      // The graph is read before the switch; one that cannot be read has nothing in it.
      auto graph = device_probe().audio_graph();
      select_section(handed.section());
      checked = device_local::check_operation(operation, graph ? *graph : media::audio::AudioGraph{},
                                              media::audio_runtime::RealAudioRuntime().capabilities());
    } else if constexpr (std::is_same_v<Op, UpdateOperation>) {
      select_section(handed.section());
      checked = device_local::check_operation(operation);
    } else if constexpr (std::is_same_v<Op, StorageOperation> || std::is_same_v<Op, UserOperation> ||
                         std::is_same_v<Op, AgentModelOperation>) {
      select_section(handed.section());
    } else {
      select_section(handed.section());
      checked = device_local::check_operation(operation, device_probe());
    }
    if (!checked) return rejected(std::move(checked.error()));
    return hand_over(kind, payload, handed);
  }
}

DeviceLocalOutcome SettingsApp::hand_over(std::string_view kind, std::string_view payload, HandedOperation operation) {
  // The key first: an operation whose key cannot be formed never reaches a pane.
  auto key = parse_device_local_operation(kind, payload);
  if (!key) return rejected(std::move(key.error()));
  const bool published = std::visit(
      [this](auto& handed) -> bool {
        if constexpr (std::is_same_v<std::decay_t<decltype(handed)>, panes::PaneOperation>) {
          return pane_operation_.publish(std::move(handed)).has_value();
        } else {
          return device_mesh_operation_.publish(std::move(handed)).has_value();
        }
      },
      operation);
  if (!published) return rejected(std::string(kNotAnnounced));
  if (!operation_status_.publish(panes::OperationStatus::Running{*key})) {
    retract_handed_operation();
    return rejected(std::string(kNotAnnounced));
  }
  pending_operation_key_ = std::move(*key);
  handed_awaiting_page_sync_ = std::holds_alternative<panes::PaneOperation>(operation);
  return DeviceLocalOutcome::InFlight{};
}

void SettingsApp::fail_operation_left_in_cell() {
  if (!handed_awaiting_page_sync_ || !shell_) return;
  handed_awaiting_page_sync_ = false;
  if (!pane_operation_.snapshot()) return;
  (void)pane_operation_.publish(std::nullopt);
  if (pending_operation_key_ && operation_status_.snapshot().is_running(*pending_operation_key_)) {
    (void)operation_status_.publish(panes::OperationStatus::Failed{*pending_operation_key_, std::string(kPageCannot)});
  }
}

void SettingsApp::retract_handed_operation() {
  if (pane_operation_.snapshot()) (void)pane_operation_.publish(std::nullopt);
  if (device_mesh_operation_.snapshot()) (void)device_mesh_operation_.publish(std::nullopt);
}

DeviceLocalOutcome SettingsApp::record_local_outcome(std::string_view kind, std::string_view payload, bool succeeded,
                                                     std::string message) {
  auto key = parse_device_local_operation(kind, payload);
  if (!key) return rejected(std::move(key.error()));
  const bool running = operation_status_.publish(panes::OperationStatus::Running{*key}).has_value();
  panes::OperationStatus finished = succeeded ? panes::OperationStatus(panes::OperationStatus::Succeeded{*key, message})
                                       : panes::OperationStatus(panes::OperationStatus::Failed{*key, message});
  // Without the finished status in the cell nothing would ever report the outcome.
  if (!running || !operation_status_.publish(std::move(finished))) {
    return rejected(std::string(kNotRecorded) + message);
  }
  pending_operation_key_ = std::move(*key);
  structure_dirty_ = true;
  rebuild_shell();
  return DeviceLocalOutcome::InFlight{};
}

}  // namespace settings::settings_app
