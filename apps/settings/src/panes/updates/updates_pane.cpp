/*
 * Drives the Updates settings page: it mirrors the system's update state into the settings
 * document, turns presses and value changes there into work on background workers, and answers the
 * operation the shell hands it. Each pass starts and collects one full reading, then polls the
 * channels of the other workers, seeds the document once, takes an operation and runs the
 * handlers. Workers reply through single-slot channels, and a channel being present is the mark
 * that its work is in flight. Only one setting change (`change_` with `change_rx_`) runs at a
 * time. All system access goes through `UpdatesServices`, which `system` fills with the real
 * backends.
 */
#include "panes/updates/updates_pane.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_runtime/system_paths.h"
#include "panes/document_controls.h"
#include "panes/pane_inputs.h"
#include "panes/platform_failure.h"
#include "panes/updates/check_timestamp.h"
#include "panes/updates/update_policy.h"
#include "panes/workers/worker_start.h"
#include "preferences/preferences_file.h"

namespace settings::panes::updates {
namespace {

using orvo_doc::Document;
using orvo_runtime::TryRecvError;
namespace firmware = os_actions::firmware;
using Op = actions::UpdateOperation;

// Press keys. Every `apply` and `seed` writes them all false before setting the one an operation
// asks for.
constexpr std::string_view kTriggers[] = {kCheckKey,           kRestartKey,         kRollbackKey,
                                          kRollbackConfirmKey, kFirmwareRefreshKey, kFirmwareInstallKey};
// What ends an operation this pane took but had nothing to do for; the handlers answer every
// operation they act on, so this only guards against one slipping through.
constexpr std::string_view kNotCarriedOut = "the update operation was not carried out";
// The text a change refused because another is running fails with.
constexpr std::string_view kChangeRunning = "another update change is still in progress";
constexpr std::string_view kChangeWorkerStopped = "the change worker stopped";
// Also compared against in `finish_restart` to tell a restart whose worker never ran.
constexpr std::string_view kWorkerCouldNotStart = "worker could not start";

void put_bool(Document& document, std::string_view key, bool value) {
  (void)lib::put_if_changed(document, orvo_doc::kRoot, key, orvo_doc::ScalarValue::boolean(value));
}

void put_text(Document& document, std::string_view key, const std::string& value) {
  (void)lib::put_if_changed(document, orvo_doc::kRoot, key, orvo_doc::ScalarValue::str(value));
}

// systemctl says only in words that no service manager answered; what the machine shows of its
// service manager decides whether that is why a command failed.
Failure blamed_on_manager(Failure failure, const std::function<std::expected<void, Failure>()>& manager) {
  // Only failures of kind Other are looked at again, and only when a probe exists. A probe that
  // fails replaces the failure with its own, such as NotRunning; a probe that passes keeps the
  // original.
  if (failure.kind != FailureKind::Other || !manager) return failure;
  if (auto present = manager(); !present) return present.error();
  return failure;
}

bool is_schedule_label(std::string_view text) {
  return text == kScheduleSystem || text == kScheduleDaily || text == kScheduleWeekly;
}

}  // namespace

UpdatesServices UpdatesServices::system(ServiceCommands commands) {
  // One backend object is shared by the pane's reads, its changes and the firmware refresh
  // closure.
  auto backend = std::make_shared<const UpdateServiceBackend>(commands);
  UpdatesServices services;
  services.backend = backend;
  services.reboot = std::make_shared<const RebootBackend>(commands);
  services.summary = make_system_image_summary(commands);
  services.protection = make_rollback_protection(commands);
  services.timestamp = check_timestamp;
  services.refresh_firmware = [backend] { return backend->refresh_firmware(); };
  services.firmware_updates = firmware::get_firmware_updates;
  services.firmware_history = firmware::get_firmware_history;
  services.start_firmware_install = firmware::start_firmware_install;
  services.start_worker = [](std::string name, std::function<void()> work) {
    return workers::start_worker(std::move(name), std::move(work));
  };
  // The service manager marks a system it booted with this directory; systemctl reads unit files
  // without it, so its answers alone do not tell.
  services.service_manager = []() -> std::expected<void, Failure> {
    std::error_code error;
    // The error_code overload does not throw; any error reading the path counts as no directory.
    if (std::filesystem::is_directory(system_paths::run() / "systemd/system", error)) return {};
    return std::unexpected(Failure(FailureKind::NotRunning, "the service manager is not running", "the service manager"));
  };
  // Watches follow the D-Bus names of the system's service manager and the firmware service;
  // `follow_services` reacts when they appear or vanish.
  services.watch_update_service = [] { return ServiceWatch::on_bus(ServiceBus::System, "org.freedesktop.systemd1"); };
  services.watch_firmware_service = [] { return ServiceWatch::on_bus(ServiceBus::System, "org.freedesktop.fwupd"); };
  return services;
}

// The constructor runs no command: the first pass starts the reading.
UpdatesPane::UpdatesPane(UpdatesServices services)
    : PaneGlue("UpdatesPane", DirtyRule::AlwaysAskView), services_(std::move(services)) {
  // Shown until the first reading replaces it.
  state_.summary.pretty_name = std::string(kDefaultPrettyName);
  state_.prefs = preferences::load_preferences().updates;
  // The firmware lists start as errors, so nothing reads as an empty list before the first
  // reading.
  state_.upgrades = std::unexpected("not read yet");
  state_.history = std::unexpected("not read yet");
  // The watches are optional; without a factory each member keeps its default.
  if (services_.watch_update_service) update_watch_ = services_.watch_update_service();
  if (services_.watch_firmware_service) firmware_watch_ = services_.watch_firmware_service();
}

void UpdatesPane::follow_services() {
  switch (update_watch_.follow(update_service_)) {
    case ServiceWatch::Change::Appeared:
      // Read everything again: the state the page shows came from before the service was there.
      reading_started_ = false;
      // Clearing the flag first is what lets `start_reading` run again, since it runs only while
      // the flag is false.
      start_reading();
      mark_structure_dirty();
      break;
    case ServiceWatch::Change::Vanished:
      // Without the service manager the timer state cannot be known, so the stored preference is
      // kept but the state shows as unreported.
      state_.automatic = AutomaticUpdateState::Unreported;
      mark_structure_dirty();
      break;
    case ServiceWatch::Change::None:
      break;
  }
  switch (firmware_watch_.follow(firmware_service_)) {
    case ServiceWatch::Change::Appeared:
      // Skipped while a listing is already in flight; its result will arrive anyway.
      if (!listings_rx_) start_listings();
      mark_structure_dirty();
      break;
    case ServiceWatch::Change::Vanished:
      // Nothing read before the service went is shown as still known.
      state_.upgrades = std::unexpected(Failure(FailureKind::NotRunning, "fwupd is not running", "the firmware service"));
      // Both lists carry the same NotRunning failure.
      state_.history = std::unexpected(state_.upgrades.error());
      mark_structure_dirty();
      break;
    case ServiceWatch::Change::None:
      break;
  }
}

UpdatesPane UpdatesPane::with_pane_operation(PaneOperations<panes::PaneOperation>::Cell cell) && {
  // Called on an rvalue while the pane is built; the flag decides how `follow_status` treats the
  // handlers.
  operations_.attach_operation_cell(std::move(cell));
  operation_cell_attached_ = true;
  return std::move(*this);
}

UpdatesPane UpdatesPane::with_operation_status(StatusCell cell) && {
  operations_.attach_status_cell(std::move(cell));
  status_cell_attached_ = true;
  return std::move(*this);
}

bool UpdatesPane::needs_redraw() const {
  // Any open channel keeps the pane redrawing, so its result is polled on the next frame.
  if (reading_rx_ || listings_rx_ || change_rx_ || check_rx_ || refresh_rx_ || install_rx_) return true;
  return view() && view()->needs_redraw();
}

std::optional<orvo_ui::Deadline> UpdatesPane::next_wake_deadline() const {
  // The rollback button's handler runs after the frame's pass: the next pass takes its request.
  if (*review_requested_ || *review_cancelled_) return orvo_ui::Deadline::now();
  return PaneGlue::next_wake_deadline();
}

std::optional<orvo_ui::PaneDescriptor> UpdatesPane::pane_descriptor() {
  return panes::section_descriptor(sections::SettingsSection::Updates);
}

// --- the pass ---

void UpdatesPane::sync_pane(Document* document, orvo_ui::SyncContext&) {
  if (!document) return;
  // Before the first reading arrives, a pass only starts and polls it; the poll may set `loaded`
  // within this same pass.
  if (!state_.loaded) {
    start_reading();
    receive_reading();
  }
  if (!state_.loaded) {
    // An operation is taken at once but carried out only when the page knows what the machine
    // has; until then it is pending.
    take_operation(*document);
    return;
  }
  // Services are followed before the channels are read, so an Appeared restart is under way before
  // old results are taken in.
  follow_services();
  receive_reading();
  receive_listings();
  receive_change(*document);
  receive_check();
  receive_refresh();
  receive_install();
  // Runs once, after loading, so the document first shows the state read from the system.
  if (seed_) seed(*document);
  take_operation(*document);
  follow_status(*document);
  // The held operation is settled with "not carried out" only if no worker is still doing its
  // work.
  operations_.settle(work_pending_for_hand(), PaneOutcome::failure(std::string(kNotCarriedOut)));
}

void UpdatesPane::start_reading() {
  // The exchange sets the flag and returns the old value, so the reading starts at most once until
  // `follow_services` clears it.
  if (std::exchange(reading_started_, true)) return;
  auto [sender, receiver] = orvo_runtime::make_channel<UpdatesReading>(1);
  // The closure captures copies of the services and not `this`, so the worker never touches the
  // pane.
  std::function<UpdatesReading()> read = [backend = services_.backend, summary = services_.summary,
                                          service_manager = services_.service_manager,
                                          protection = services_.protection,
                                          upgrades = services_.firmware_updates,
                                          history = services_.firmware_history] {
    UpdatesReading reading;
    reading.summary = summary();
    auto automatic = backend->automatic_updates_report();
    reading.automatic = automatic.value_or(AutomaticUpdateState::Unreported);
    // The timer's own error is recorded first; the service-manager probe is assigned after it and
    // so wins when both fail.
    if (!automatic) reading.service_error = automatic.error();
    if (service_manager) {
      if (auto present = service_manager(); !present) reading.service_error = present.error();
    }
    reading.previous_image = backend->rollback_image();
    // The protection summary uses the previous image read just above, in the same worker run.
    reading.protection = protection(reading.previous_image);
    reading.schedule = backend->schedule_label();
    reading.metered = backend->metered_downloads_allowed();
    reading.firmware = {upgrades(), history()};
    return reading;
  };
  auto started = services_.start_worker(std::string(workers::kUpdatesReadThread),
                                        [sender = std::move(sender), read = std::move(read), wake = wake_]() mutable {
                                          workers::single_message_worker<UpdatesReading>(std::move(sender),
                                                                                         std::move(read), wake);
                                        });
  if (!started) {
    orvo_log::warn("update status reader could not start", {{"error", started.error()}});
    // Marked loaded anyway so later passes stop waiting for a reading that will never come; the
    // overview card says why.
    state_.loaded = true;
    say(MessageCard::Overview, "The update status could not be read: worker could not start");
    mark_structure_dirty();
    return;
  }
  reading_rx_.emplace(std::move(receiver));
}

void UpdatesPane::receive_reading() {
  if (!reading_rx_) return;
  auto received = reading_rx_->try_recv();
  // Empty means the worker is still running. Any other result, a disconnect included, ends the
  // wait.
  if (const auto* empty = std::get_if<TryRecvError>(&received); empty && *empty == TryRecvError::Empty) return;
  reading_rx_.reset();
  state_.loaded = true;
  mark_structure_dirty();
  auto* reading = std::get_if<UpdatesReading>(&received);
  // A disconnect without a message is reported as a stopped worker, and the page keeps its earlier
  // values.
  if (!reading) {
    say(MessageCard::Overview, "The update status could not be read: worker stopped");
    return;
  }
  state_.summary = std::move(reading->summary);
  if (reading->service_error) {
    update_service_.failed(*reading->service_error);
  } else {
    update_service_.answered();
  }
  firmware_service_.observe(reading->firmware.upgrades);
  state_.automatic = reading->automatic;
  // An unreported timer state leaves the stored preference as it was.
  if (state_.automatic != AutomaticUpdateState::Unreported) {
    state_.prefs.automatic = state_.automatic == AutomaticUpdateState::On;
  }
  state_.previous_image = std::move(reading->previous_image);
  state_.protection = std::move(reading->protection);
  state_.schedule = std::move(reading->schedule);
  state_.metered = reading->metered;
  state_.upgrades = std::move(reading->firmware.upgrades);
  state_.history = std::move(reading->firmware.history);
}

void UpdatesPane::start_listings() {
  auto [sender, receiver] = orvo_runtime::make_channel<FirmwareListings>(1);
  std::function<FirmwareListings()> list = [upgrades = services_.firmware_updates,
                                            history = services_.firmware_history] {
    return FirmwareListings{upgrades(), history()};
  };
  auto started = services_.start_worker(std::string(workers::kFirmwareRefreshThread),
                                        [sender = std::move(sender), list = std::move(list), wake = wake_]() mutable {
                                          workers::single_message_worker<FirmwareListings>(std::move(sender),
                                                                                           std::move(list), wake);
                                        });
  if (!started) {
    orvo_log::warn("firmware listing worker could not start", {{"error", started.error()}});
    return;
  }
  listings_rx_.emplace(std::move(receiver));
}

void UpdatesPane::receive_listings() {
  if (!listings_rx_) return;
  auto received = listings_rx_->try_recv();
  if (const auto* empty = std::get_if<TryRecvError>(&received); empty && *empty == TryRecvError::Empty) return;
  listings_rx_.reset();
  mark_structure_dirty();
  // A worker that stopped without a message leaves the earlier lists in place.
  if (auto* listings = std::get_if<FirmwareListings>(&received)) {
    firmware_service_.observe(listings->upgrades);
    state_.upgrades = std::move(listings->upgrades);
    state_.history = std::move(listings->history);
  }
}

void UpdatesPane::start_change(const Op& operation, std::function<UpdateChangeReport()> work) {
  auto [sender, receiver] = orvo_runtime::make_channel<UpdateChangeReport>(1);
  // Wraps the work so that a failure is checked against the service manager on the worker thread,
  // except for a refused change, whose text is kept as it is.
  work = [work = std::move(work), manager = services_.service_manager] {
    UpdateChangeReport change = work();
    if (!change.result && !change.refused) change.result = std::unexpected(blamed_on_manager(change.result.error(), manager));
    return change;
  };
  auto started = services_.start_worker(std::string(workers::kUpdateChangeThread),
                                        [sender = std::move(sender), work = std::move(work), wake = wake_]() mutable {
                                          workers::single_message_worker<UpdateChangeReport>(std::move(sender),
                                                                                             std::move(work), wake);
                                        });
  // Set before the start is checked, so `receive_change` finds the operation whichever way the
  // report arrives.
  change_ = operation;
  if (!started) {
    // Answered as a change that failed, through the same path as one whose worker ran.
    auto [failed_sender, failed_receiver] = orvo_runtime::make_channel<UpdateChangeReport>(1);
    (void)failed_sender.send(UpdateChangeReport{std::unexpected(Failure(std::string(kWorkerCouldNotStart))), state_.automatic,
                                                state_.schedule, state_.metered, state_.previous_image});
    change_rx_.emplace(std::move(failed_receiver));
    return;
  }
  change_rx_.emplace(std::move(receiver));
}

bool UpdatesPane::refuse_while_changing(const Op& operation) {
  if (!change_rx_) return false;
  // The refused operation is answered at once, while the running change goes on.
  report(operation, PaneOutcome::failure(std::string(kChangeRunning)));
  return true;
}

void UpdatesPane::receive_change(Document& document) {
  if (!change_rx_) return;
  auto received = change_rx_->try_recv();
  if (const auto* empty = std::get_if<TryRecvError>(&received); empty && *empty == TryRecvError::Empty) return;
  change_rx_.reset();
  // `change_` is set whenever `change_rx_` is, so the dereference holds; the exchange clears it
  // for the next change.
  const Op operation = *std::exchange(change_, std::nullopt);
  mark_structure_dirty();
  // A worker that stopped without a report becomes a failed change that keeps the current values.
  UpdateChangeReport change =
      std::holds_alternative<UpdateChangeReport>(received)
          ? std::move(std::get<UpdateChangeReport>(received))
          : UpdateChangeReport{std::unexpected(Failure(std::string(kChangeWorkerStopped))), state_.automatic, state_.schedule,
                               state_.metered, state_.previous_image};
  // Only the five setting and reboot operations finish here; any other variant in `change_` does
  // nothing.
  std::visit(
      [&](const auto& variant) {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, Op::SetAutomatic>) finish_automatic(document, variant.enabled, change);
        if constexpr (std::is_same_v<V, Op::SetSchedule>) finish_schedule(document, operation, change);
        if constexpr (std::is_same_v<V, Op::SetMetered>) finish_metered(document, operation, change);
        if constexpr (std::is_same_v<V, Op::Rollback>) finish_rollback(change);
        if constexpr (std::is_same_v<V, Op::Restart>) finish_restart(change);
      },
      static_cast<const Op::variant&>(operation));
}

