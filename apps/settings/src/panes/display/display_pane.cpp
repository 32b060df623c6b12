/*
 * Sets up the Displays pane and the state it keeps between passes. The probing constructor starts
 * two workers. A one-shot probe sends the brightness, the light sensor and the backlight over a
 * one-slot channel. A brightness worker takes requests on one channel and answers on another. The
 * constructor then reads the outputs, the service presence, the preferences, the live
 * configuration and the snapshot's time. The watch thread and the interface thread share only the
 * `service_changed_` flag. Later passes reload the layout and configuration through the helpers
 * here. They also wake the loop sooner while a transaction's verdict is awaited.
 */
#include "panes/display/display_pane.h"

#include <utility>

#include <fmt/format.h>

#include "orvo_log/log.h"
#include "orvo_ui/wake.h"
#include "os_actions/display.h"
#include "panes/pane_inputs.h"
#include "panes/workers/worker_start.h"
#include "preferences/preferences_file.h"

namespace settings::panes::display {

namespace {

// Brightness requests wait here for the worker; at most one is in flight.
constexpr std::size_t kRequestCapacity = 4;

// An empty path and a failed read both give none; the `error_code` overload keeps a missing file
// from throwing.
std::optional<std::filesystem::file_time_type> modification_time(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return time;
}

}  // namespace

// Each callable forwards to the matching os_actions or hw call, so any single one can be replaced
// in a `DisplayServices` passed to the pane. The dispatcher is shared with the brightness worker's
// closure.
DisplayServices real_display_services() {
  DisplayServices services;
  services.get_brightness = [] { return os_actions::display::get_brightness(); };
  services.has_ambient_light_sensor = [] { return os_actions::display::has_ambient_light_sensor(); };
  services.has_backlight = [] { return os_actions::display::has_backlight(); };
  services.dispatcher = std::make_shared<os_actions::RealDispatcher>();
  services.load_snapshot = [] { return settings_store::DisplayHardwareSnapshot::load(); };
  services.snapshot_path = [] { return settings_store::DisplayHardwareSnapshot::path(); };
  services.load_config = [] { return hw::DisplayConfig::load(); };
  services.request_transaction = [](const hw::DisplayConfig& config) { return hw::DisplayTransaction::request(config); };
  services.load_transaction = [] { return hw::DisplayTransaction::load(); };
  services.request_confirmation = [](const hw::DisplayTransaction& transaction) {
    return hw::DisplayTransaction::request_confirmation(transaction);
  };
  services.request_revert = [](const hw::DisplayTransaction& transaction) {
    return hw::DisplayTransaction::request_revert(transaction);
  };
  services.now = [] { return std::chrono::steady_clock::now(); };
  services.service_running = [] { return hw::DisplayTransaction::service_running(); };
  services.watch_service = [](std::function<void()> changed) {
    return std::make_unique<hw::DisplayServiceWatch>(std::move(changed));
  };
  services.start_worker = [](std::string name, std::function<void()> job) {
    return workers::start_worker(std::move(name), std::move(job));
  };
  return services;
}

DisplayPane::DisplayPane(Fixed, DisplayServices services)
    : PaneGlue("DisplayPane", DirtyRule::AlwaysAskView), services_(std::move(services)) {}

// Delegates to the fixed constructor for the base and the services, then starts the workers and
// reads the machine's state.
DisplayPane::DisplayPane(DisplayServices services) : DisplayPane(Fixed{}, std::move(services)) {
  auto [probe_sender, probe_receiver] = orvo_runtime::make_channel<ProbeResult>(1);
  // The probe captures copies of the callables rather than `this`, since the pane is moved out by
  // the `with_*` builders after construction.
  auto read_brightness = services_.get_brightness;
  auto read_sensor = services_.has_ambient_light_sensor;
  auto read_backlight = services_.has_backlight;
  auto probe = [sender = std::move(probe_sender), read_brightness, read_sensor, read_backlight]() mutable {
    ProbeResult result;
    auto level = read_brightness();
    result.level = level ? *level : 0.5f;
    result.sensor = read_sensor();
    result.backlight = read_backlight();
    (void)sender.send(result);
    // The page shows the answer at once, not at the next input.
    orvo_ui::WakeHandle().wake();
  };
  // A probe that cannot start leaves the pane at its starting brightness, without a sensor.
  if (services_.start_worker(std::string(kProbeThread), std::move(probe))) probe_.emplace(std::move(probe_receiver));

  auto [request_sender, request_receiver] = orvo_runtime::make_channel<float>(kRequestCapacity);
  auto [reply_sender, reply_receiver] = orvo_runtime::make_channel<workers::BrightnessReply>(kRequestCapacity);
  // Turns the dispatcher's error into its text, the form the worker takes. It holds its own copy
  // of the shared dispatcher.
  workers::SetBrightness set_brightness = [dispatcher = services_.dispatcher](float percent) {
    auto set = dispatcher->set_brightness(percent);
    return set ? std::expected<void, std::string>() : std::unexpected(std::move(set.error().text));
  };
  // Shared, so the job fits a copyable callable; the worker takes the ends out when it runs.
  struct WorkerEnds {
    orvo_runtime::Receiver<float> requests;
    orvo_runtime::Sender<workers::BrightnessReply> replies;
    workers::SetBrightness set;
  };
  auto ends = std::make_shared<WorkerEnds>(WorkerEnds{std::move(request_receiver), std::move(reply_sender),
                                                      std::move(set_brightness)});
  auto apply = [ends]() mutable {
    // Moving out and resetting leaves the channel ends owned only by `taken` for as long as the
    // worker runs.
    WorkerEnds taken = std::move(*ends);
    ends.reset();
    workers::brightness_apply_worker(std::move(taken.requests), std::move(taken.replies), std::move(taken.set), {});
  };
  // When no thread starts, both optionals stay empty and the channel ends go out of scope with the
  // job.
  if (services_.start_worker(std::string(workers::kBrightnessThread), std::move(apply))) {
    brightness_requests_.emplace(std::move(request_sender));
    brightness_replies_.emplace(std::move(reply_receiver));
  }

  load_outputs();
  if (services_.watch_service) {
    // The callback captures the shared flag, not the pane, because it runs on the watch's thread
    // and may outlive a moved-from pane. It only sets the flag and wakes the loop.
    service_watch_ = services_.watch_service([changed = service_changed_] {
      changed->store(true);
      orvo_ui::WakeHandle{}.wake();
    });
  }
  read_service_presence();
  prefs_ = preferences::load_preferences().display;
  load_live_configuration();
  // Records when the layout was last checked and the file's time at that moment; none when the
  // path is empty or cannot be read.
  last_snapshot_check_ = services_.now();
  snapshot_time_ = modification_time(services_.snapshot_path());
}

// Built through the fixed constructor, so no worker starts and no file is read. `probe_` and both
// brightness channels stay empty, and the live configuration is an empty default.
DisplayPane DisplayPane::with_builtin_display(std::shared_ptr<const os_actions::Dispatcher> dispatcher, float brightness,
                                              DisplayServices services) {
  services.dispatcher = std::move(dispatcher);
  DisplayPane pane(Fixed{}, std::move(services));
  pane.outputs_ = {builtin_display_output()};
  pane.probed_brightness_ = brightness;
  pane.shown_brightness_ = brightness;
  pane.sensor_ = true;
  pane.live_ = hw::DisplayConfig{};
  pane.last_snapshot_check_ = pane.services_.now();
  return pane;
}

DisplayPane::~DisplayPane() = default;

// Rvalue-qualified: the whole pane is moved into the result, so it is chained on a temporary as in
// `display_pane`.
DisplayPane DisplayPane::with_pane_operation(panes::PaneOperationCell cell) && {
  operations_.attach_operation_cell(std::move(cell));
  attached_ = true;
  return std::move(*this);
}

DisplayPane DisplayPane::with_operation_status(panes::OperationStatusCell cell) && {
  operations_.attach_status_cell(std::move(cell));
  reporting_ = true;
  return std::move(*this);
}

std::optional<orvo_ui::PaneDescriptor> DisplayPane::pane_descriptor() {
  return panes::section_descriptor(sections::SettingsSection::Displays);
}

// The pointers point into `outputs_` and dangle once `load_outputs` replaces it.
std::vector<const DisplayOutput*> DisplayPane::output_refs() const {
  std::vector<const DisplayOutput*> refs;
  for (const auto& output : outputs_) {
    if (output.connected) refs.push_back(&output);
  }
  return refs;
}

// The staged configuration wins; with neither staged nor live, an empty default is shown.
hw::DisplayConfig DisplayPane::shown_configuration() const {
  if (staged_) return *staged_;
  return live_.value_or(hw::DisplayConfig{});
}

void DisplayPane::reload_outputs_and_configuration() {
  load_outputs();
  load_live_configuration();
}

void DisplayPane::read_service_presence() {
  const bool was_missing = display_service_.missing();
  // When no `service_running` callable is set, the service counts as running.
  if (!services_.service_running || services_.service_running()) {
    display_service_.answered();
  } else {
    display_service_.failed("the display service is not running");
  }
  // Only a flip of `missing()` rebuilds the page; the same answer twice does nothing further.
  if (display_service_.missing() == was_missing) return;
  mark_structure_dirty();
  // A service that has come back may hold another layout than the one the page last read.
  if (!display_service_.missing()) {
    load_live_configuration();
    document_dirty_ = true;
  }
}

void DisplayPane::load_outputs() {
  // `outputs_` is set from the snapshot even when it failed, so the list follows what
  // `display_outputs_of` makes of an error.
  const auto snapshot = services_.load_snapshot();
  outputs_ = display_outputs_of(snapshot);
  if (snapshot) {
    snapshot_error_.reset();
    return;
  }
  // Warns only when the error text differs from the last one kept, so a lasting failure is logged
  // once. A later success clears it, so the next failure is logged again.
  if (snapshot_error_ != snapshot.error()) {
    orvo_log::warn("display layout could not be read", {{"error", snapshot.error()}});
  }
  snapshot_error_ = snapshot.error();
}

// On success the error text is cleared; on failure the configuration in force is dropped, so
// `shown_configuration` falls back to the staged one or a default.
void DisplayPane::load_live_configuration() {
  auto loaded = services_.load_config();
  if (loaded) {
    live_ = std::move(*loaded);
    config_error_.clear();
  } else {
    live_.reset();
    config_error_ = std::move(loaded.error());
  }
}

std::expected<std::filesystem::path, std::string> DisplayPane::save_prefs(
    const std::function<void(preferences::DisplayPrefs&)>& edit) {
  // Reads the whole preferences file fresh before editing its display part, so the other sections
  // on disk are written back as they are. `prefs_` is not touched here.
  preferences::Preferences saved = preferences::load_preferences();
  edit(saved.display);
  return preferences::save_preferences(saved);
}

// While `probe_` holds a receiver, each frame asks for another.
bool DisplayPane::needs_redraw() const { return probe_.has_value() || PaneGlue::needs_redraw(); }

std::optional<orvo_ui::Deadline> DisplayPane::next_wake_deadline() const {
  std::optional<orvo_ui::Deadline> deadline = PaneGlue::next_wake_deadline();
  if (!awaiting_outcome_ && !verdict_) return deadline;
  // An operation waiting for the compositor's verdict ends soon after it comes.
  const auto second = orvo_ui::Deadline::after_millis(verdict_ ? 100 : 1000);
  return deadline && *deadline < second ? deadline : second;
}

// Builds the probing pane with the real services, then attaches the shell's operation cell and
// status cell.
std::unique_ptr<orvo_ui::Widget> display_pane(const panes::PaneInputs& inputs) {
  return std::make_unique<DisplayPane>(
      DisplayPane().with_pane_operation(inputs.pane_operation).with_operation_status(inputs.operation_status));
}

}  // namespace settings::panes::display
