/*
 * Builds the sound pane, reads the sound system on a worker when the pane opens, and tracks
 * platform changes that each run on their own worker, one per control. The constructor loads the
 * audio preferences and starts the probe. Each pass calls take_probe, which polls the one-slot
 * channel; use_probe then copies the reading into the pane's fields and marks the view dirty.
 * start_change parks or holds the operation that wrote a key and starts a worker under that key in
 * changes_. take_change_replies later erases the entry and passes the answer to answer_change,
 * which sets answering_ so that finish_operation ends the operation that waited. The operation
 * cells are attached through rvalue builder calls before audio_pane boxes the pane as a widget.
 */
#include "panes/sound/audio_pane.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "actions/audio_handlers.h"
#include "orvo_log/log.h"
#include "orvo_ui/wake.h"
#include "panes/pane_inputs.h"
#include "panes/platform_failure.h"
#include "panes/sound/audio_jobs.h"
#include "panes/workers/worker_start.h"
#include "preferences/preferences_file.h"

namespace settings::panes::sound {

namespace {

using media::audio::AudioNode;
using media::audio::DeviceChoice;

// The error a change reports when its worker ended without sending a result.
constexpr std::string_view kNoAnswer = "the request ended without an answer";
constexpr std::string_view kNoWorker = "could not start a worker";
constexpr std::string_view kChangeThread = "settings-audio";
constexpr std::string_view kProbeThread = "settings-audio-probe";

// Keeps the graph's order and copies each node's description as the choice's name, along with its
// id and default flag.
std::vector<DeviceChoice> choices_of(const std::vector<AudioNode>& nodes) {
  std::vector<DeviceChoice> choices;
  choices.reserve(nodes.size());
  for (const AudioNode& node : nodes) choices.push_back({node.description, node.id, node.is_default});
  return choices;
}

// The first choice flagged default wins if several are flagged. Answers none when no choice
// carries the flag.
std::optional<std::string> default_name(const std::vector<DeviceChoice>& devices) {
  for (const DeviceChoice& device : devices) {
    if (device.is_default) return device.name;
  }
  return std::nullopt;
}

// Makes the node with the preferred description the default; answers its id when that worked.
std::optional<std::uint32_t> apply_preferred(const std::optional<std::string>& preferred, std::vector<AudioNode>& nodes,
                                             const std::function<media::audio::ControlResult(std::uint32_t)>& make_default) {
  // Answers none when there is no preference, when no node has exactly that description, or when
  // the platform refuses. In each of those cases the nodes keep their flags. If two nodes share
  // the description, the first one is used.
  if (!preferred) return std::nullopt;
  const auto found = std::find_if(nodes.begin(), nodes.end(), [&](const AudioNode& node) { return node.description == *preferred; });
  if (found == nodes.end() || !make_default(found->id)) return std::nullopt;
  const std::uint32_t id = found->id;
  // The local copy of the graph follows the platform only after it accepted. For example, with
  // sinks 41 (default) and 57 and preferred 57, 41 ends up not default and 57 default.
  for (AudioNode& node : nodes) node.is_default = node.id == id;
  return id;
}

}  // namespace

// Each key embeds the platform's numeric id, so stream 73 gives "audio.stream.73.sink".
std::string stream_sink_key(std::uint32_t stream_id) { return fmt::format("audio.stream.{}.sink", stream_id); }
std::string stream_volume_key(std::uint32_t stream_id) { return fmt::format("audio.stream.{}.volume", stream_id); }
std::string stream_muted_key(std::uint32_t stream_id) { return fmt::format("audio.stream.{}.muted", stream_id); }
std::string device_profile_key(std::uint32_t device_id) { return fmt::format("audio.device.{}.profile", device_id); }

std::optional<float> parse_input_level(std::string_view text) {
  auto state = os_actions::audio::parse_volume_state(text);
  if (!state) return std::nullopt;
  // A boosted reading such as 1.5 is shown as 1.0.
  return std::clamp(state->volume, 0.0F, 1.0F);
}

// Rounds half away from zero, so 0.125 gives 12.5, which becomes 13, and 0.5 gives 50.
long percent_of(float value) { return std::lround(static_cast<double>(value) * 100.0); }

AudioPane::AudioPane(AudioServices services) : PaneGlue("AudioPane", DirtyRule::OwnFlagFirst), services_(std::move(services)) {
  prefs_ = preferences::load_preferences().audio;
  capabilities_ = services_.runtime->capabilities();
  // A stored balance outside 0..1 is taken as the nearest end.
  applied_balance_ = std::clamp(prefs_.balance, 0.0F, 1.0F);
  applied_mono_ = prefs_.mono_output;
  // The function-local static makes the registration run once per process, on the first
  // construction and before any probe or change job starts. Later panes skip it.
  static const bool before_first_job = (register_audio_exit_wait(), true);
  (void)before_first_job;
  // Records the enumerator's change count as the baseline that later counts are compared with.
  seen_graph_changes_ = services_.enumerator->changes();
  start_probe();
}

void AudioPane::start_probe() {
  // Capacity one, because the worker sends a single probe.
  auto [probe_sender, probe_receiver] = orvo_runtime::make_channel<AudioProbe>(1);
  // The services and preferences are captured by value for the worker. Once the probe is sent, the
  // interface is woken so that a pass takes it.
  auto started = workers::start_worker(std::string(kProbeThread), [sender = std::move(probe_sender), services = services_,
                                                                   prefs = prefs_, job = std::make_shared<AudioJob>()]() mutable {
    if (sender.send(probe_audio_system(services, prefs))) orvo_ui::WakeHandle().wake();
  });
  // While the receiver is held, probing() is true and the pane seeds nothing.
  if (started) {
    probe_receiver_.emplace(std::move(probe_receiver));
  } else {
    // The sound system is never read on the interface thread: the page says what it could not read.
    use_probe(AudioProbe{});
    set_message(failure_sentence("Could not read the sound system", "could not start a worker: " + started.error()));
  }
}

AudioProbe probe_audio_system(const AudioServices& services, const preferences::AudioPrefs& prefs) {
  AudioProbe probe;
  // The graph first: once its reader exists, the exit hook can be registered to run before it goes.
  if (auto graph = services.enumerator->enumerate()) probe.graph = std::move(*graph);
  static const bool after_first_read = (register_audio_exit_wait(), true);
  (void)after_first_read;
  if (auto state = services.get_volume_state()) {
    probe.output = *state;
  } else {
    probe.output_error = state.error();
  }
  // Without an answer or a parsable volume, input_level stays empty and use_probe falls back to
  // 0.75.
  if (auto answer = services.wpctl_output({"get-volume", "@DEFAULT_AUDIO_SOURCE@"})) probe.input_level = parse_input_level(*answer);
  if (auto status = services.wpctl_output({"status"})) probe.status_lists = media::audio::parse_wpctl_status(*status);
  auto& control = *services.graph_control;
  // The results are not checked: apply_preferred changes the graph's flags only when the platform
  // accepted.
  apply_preferred(prefs.output_device, probe.graph.sinks, [&](std::uint32_t id) { return control.set_default_sink(id); });
  apply_preferred(prefs.input_device, probe.graph.sources, [&](std::uint32_t id) { return control.set_default_source(id); });
  return probe;
}

void AudioPane::take_probe() {
  // Called on each pass; it does nothing once the probe has been taken.
  if (!probe_receiver_) return;
  auto received = probe_receiver_->try_recv();
  // An empty channel means the worker is still reading, so keep waiting. Any other receive error
  // is treated as an empty reading below.
  if (auto* error = std::get_if<orvo_runtime::TryRecvError>(&received); error && *error == orvo_runtime::TryRecvError::Empty) return;
  if (auto* probe = std::get_if<AudioProbe>(&received)) {
    use_probe(std::move(*probe));
  } else {
    use_probe(AudioProbe{});
  }
  // Dropping the receiver ends probing, so the channel is polled no more.
  probe_receiver_.reset();
}

void AudioPane::use_probe(AudioProbe probe) {
  // Presence changes only when the probe holds a reading or an error; an empty probe leaves it as
  // it was.
  if (probe.output) {
    presence_.answered();
  } else if (probe.output_error) {
    (void)presence_.failed(*probe.output_error);
  }
  // Without an output reading, the previous volume and mute stay.
  if (probe.output) {
    initial_output_volume_ = probe.output->volume;
    output_muted_ = probe.output->muted;
  }
  initial_input_volume_ = probe.input_level.value_or(0.75F);
  output_devices_ = std::move(probe.status_lists.sinks);
  input_devices_ = std::move(probe.status_lists.sources);
  graph_ = std::move(probe.graph);
  // Graph nodes replace the `wpctl status` lists whenever the graph has any device. Otherwise the
  // status lists are kept.
  if (!graph_.sinks.empty() || !graph_.sources.empty()) rebuild_device_lists();
  default_output_name_ = default_name(output_devices_);
  default_input_name_ = default_name(input_devices_);
  graph_signature_ = graph_.topology_signature();
  last_refresh_ = std::chrono::steady_clock::now();
  // The applied levels start equal to what was read, so the pass sees no difference to push back
  // until the document or the machine changes.
  applied_output_volume_ = initial_output_volume_;
  applied_input_volume_ = initial_input_volume_;
  needs_seeding_ = true;
  mark_structure_dirty();
}

// Rvalue-qualified: it moves the whole pane out, so it is only used in a builder chain.
AudioPane AudioPane::with_pane_operation(panes::PaneOperationCell cell) && {
  operations_.attach_operation_cell(std::move(cell));
  attached_ = true;
  return std::move(*this);
}

AudioPane AudioPane::with_operation_status(panes::OperationStatusCell cell) && {
  operations_.attach_status_cell(std::move(cell));
  // Setting this flag makes operation_is_current demand a running operation that wrote the key.
  status_attached_ = true;
  return std::move(*this);
}

AudioPane AudioPane::with_parked_operations(panes::ParkedOperationsCell cell) && {
  operations_.attach_parked_cell(std::move(cell));
  return std::move(*this);
}

bool AudioPane::change_in_flight() const {
  return std::any_of(changes_.begin(), changes_.end(), [](const auto& change) { return change.second.waiting(); });
}

bool AudioPane::change_waits(std::string_view key) const {
  const auto change = changes_.find(key);
  return change != changes_.end() && change->second.waiting();
}

std::optional<orvo_ui::PaneDescriptor> AudioPane::pane_descriptor() {
  return panes::section_descriptor(sections::SettingsSection::Sound);
}

void AudioPane::rebuild_device_lists() {
  output_devices_ = choices_of(graph_.sinks);
  input_devices_ = choices_of(graph_.sources);
}

std::string AudioPane::stream_route_label(const media::audio::AudioStream& stream) const {
  if (stream.target_node) {
    const AudioNode* node = stream.playback ? graph_.sink_by_id(*stream.target_node) : graph_.source_by_id(*stream.target_node);
    if (node && !node->is_default) return node->description;
  }
  return std::string(actions::kDefaultRoute);
}

bool AudioPane::operation_is_current(std::string_view key) const {
  // A key whose change is in flight counts as current, so it is left alone until its answer.
  if (!status_attached_ || change_waits(key)) return true;
  const auto* in_hand = operations_.in_hand();
  return in_hand && written_key_ == key && operations_.status_cell().snapshot().is_running(in_hand->key());
}

// While an answer is being taken, a parked wait ends its parked operation and an in-hand wait ends
// the one in hand. Neither ends nothing at all, rather than the operation currently in hand.
void AudioPane::finish_operation(PaneOutcome outcome) {
  if (answering_) {
    if (answering_->parked) {
      (void)operations_.finish_parked(*answering_->parked, std::move(outcome));
    } else if (answering_->for_in_hand) {
      operations_.finish(std::move(outcome));
      written_key_.reset();
    }
    return;
  }
  operations_.finish(std::move(outcome));
  written_key_.reset();
}

void AudioPane::answer_change(Document& document, const PendingChange& change, const media::audio::ControlResult& result) {
  // An operation in hand that wrote the same control while this change waited is written again
  // after the answer, which may have put the control back, and then carried out for itself.
  if (!change.for_in_hand && written_key_ == change.key && operations_.in_hand()) operation_unwritten_ = true;
  // answering_ points at the caller's change only while done runs. Resetting it sends later
  // finish_operation calls back to the operation in hand.
  answering_ = &change;
  change.done(*this, document, result);
  answering_ = nullptr;
}

bool AudioPane::start_change(Document& document, std::string_view key, std::function<media::audio::ControlResult()> call,
                             ChangeDone done) {
  if (change_waits(key)) return false;
  PendingChange pending{std::move(done), std::string(key), std::nullopt, false};
  if (operations_.in_hand() && written_key_ == key) {
    // The operation that asked for it waits for the answer parked, so that the shell runs others
    // meanwhile (in hand without the shell's list).
    pending.parked = operations_.park();
    // Without the shell's list, park gives none and the change holds the operation in hand
    // instead, keeping written_key_.
    pending.for_in_hand = !pending.parked;
    if (pending.parked) written_key_.reset();
  }
  // The job is held from the start until the worker lets go of its call.
  auto held = [call = std::move(call), running = std::make_shared<AudioJob>()] { return call(); };
  auto& change = changes_[std::string(key)];
  // operator[] created the entry. If no worker starts, the entry is erased and done still runs
  // with kNoWorker, so the waiting operation ends. The call answers true because the key was
  // handled.
  if (!change.start(default_start_worker(), kChangeThread, pending, std::move(held))) {
    changes_.erase(std::string(key));
    answer_change(document, pending, std::unexpected(std::string(kNoWorker)));
    return true;
  }
  // Until the sound service answers, the page shows the change as asked for and waiting.
  if (message_ && *message_ != presence_.sentence()) message_.reset();
  mark_structure_dirty();
  return true;
}

void AudioPane::take_change_replies(Document& document) {
  // The iterator is advanced by hand because entries are erased during the loop.
  for (auto it = changes_.begin(); it != changes_.end();) {
    auto answered = it->second.take();
    if (!answered) {
      // An entry that neither answered nor still waits is dropped without running done.
      it = it->second.waiting() ? std::next(it) : changes_.erase(it);
      continue;
    }
    // The entry is erased before done runs, so inside done change_waits(key) is false and a
    // follow-up change on the same control can start.
    it = changes_.erase(it);
    mark_structure_dirty();
    const media::audio::ControlResult result =
        answered->answer ? *answered->answer : media::audio::ControlResult(std::unexpect, std::string(kNoAnswer));
    answer_change(document, answered->change, result);
  }
}

void AudioPane::set_message(std::string message, MessageCard card) {
  message_ = std::move(message);
  message_card_ = card;
  mark_structure_dirty();
}

std::string AudioPane::failed_call(std::string_view what, const Failure& failure) {
  mark_structure_dirty();
  return presence_.failed_call(what, failure);
}

void AudioPane::forget_service_state() {
  // An empty graph has its own signature, and that one is stored so the next comparison starts
  // from nothing.
  graph_ = media::audio::AudioGraph{};
  graph_signature_ = graph_.topology_signature();
  output_devices_.clear();
  input_devices_.clear();
  default_output_name_.reset();
  default_input_name_.reset();
  known_streams_.clear();
  applied_routes_.clear();
  applied_stream_volumes_.clear();
  applied_stream_mutes_.clear();
  applied_profiles_.clear();
  speaker_test_.reset();
  microphone_meter_.reset();
  // Keeps a message only if it is the presence sentence saying the service is gone.
  if (message_ && *message_ != presence_.sentence()) message_.reset();
  mark_structure_dirty();
}

std::optional<std::string> AudioPane::save_audio_prefs(const std::function<void(preferences::AudioPrefs&)>& change) {
  // Reloads the whole file, so the other sections' preferences are written back unchanged.
  preferences::Preferences prefs = preferences::load_preferences();
  change(prefs.audio);
  if (auto saved = preferences::save_preferences(prefs); !saved) {
    orvo_log::warn("failed to persist audio prefs", {{"op", "audio_prefs_save"}, {"error", saved.error()}});
    return saved.error();
  }
  // prefs_ follows the file only after a successful save; on failure it keeps the previous values.
  prefs_ = prefs.audio;
  return std::nullopt;
}

std::unique_ptr<orvo_ui::Widget> audio_pane(const panes::PaneInputs& inputs) {
  // Uses the default services, then attaches the operation, status and parked cells in turn.
  return std::make_unique<AudioPane>(AudioPane()
                                         .with_pane_operation(inputs.pane_operation)
                                         .with_operation_status(inputs.operation_status)
                                         .with_parked_operations(inputs.parked_operations));
}

}  // namespace settings::panes::sound