void UpdatesPane::receive_check() {
  if (!check_rx_) return;
  auto received = check_rx_->try_recv();
  if (const auto* empty = std::get_if<TryRecvError>(&received); empty && *empty == TryRecvError::Empty) return;
  check_rx_.reset();
  state_.checking = false;
  mark_structure_dirty();
  auto* message = std::get_if<UpdateCheckMessage>(&received);
  if (!message) {
    say(MessageCard::Details, "Updates could not be checked: worker stopped");
    // Reported under Check, so it finishes only a held Check.
    report(Op::Check{}, PaneOutcome::failure("update check worker stopped"));
    return;
  }
  if (!*message) {
    std::string sentence = update_failure("Updates could not be checked", message->error());
    say(MessageCard::Details, sentence);
    report(Op::Check{}, PaneOutcome::failure(std::move(sentence)));
    return;
  }
  // A finished check replaces the summary, the previous image and the protection with what the
  // worker read after the update service ran.
  state_.summary = std::move((*message)->os_name);
  state_.previous_image = std::move((*message)->status);
  state_.protection = std::move((*message)->rollback_protection);
  update_service_.answered();
  state_.prefs.last_checked = services_.timestamp();
  // `written_` is kept in step with the preferences about to be saved.
  written_.last_checked = state_.prefs.last_checked;
  state_.message.reset();
  save_prefs();
  report(Op::Check{}, PaneOutcome::success("update check finished"));
}

void UpdatesPane::receive_refresh() {
  if (!refresh_rx_) return;
  auto received = refresh_rx_->try_recv();
  if (const auto* empty = std::get_if<TryRecvError>(&received); empty && *empty == TryRecvError::Empty) return;
  refresh_rx_.reset();
  state_.refreshing = false;
  mark_structure_dirty();
  auto* message = std::get_if<FirmwareRefreshMessage>(&received);
  FirmwareRefreshMessage result =
      message ? std::move(*message) : FirmwareRefreshMessage(std::unexpected(Failure("firmware refresh worker stopped")));
  // A successful call shows that the firmware service answered.
  if (result) firmware_service_.answered();
  if (result) {
    state_.upgrades = std::move(result->upgrades);
    state_.history = std::move(result->history);
    state_.message.reset();
    report(Op::RefreshFirmware{}, PaneOutcome::success("firmware metadata refreshed"));
    return;
  }
  // A failed refresh replaces both lists with its error, so stale lists are not offered for
  // install.
  state_.upgrades = std::unexpected(result.error());
  state_.history = std::unexpected(result.error());
  std::string sentence = firmware_service_.failed_call("Firmware metadata could not be refreshed", result.error());
  // The caption above says the service is missing; under the button, that it tried and still is.
  say(MessageCard::Firmware, firmware_service_.missing() ? firmware_service_.still_missing() : sentence);
  report(Op::RefreshFirmware{}, PaneOutcome::failure(std::move(sentence)));
}

void UpdatesPane::receive_install() {
  if (!install_rx_) return;
  bool ended = false;
  // Drains every event queued since the last pass, and stops at an end event or when the channel
  // is empty.
  while (true) {
    auto received = install_rx_->try_recv();
    if (const auto* none = std::get_if<TryRecvError>(&received)) {
      // An installer that goes away without its last event would leave the work open for good.
      if (*none == TryRecvError::Disconnected && !ended) {
        received = firmware::InstallEvent(firmware::InstallFailed{Failure("firmware installation stopped")});
      } else {
        // An empty channel breaks out but keeps the receiver for the next pass.
        break;
      }
    }
    mark_structure_dirty();
    const auto& event = std::get<firmware::InstallEvent>(received);
    if (const auto* started = std::get_if<firmware::InstallStarted>(&event)) {
      state_.install = FirmwareInstalling{fmt::format("Preparing {} update(s)…", started->count), 0};
    } else if (const auto* progress = std::get_if<firmware::InstallProgress>(&event)) {
      std::uint8_t percent = progress->percent;
      if (const auto* before = std::get_if<FirmwareInstalling>(&state_.install)) {
        // The percentage never goes back: after 40, an event with 35 shows its own text at 40%.
        percent = std::max(percent, before->percent);
      }
      state_.install = FirmwareInstalling{progress->text, percent};
    } else if (const auto* finished = std::get_if<firmware::InstallFinished>(&event)) {
      state_.install = FirmwareInstalled{finished->restart_required};
      say(MessageCard::Firmware, finished->restart_required
                                     ? "Firmware installation finished. Restart to activate the update."
                                     : "Firmware installation finished successfully.");
      // The lists are read again after a finished install.
      start_listings();
      report(Op::InstallFirmware{}, PaneOutcome::success("firmware installation finished"));
      ended = true;
    } else if (const auto* failed = std::get_if<firmware::InstallFailed>(&event)) {
      state_.install = FirmwareIdle{};
      std::string sentence = failure_sentence("Firmware installation failed", failed->error);
      say(MessageCard::Firmware, sentence);
      report(Op::InstallFirmware{}, PaneOutcome::failure(std::move(sentence)));
      ended = true;
    }
    if (ended) break;
  }
  // The receiver is dropped only after an end event, real or made up for a disconnect.
  if (ended) install_rx_.reset();
}

void UpdatesPane::seed(Document& document) {
  // Everything written here is also recorded as `written_`, the baseline the automatic-update
  // handler compares with.
  put_bool(document, kAutoKey, state_.prefs.automatic);
  for (std::string_view trigger : kTriggers) put_bool(document, trigger, false);
  put_text(document, kScheduleKey, state_.schedule);
  put_bool(document, kMeteredKey, state_.metered);
  written_ = state_.prefs;
  seed_ = false;
}

void UpdatesPane::take_operation(Document& document) {
  // An operation the runner has given up on (cancelled) is let go, so the next one can be taken.
  if (const auto* held = operations_.in_hand(); held && !operations_.status_cell().snapshot().is_running(held->key())) {
    operations_.finish(PaneOutcome::failure(std::string(kNotCarriedOut)));
  }
  // With nothing in hand, the mark from an earlier pass no longer applies.
  if (!operations_.in_hand()) held_before_reading_ = false;
  const auto* taken =
      operations_.take([](const panes::PaneOperation& operation) { return operation.tag() == 0; });
  // Taken before the first reading ends: held but not applied, so no handler acts on state the
  // page does not know yet.
  if (taken && !state_.loaded) {
    held_before_reading_ = true;
    return;
  }
  // Once loaded, the operation held since before the reading is applied as if just taken.
  if (!taken && held_before_reading_ && state_.loaded) taken = &operations_.in_hand()->operation();
  if (taken) {
    held_before_reading_ = false;
    apply(document, &std::get<Op>(*taken));
    run_handlers(document);
  }
  // The flag is set outside the pass; the exchange consumes it, so each press opens the review
  // once.
  if (std::exchange(*review_requested_, false)) {
    const Op review{Op::ReviewRollback{}};
    apply(document, &review);
    run_handlers(document);
  }
  // A cancel only closes an open review; with none open it is consumed and does nothing.
  if (std::exchange(*review_cancelled_, false) && state_.review_open) {
    state_.review_open = false;
    mark_structure_dirty();
  }
}

void UpdatesPane::follow_status(Document& document) {
  // Attached to the shell's status, the handlers act only on the operations taken above: the
  // document is a mirror of the pane's state, and an operation still running under its key is not
  // carried out a second time.
  if (status_cell_attached_) {
    apply(document, nullptr);
    return;
  }
  // Without a status cell, the handlers act every pass on whatever the document holds, so values
  // edited there directly are carried out.
  run_handlers(document);
}

void UpdatesPane::apply(Document& document, const Op* operation) {
  // Resets every trigger and rewrites the settings from the pane's state first, so only the
  // operation's own key can differ from that state.
  for (std::string_view trigger : kTriggers) put_bool(document, trigger, false);
  put_bool(document, kAutoKey, state_.prefs.automatic);
  put_text(document, kScheduleKey, state_.schedule);
  put_bool(document, kMeteredKey, state_.metered);
  if (!operation) return;
  std::visit(
      [&](const auto& variant) {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, Op::Check>) put_bool(document, kCheckKey, true);
        if constexpr (std::is_same_v<V, Op::Restart>) put_bool(document, kRestartKey, true);
        if constexpr (std::is_same_v<V, Op::ReviewRollback>) put_bool(document, kRollbackKey, true);
        if constexpr (std::is_same_v<V, Op::Rollback>) put_bool(document, kRollbackConfirmKey, true);
        if constexpr (std::is_same_v<V, Op::RefreshFirmware>) put_bool(document, kFirmwareRefreshKey, true);
        if constexpr (std::is_same_v<V, Op::InstallFirmware>) put_bool(document, kFirmwareInstallKey, true);
        if constexpr (std::is_same_v<V, Op::SetAutomatic>) put_bool(document, kAutoKey, variant.enabled);
        if constexpr (std::is_same_v<V, Op::SetSchedule>) put_text(document, kScheduleKey, variant.schedule);
        if constexpr (std::is_same_v<V, Op::SetMetered>) put_bool(document, kMeteredKey, variant.allowed);
      },
      static_cast<const Op::variant&>(*operation));
}

void UpdatesPane::run_handlers(Document& document) {
  // The press handlers run first, then the three settings, then rollback; each reads only its own
  // key.
  handle_check(document);
  handle_refresh(document);
  handle_install(document);
  handle_restart(document);
  handle_automatic(document);
  handle_schedule(document);
  handle_metered(document);
  handle_rollback(document);
}

void UpdatesPane::report(const Op& operation, PaneOutcome outcome) {
  const auto* held = operations_.in_hand();
  // Only the held operation, when equal to this one, is finished; reports for anything else are
  // dropped.
  if (!held || !(held->operation() == panes::PaneOperation(operation))) return;
  operations_.finish(std::move(outcome));
}

bool UpdatesPane::work_pending_for_hand() const {
  const auto* held = operations_.in_hand();
  if (!held) return false;
  const auto* update = std::get_if<Op>(&held->operation());
  if (!update) return false;
  if (std::holds_alternative<Op::Check>(*update)) return check_rx_.has_value();
  if (std::holds_alternative<Op::RefreshFirmware>(*update)) return refresh_rx_.has_value();
  if (std::holds_alternative<Op::InstallFirmware>(*update)) return install_rx_.has_value();
  // A setting change counts only when it is the very operation in hand and its channel is still
  // open.
  return change_ && panes::PaneOperation(*change_) == held->operation() && change_rx_.has_value();
}

// --- handlers ---

void UpdatesPane::handle_check(Document& document) {
  if (!take_press(document, orvo_doc::kRoot, kCheckKey)) return;
  mark_structure_dirty();
  // A second press while a check runs fails at once and leaves the running check alone.
  if (check_rx_) {
    report(Op::Check{}, PaneOutcome::failure("an update check is already running"));
    return;
  }
  auto [sender, receiver] = orvo_runtime::make_channel<UpdateCheckMessage>(1);
  auto backend = services_.backend;
  // The calls are, in order: start the update service with a manager check on failure, the
  // summary, the rollback image and the protection.
  workers::UpdateCheckCalls<SystemImageSummary, RollbackProtection> calls{
      [backend, manager = services_.service_manager]() -> std::expected<void, Failure> {
        auto started = backend->start_update_service();
        if (!started) return std::unexpected(blamed_on_manager(started.error(), manager));
        return {};
      },
      services_.summary,
      [backend] { return backend->rollback_image(); }, services_.protection};
  auto started = services_.start_worker(std::string(workers::kUpdateCheckThread),
                                        [sender = std::move(sender), calls = std::move(calls), wake = wake_]() mutable {
                                          workers::update_check_worker(std::move(sender), std::move(calls), wake);
                                        });
  if (!started) {
    say(MessageCard::Details, "Updates could not be checked: worker could not start");
    report(Op::Check{}, PaneOutcome::failure("update check worker could not start"));
    return;
  }
  check_rx_.emplace(std::move(receiver));
  state_.checking = true;
}

void UpdatesPane::handle_refresh(Document& document) {
  if (!take_press(document, orvo_doc::kRoot, kFirmwareRefreshKey)) return;
  mark_structure_dirty();
  // Refresh, install and listing all touch the firmware lists, so any one in flight refuses the
  // others.
  if (refresh_rx_ || install_rx_ || listings_rx_) {
    report(Op::RefreshFirmware{}, PaneOutcome::failure("firmware work is already in progress"));
    return;
  }
  auto [sender, receiver] = orvo_runtime::make_channel<FirmwareRefreshMessage>(1);
  auto started = services_.start_worker(
      std::string(workers::kFirmwareRefreshThread),
      [sender = std::move(sender), refresh = services_.refresh_firmware, wake = wake_]() mutable {
        workers::firmware_refresh_worker<FirmwareRefreshMessage>(std::move(sender), std::move(refresh), wake);
      });
  if (!started) {
    say(MessageCard::Firmware, "Firmware metadata could not be refreshed: worker could not start");
    report(Op::RefreshFirmware{}, PaneOutcome::failure("firmware refresh worker could not start"));
    return;
  }
  refresh_rx_.emplace(std::move(receiver));
  state_.refreshing = true;
}

void UpdatesPane::handle_install(Document& document) {
  if (!take_press(document, orvo_doc::kRoot, kFirmwareInstallKey)) return;
  mark_structure_dirty();
  if (refresh_rx_ || install_rx_ || listings_rx_) {
    say(MessageCard::Firmware, "Firmware work is already in progress");
    report(Op::InstallFirmware{}, PaneOutcome::failure("firmware work is already in progress"));
    return;
  }
  auto cannot = [&](const Failure& error) {
    std::string sentence = failure_sentence("Firmware upgrades could not be installed", error);
    say(MessageCard::Firmware, sentence);
    report(Op::InstallFirmware{}, PaneOutcome::failure(std::move(sentence)));
  };
  // Installs the upgrades from the last listing; a listing that failed or was never read fails
  // with its own error.
  if (!state_.upgrades) return cannot(state_.upgrades.error());
  auto events = services_.start_firmware_install(*state_.upgrades);
  if (!events) return cannot(events.error());
  install_rx_.emplace(std::move(*events));
  // Shown until the installer's first event replaces it.
  state_.install = FirmwareInstalling{"Preparing firmware transaction…", 0};
  state_.message.reset();
}

void UpdatesPane::handle_restart(Document& document) {
  if (!take_press(document, orvo_doc::kRoot, kRestartKey)) return;
  mark_structure_dirty();
  // One reboot per pane; a repeated request is answered with how the first one went.
  if (restart_outcome_) {
    report(Op::Restart{}, *restart_outcome_);
    return;
  }
  if (change_ && *change_ == Op{Op::Restart{}}) return;  // the restart asked for is under way
  if (refuse_while_changing(Op::Restart{})) return;
  // The reboot runs on the change worker, so it waits for and blocks the other setting changes.
  start_change(Op::Restart{}, [reboot = services_.reboot] { return UpdateChangeReport{reboot->reboot()}; });
}

void UpdatesPane::finish_restart(const UpdateChangeReport& change) {
  if (change.result) {
    restart_outcome_ = PaneOutcome::success("restart command accepted by the system");
  } else {
    orvo_log::warn("restart & update failed", {{"error", change.result.error().text}});
    std::string sentence = update_failure("Restarting into the staged update failed", change.result.error());
    say(MessageCard::Software, sentence);
    // A restart whose worker never ran may be asked for again.
    if (change.result.error().text != kWorkerCouldNotStart) restart_outcome_ = PaneOutcome::failure(sentence);
    report(Op::Restart{}, PaneOutcome::failure(std::move(sentence)));
    return;
  }
  // Success is kept in `restart_outcome_`, so every later press gets the same answer.
  report(Op::Restart{}, *restart_outcome_);
}

void UpdatesPane::handle_automatic(Document& document) {
  const std::optional<bool> wanted = lib::read_bool(document, orvo_doc::kRoot, kAutoKey);
  if (!wanted) return;
  const Op operation{Op::SetAutomatic{*wanted}};
  // A document still showing a change in flight asks for nothing new.
  if (change_ && *change_ == operation) return;  // under way
  // Compared with `written_`, the value last written by `seed` or a finished change, not with the
  // timer state read from the system.
  if (*wanted == written_.automatic) {
    report(operation, PaneOutcome::success("automatic-update timer was already selected"));
    return;
  }
  mark_structure_dirty();
  if (refuse_while_changing(operation)) {
    // A refused change puts the pane's value back into the document.
    put_bool(document, kAutoKey, state_.prefs.automatic);
    return;
  }
  start_change(operation, [backend = services_.backend, enabled = *wanted] {
    UpdateChangeReport change{backend->set_automatic_updates(enabled)};
    // The timer is read again after the change, so the pane shows what the system has rather than
    // what was asked for.
    change.automatic = backend->automatic_updates_enabled();
    return change;
  });
}

void UpdatesPane::finish_automatic(Document& document, bool wanted_value, const UpdateChangeReport& change) {
  const Op operation{Op::SetAutomatic{wanted_value}};
  const std::optional<bool> wanted = wanted_value;
  if (!change.result) {
    const auto& changed = change.result;
    orvo_log::warn("automatic updates could not be changed", {{"error", changed.error().text}});
    std::string sentence = update_failure("Automatic updates could not be changed", changed.error());
    say(MessageCard::Details, sentence);
    // On failure the state read again after the attempt is kept, and the document follows it.
    state_.automatic = change.automatic;
    if (state_.automatic != AutomaticUpdateState::Unreported) {
      state_.prefs.automatic = state_.automatic == AutomaticUpdateState::On;
    }
    written_.automatic = state_.prefs.automatic;
    put_bool(document, kAutoKey, state_.prefs.automatic);
    report(operation, PaneOutcome::failure(std::move(sentence)));
    return;
  }
  state_.automatic = change.automatic;
  // An unreported state after success is taken as the wanted value; e.g. wanted true and read Off
  // gives false, so the change counts as not accepted.
  const bool effective =
      state_.automatic == AutomaticUpdateState::Unreported ? *wanted : state_.automatic == AutomaticUpdateState::On;
  state_.prefs.automatic = effective;
  // What the document shows from now on is what the system has, so a refused change is not asked
  // for again by the next pass.
  written_.automatic = effective;
  put_bool(document, kAutoKey, effective);
  // Saved after a success even when the system kept the old value, so the preference matches it.
  save_prefs();
  if (effective == *wanted) {
    state_.message.reset();
    report(operation, PaneOutcome::success("automatic-update timer changed"));
    return;
  }
  say(MessageCard::Details,
      fmt::format("Automatic updates are still {}. The system did not accept the change.", effective ? "on" : "off"));
  report(operation, PaneOutcome::failure("the system did not accept the automatic-update timer change"));
}

void UpdatesPane::handle_schedule(Document& document) {
  const std::optional<std::string> wanted = lib::read_text(document, orvo_doc::kRoot, kScheduleKey);
  if (!wanted) return;
  const Op operation{Op::SetSchedule{*wanted}};
  // Compared with the state read from the system; an equal value is answered as success without a
  // change.
  if (*wanted == state_.schedule) {
    report(operation, PaneOutcome::success("update schedule was already selected"));
    return;
  }
  if (change_ && *change_ == operation) return;  // under way
  mark_structure_dirty();
  // Labels other than the three known ones never reach the backend, and the document returns to
  // the current schedule.
  if (!is_schedule_label(*wanted)) {
    put_text(document, kScheduleKey, state_.schedule);
    report(operation, PaneOutcome::failure("unsupported update schedule"));
    return;
  }
  if (refuse_while_changing(operation)) {
    put_text(document, kScheduleKey, state_.schedule);
    return;
  }
  start_change(operation, [backend = services_.backend, label = *wanted] {
    UpdateChangeReport change{backend->set_schedule(label)};
    // The schedule read back from the policy file after the change.
    change.schedule = backend->schedule_label();
    return change;
  });
}

void UpdatesPane::finish_schedule(Document& document, const Op& operation, const UpdateChangeReport& change) {
  if (!change.result) {
    std::string sentence = update_failure("Download schedule could not be changed", change.result.error());
    say(MessageCard::Details, sentence);
    put_text(document, kScheduleKey, state_.schedule);
    report(operation, PaneOutcome::failure(std::move(sentence)));
    return;
  }
  // The schedule read back is shown and success reported, even if it differs from the one asked
  // for.
  state_.schedule = change.schedule;
  put_text(document, kScheduleKey, state_.schedule);
  state_.message.reset();
  report(operation, PaneOutcome::success("update schedule changed"));
}

void UpdatesPane::handle_metered(Document& document) {
  const std::optional<bool> wanted = lib::read_bool(document, orvo_doc::kRoot, kMeteredKey);
  if (!wanted) return;
  const Op operation{Op::SetMetered{*wanted}};
  // Like the schedule, compared with the system's current value.
  if (*wanted == state_.metered) {
    report(operation, PaneOutcome::success("metered-network policy was already selected"));
    return;
  }
  if (change_ && *change_ == operation) return;  // under way
  mark_structure_dirty();
  if (refuse_while_changing(operation)) {
    put_bool(document, kMeteredKey, state_.metered);
    return;
  }
  start_change(operation, [backend = services_.backend, allowed = *wanted] {
    UpdateChangeReport change{backend->set_metered_downloads(allowed)};
    // The metered policy read back from the file after the change.
    change.metered = backend->metered_downloads_allowed();
    return change;
  });
}

void UpdatesPane::finish_metered(Document& document, const Op& operation, const UpdateChangeReport& change) {
  if (!change.result) {
    std::string sentence = update_failure("Metered-network policy could not be changed", change.result.error());
    say(MessageCard::Details, sentence);
    put_bool(document, kMeteredKey, state_.metered);
    report(operation, PaneOutcome::failure(std::move(sentence)));
    return;
  }
  // As with the schedule, the value read back is shown even when it differs from the one asked
  // for.
  state_.metered = change.metered;
  put_bool(document, kMeteredKey, state_.metered);
  state_.message.reset();
  report(operation, PaneOutcome::success("metered-network policy changed"));
}

void UpdatesPane::handle_rollback(Document& document) {
  // The review press only opens the details panel; the rollback itself waits for the confirm key
  // below.
  if (take_press(document, orvo_doc::kRoot, kRollbackKey)) {
    mark_structure_dirty();
    state_.review_open = true;
    state_.message.reset();
    report(Op::ReviewRollback{}, PaneOutcome::success("rollback details opened"));
  }
  if (!take_press(document, orvo_doc::kRoot, kRollbackConfirmKey)) return;
  mark_structure_dirty();
  const Op operation{Op::Rollback{}};
  if (change_ && *change_ == operation) return;  // under way
  if (refuse_while_changing(operation)) return;
  // Refused here only once a reading has said there is no previous image; before that, the worker
  // checks.
  if (state_.loaded && !state_.previous_image) {
    say(MessageCard::Rollback, std::string(kNoEarlierImage));
    report(operation, PaneOutcome::failure(std::string(kNoEarlierImage)));
    return;
  }
  start_change(operation, [backend = services_.backend] {
    // Read again: the image may have gone since the page's reading.
    if (!backend->rollback_image()) {
      UpdateChangeReport refused{std::unexpected(Failure(std::string(kNoEarlierImage)))};
      // Marked refused so `start_change` leaves the text alone and `finish_rollback` shows it
      // without the failure wording.
      refused.refused = true;
      return refused;
    }
    UpdateChangeReport change{backend->start_rollback()};
    // After a rollback the image is read again, since what counts as previous may have changed.
    if (change.result) change.previous_image = backend->rollback_image();
    return change;
  });
}

void UpdatesPane::finish_rollback(const UpdateChangeReport& change) {
  if (change.refused) {
    say(MessageCard::Rollback, change.result.error().text);
    report(Op::Rollback{}, PaneOutcome::failure(change.result.error().text));
    return;
  }
  if (!change.result) {
    const auto& rolled = change.result;
    orvo_log::warn("rollback failed", {{"error", rolled.error().text}});
    std::string sentence = update_failure("Rolling back failed", rolled.error());
    say(MessageCard::Rollback, sentence);
    report(Op::Rollback{}, PaneOutcome::failure(std::move(sentence)));
    return;
  }
  state_.review_open = false;
  say(MessageCard::Rollback,
      "Done. The previous image is what this machine will boot next. Restart when you are ready — nothing has been "
      "removed, so this is reversible.");
  // None when that second read found no image.
  state_.previous_image = change.previous_image;
  report(Op::Rollback{}, PaneOutcome::success("previous system image selected for next boot"));
}

void UpdatesPane::say(MessageCard card, std::string sentence) {
  // One message at a time: a new sentence replaces the last one and moves it to `card`.
  state_.message = std::move(sentence);
  state_.message_card = card;
}

std::string UpdatesPane::update_failure(std::string_view what, const Failure& failure) {
  // Builds the failure sentence from the update-service tracker, which can word it by what is
  // known of the service.
  return update_service_.failed_call(what, failure);
}

void UpdatesPane::save_prefs() const {
  // The whole file is loaded again and only the updates section replaced, so settings written
  // elsewhere are kept.
  preferences::Preferences prefs = preferences::load_preferences();
  prefs.updates = state_.prefs;
  if (auto saved = preferences::save_preferences(prefs); !saved) {
    // A failed save is only logged; the pane's state keeps the new values.
    orvo_log::warn("failed to persist update prefs", {{"error", saved.error()}});
  }
}

std::unique_ptr<orvo_ui::Widget> updates_pane(const panes::PaneInputs& inputs) {
  // Attaches the shell's operation and status cells to a pane built with the system services.
  return std::make_unique<UpdatesPane>(
      UpdatesPane().with_pane_operation(inputs.pane_operation).with_operation_status(inputs.operation_status));
}

}  // namespace settings::panes::updates
