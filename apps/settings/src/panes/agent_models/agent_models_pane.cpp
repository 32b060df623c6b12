/*
 * Runs the local model page. It reads the model manager's snapshot on a worker, turns flags that
 * the page sets in the settings document into manager calls on further workers, and reports each
 * call's outcome to the page and to the shell's operation cells. Each sync_pane pass works in a
 * fixed order: notice provider and vault changes, take the snapshot and replies, then, once
 * loaded, act on the flags and settle the operation in hand. Removed models stay shown in place
 * until a later snapshot lists them again, and any change to what is shown marks the structure
 * dirty.
 */
#include "panes/agent_models/agent_models_pane.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <utility>

#include <fmt/format.h>

#include "agent_provider_config/provider_config.h"
#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_model_gateway/api_keys.h"
#include "orvo_runtime/capped_read.h"
#include "orvo_runtime/overloaded.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_ui/wake.h"
#include "panes/agent_models/local_models_view.h"
#include "panes/pane_inputs.h"
#include "panes/platform_failure.h"
#include "panes/workers/worker_start.h"

namespace settings::panes::agent_models {
namespace {

using orvo_runtime::Overloaded;
using panes::PaneOperation;
namespace op = actions::agent_model_operation;

// 1 GiB is 1024 * 1024 KiB, and MemTotal is given in KiB.
constexpr std::uint64_t kKibPerGib = 1024 * 1024;
// 2^36 KiB is 64 TiB. Only totals below it are believed, which keeps the GiB count below 2^16 so
// it fits the uint16_t it is cast to.
constexpr std::uint64_t kImplausibleKib = std::uint64_t{1} << 36;
// Assumed when memory cannot be read; 8 GiB rates as Tight.
constexpr std::uint16_t kAssumedGib = 8;

// These are the reasons failure_sentence places after the operation's own words.
constexpr std::string_view kBusy = "another request for this model is still running";
constexpr std::string_view kAcceleratorBusy = "another accelerator setup request is still running";
constexpr std::string_view kNoLongerRecommended = "the model or its revision is no longer the recommended one";
constexpr std::string_view kCannotNow = "the model is not installed or cannot do this now";
constexpr std::string_view kNoAnswer = "the local model manager did not answer";

// The kibibytes of the first "MemTotal:" line whose value is a number.
std::optional<std::uint64_t> mem_total_kib(std::string_view meminfo) {
  constexpr std::string_view kPrefix = "MemTotal:";
  constexpr std::string_view kBlank = " \t\r\v\f";
  while (!meminfo.empty()) {
    // A last line without a newline ends at the end of the text, because find's npos is capped to
    // size().
    const std::size_t end = std::min(meminfo.find('\n'), meminfo.size());
    std::string_view line = meminfo.substr(0, end);
    // end + 1 skips the newline. It is capped so that the last line leaves an empty view and the
    // loop ends.
    meminfo.remove_prefix(std::min(end + 1, meminfo.size()));
    if (!line.starts_with(kPrefix)) continue;
    line.remove_prefix(kPrefix.size());
    const std::size_t start = line.find_first_not_of(kBlank);
    // A MemTotal line with nothing after its label is passed over, and a later MemTotal line may
    // still be used.
    if (start == std::string_view::npos) continue;
    line.remove_prefix(start);
    const std::string_view word = line.substr(0, line.find_first_of(kBlank));
    std::uint64_t kib = 0;
    // Only a whole-word parse counts. "MemTotal:  16384000 kB" gives 16384000, while "16384000kB"
    // fails and the search goes on.
    const auto [rest, error] = std::from_chars(word.data(), word.data() + word.size(), kib);
    if (error == std::errc() && rest == word.data() + word.size()) return kib;
  }
  return std::nullopt;
}

// There is no control action for accelerator setup or install. Callers dereference the result only
// after ruling those two out.
std::optional<services::LocalModelAction> action_of(const AgentModelOperation& operation) {
  return std::visit(Overloaded{
                        [](const op::StageAccelerator&) -> std::optional<services::LocalModelAction> { return std::nullopt; },
                        [](const op::Install&) -> std::optional<services::LocalModelAction> { return std::nullopt; },
                        [](const op::Start&) -> std::optional<services::LocalModelAction> { return services::LocalModelAction::Start; },
                        [](const op::Stop&) -> std::optional<services::LocalModelAction> { return services::LocalModelAction::Stop; },
                        [](const op::Retry&) -> std::optional<services::LocalModelAction> { return services::LocalModelAction::Retry; },
                        [](const op::Remove&) -> std::optional<services::LocalModelAction> { return services::LocalModelAction::Remove; },
                    },
                    operation);
}

// Empty for accelerator setup, which names no model; every other alternative carries its model's
// id.
std::string model_id_of(const AgentModelOperation& operation) {
  return std::visit(Overloaded{
                        [](const op::StageAccelerator&) { return std::string(); },
                        [](const auto& model) { return model.id; },
                    },
                    operation);
}

// A field the person has not edited (it still holds what was stored when it was last shown) shows
// what is stored now: another program may have changed it.
void follow_stored(const orvo_ui::PublishedCell<std::string>& field, const std::string& shown, const std::string& stored) {
  // For example, if shown was "a" and stored is now "b", a field holding "a" becomes "b", while a
  // field holding typed "x" keeps it.
  if (stored != shown && field.snapshot() == shown) (void)field.publish(stored);
}

void put_flag(orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key, bool value) {
  (void)document.put(object, key, orvo_doc::ScalarValue::boolean(value));
}

}  // namespace

// Memory rounds down to whole GiB: 16384000 KiB gives 15 GiB, which rates Tight rather than Good.
// 32 GiB and above is Excellent, 16 is Good, 8 is Tight, and anything lower is Unsupported.
services::HardwareRecommendation fallback_recommendation(std::optional<std::string_view> meminfo) {
  std::uint16_t gib = kAssumedGib;
  if (meminfo) {
    // A missing or implausible total keeps the assumed 8 GiB.
    if (const auto kib = mem_total_kib(*meminfo); kib && *kib < kImplausibleKib) {
      gib = static_cast<std::uint16_t>(*kib / kKibPerGib);
    }
  }
  services::HardwareRecommendation recommendation;
  recommendation.memory_gib = gib;
  recommendation.accelerator = "Checked by the model service at install";
  if (gib >= 32) {
    recommendation.fit = services::HardwareFit::Excellent;
    recommendation.reason = "Your memory can keep a larger local model responsive while other apps are open.";
  } else if (gib >= 16) {
    recommendation.fit = services::HardwareFit::Good;
    recommendation.reason = "Balanced for everyday tool use and this device's available system memory.";
  } else if (gib >= 8) {
    recommendation.fit = services::HardwareFit::Tight;
    recommendation.reason = "A compact model leaves room for the desktop and workspace apps.";
  } else {
    recommendation.fit = services::HardwareFit::Unsupported;
    recommendation.reason = "This device does not report enough memory for reliable local inference.";
  }
  return recommendation;
}

services::HardwareRecommendation read_fallback_recommendation() {
  // A few KiB of lines; files under /proc report no size, so the cap is what bounds the read.
  constexpr std::size_t kMaxMeminfoBytes = 64 * 1024;
  auto text = orvo_runtime::read_foreign(system_paths::proc() / "meminfo", kMaxMeminfoBytes, "memory facts");
  // If the file cannot be read, the rating is the same as with no meminfo at all.
  if (!text) return fallback_recommendation(std::nullopt);
  return fallback_recommendation(std::string_view(*text));
}

namespace {

// The modification time and size together stand for the file's contents. A missing path, or a time
// that cannot be read, gives the default stamp, and a size that cannot be read counts as 0.
ProviderConfigStamp file_stamp(const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(*path, error);
  if (error) return {};
  const auto size = std::filesystem::file_size(*path, error);
  return {modified, error ? 0 : size};
}

}  // namespace

ProviderConfigStamp read_provider_config_stamp() { return file_stamp(agent_provider_config::ProviderConfig::path()); }

ProviderConfigStamp read_key_vault_stamp() {
  const auto root = orvo_model_gateway::vault_root();
  // No vault root gives the default stamp, the same as a missing file.
  return file_stamp(root ? std::optional(*root / "vault" / "vault.enc") : std::nullopt);
}

// Consumes a one-shot press. Only a stored true counts, and it is written back false so the same
// press acts once; anything else reads as not pressed.
bool take_document_flag(orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key) {
  if (lib::read_bool(document, object, key) != true) return false;
  put_flag(document, object, key, false);
  return true;
}

// The key whose flag carries out the operation. Accelerator setup and install have fixed keys;
// every other operation uses its model's control for its action.
std::string operation_document_key(const AgentModelOperation& operation) {
  if (std::holds_alternative<op::StageAccelerator>(operation)) return std::string(kAcceleratorSetupKey);
  if (std::holds_alternative<op::Install>(operation)) return std::string(kConfirmKey);
  // action_of has a value here, because the two operations without an action returned above.
  return local_model_control_id(model_id_of(operation), *action_of(operation));
}

std::string success_sentence(const AgentModelOperation& operation) {
  if (std::holds_alternative<op::StageAccelerator>(operation)) {
    return "Accelerator setup request accepted by the local model manager";
  }
  if (std::holds_alternative<op::Install>(operation)) return "Model installation request accepted by the local model manager";
  return fmt::format("{} request accepted by the local model manager", label(*action_of(operation)));
}

std::string failure_sentence(const AgentModelOperation& operation, std::string_view error) {
  if (std::holds_alternative<op::StageAccelerator>(operation)) {
    return fmt::format("Accelerator setup could not start: {}", error);
  }
  if (std::holds_alternative<op::Install>(operation)) return fmt::format("Installation could not start: {}", error);
  return fmt::format("{} failed: {}", label(*action_of(operation)), error);
}

// A missing backend or clock falls back to the system manager and steady_clock. Both timers start
// now, and the first snapshot read starts at once.
AgentModelsPane::AgentModelsPane(std::shared_ptr<const services::ModelManagerBackend> backend, MonotonicClock clock)
    : PaneGlue("AgentModelsPane", DirtyRule::OwnFlagFirst), backend_(std::move(backend)), clock_(std::move(clock)) {
  if (!backend_) backend_ = std::make_shared<services::SystemModelManager>();
  if (!clock_) clock_ = std::chrono::steady_clock::now;
  last_refresh_ = last_key_watch_ = clock_();
  refresh();
}

AgentModelsPane AgentModelsPane::with_backend(std::shared_ptr<const services::ModelManagerBackend> backend, MonotonicClock clock) {
  return AgentModelsPane(std::move(backend), std::move(clock));
}

AgentModelsPane AgentModelsPane::make() {
  AgentModelsPane pane = with_backend(std::make_shared<services::SystemModelManager>());
  // The first snapshot, when it arrives, brings the provider list in step.
  pane.manage_local_provider_ = true;
  // Read already, when no worker could be started for it.
  if (pane.loaded_) sync_local_model_provider(pane.snapshot_.models);
  return pane;
}

AgentModelsPane::~AgentModelsPane() {
  // The page may still hold a key buffer for a moment; its typed text goes now either way.
  if (!inputs_lock_) return;
  std::lock_guard guard(*inputs_lock_);
  // Buffers are cleared rather than released: the page may still share one, and it then finds it
  // empty.
  for (auto& [provider, buffer] : key_inputs_) {
    if (buffer) buffer->clear();
  }
}

// Attaching an operation cell also marks the pane attached, so sync no longer moves it to the
// frame's document.
AgentModelsPane AgentModelsPane::with_pane_operation(panes::PaneOperationCell cell) && {
  operations_.attach_operation_cell(std::move(cell));
  attached_ = true;
  return std::move(*this);
}

AgentModelsPane AgentModelsPane::with_operation_status(panes::OperationStatusCell cell) && {
  operations_.attach_status_cell(std::move(cell));
  return std::move(*this);
}

// There is one buffer per provider. It is made on the first ask and the same shared buffer is
// returned on later asks, under the lock that also guards the form inputs.
std::shared_ptr<orvo_secret::SecretBuffer> AgentModelsPane::key_input(const std::string& provider_id) {
  std::lock_guard guard(*inputs_lock_);
  auto& buffer = key_inputs_[provider_id];
  if (!buffer) buffer = orvo_secret::SecretBuffer::make();
  return buffer;
}

// Made from the stored values on the first ask. On later asks, each field that still shows the old
// stored value follows the new one, and the new stored values are then remembered as shown.
std::shared_ptr<ProviderFormInputs> AgentModelsPane::form_inputs(const std::string& provider_id, std::string label,
                                                                  std::string endpoint, std::string model) {
  std::lock_guard guard(*inputs_lock_);
  auto& inputs = form_inputs_[provider_id];
  ProviderDetails stored{std::move(label), std::move(endpoint), std::move(model)};
  if (!inputs) {
    inputs = std::make_shared<ProviderFormInputs>(ProviderFormInputs{orvo_ui::PublishedCell<std::string>(stored.label),
                                                                     orvo_ui::PublishedCell<std::string>(stored.endpoint),
                                                                     orvo_ui::PublishedCell<std::string>(stored.model),
                                                                     std::nullopt});
  } else if (inputs->shown) {
    follow_stored(inputs->label, inputs->shown->label, stored.label);
    follow_stored(inputs->endpoint, inputs->shown->endpoint, stored.endpoint);
    follow_stored(inputs->model, inputs->shown->model, stored.model);
  }
  inputs->shown = std::move(stored);
  return inputs;
}

// The vault is read only when the list of providers changes; the same list returns the keys last
// published, and reads finish later. An empty list reads nothing.
StoredKeys AgentModelsPane::stored_keys(std::vector<std::string> provider_ids) {
  if (asked_key_providers_ != provider_ids) {
    asked_key_providers_ = provider_ids;
    // Taken before the vault is read: a change in between is read again.
    key_vault_stamp_ = read_key_vault_stamp();
    if (!provider_ids.empty()) vault_.read_keys(std::move(provider_ids));
  }
  return vault_.stored_keys().snapshot();
}

void AgentModelsPane::sync(orvo_ui::SyncContext& context) {
  // An unattached pane that still uses its own document switches to the frame's document before
  // syncing.
  if (!attached_ && own_document()) use_frame_document();
  PaneGlue::sync(context);
}

bool AgentModelsPane::needs_idle_sync() const { return busy(); }

// The key watch deadline is rounded up to whole milliseconds and never goes below zero: 299.2 ms
// left gives 300, and an overdue watch wakes at once. The earlier of this and the glue's own
// deadline is returned.
std::optional<orvo_ui::Deadline> AgentModelsPane::next_wake_deadline() const {
  const auto due = last_key_watch_ + kKeyWatchInterval - clock_();
  const auto key_watch =
      orvo_ui::Deadline::after_millis(std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(due).count()));
  const auto deadline = PaneGlue::next_wake_deadline();
  return deadline && *deadline < key_watch ? deadline : key_watch;
}

// Returns whether models or accelerator setup are still changing. A fresh snapshot is read once
// kPollInterval has passed since the last one ended.
bool AgentModelsPane::update() {
  const bool polling = needs_polling();
  // A read still running is the poll: no second one is started beside it.
  if (polling && !reading_ && clock_() - last_refresh_ >= kPollInterval) refresh();
  return polling;
}

// At most one read runs at a time; a call made during a read only asks for another once it ends.
// The worker wakes the interface only when its send succeeded.
void AgentModelsPane::refresh() {
  if (reading_) {
    read_again_ = true;
    return;
  }
  auto [sender, receiver] = orvo_runtime::make_channel<SnapshotAnswer>(1);
  // The worker owns the backend and the channel only: a pane dropped meanwhile leaves it nobody to
  // answer, and the reply is discarded.
  auto started = workers::start_worker(std::string(kSnapshotThread),
                                       [backend = backend_, sender = std::move(sender)]() mutable {
                                         SnapshotAnswer answer{backend->snapshot(), std::nullopt};
                                         // The hardware fallback is read on the worker too, and
                                         // only when the service could not be read.
                                         if (!answer.read) answer.fallback = read_fallback_recommendation();
                                         if (sender.send(std::move(answer))) orvo_ui::WakeHandle{}.wake();
                                       });
  if (!started) {
    orvo_log::warn("could not start the model snapshot worker", {{"error", started.error()}});
    // The service is never asked on the interface thread: the page shows it as not read.
    use_snapshot(std::unexpected(plain_failure("could not start a worker: " + started.error())));
    // A read that could not start leaves nothing to wait for, so models awaiting it no longer show
    // as working.
    awaiting_snapshot_.clear();
    return;
  }
  reading_.emplace(std::move(receiver));
}

// Called each pass. An empty channel leaves the read running; an answer or a closed channel ends
// it, and a closed channel ends it as "did not answer".
void AgentModelsPane::take_snapshot() {
  if (!reading_) return;
  auto received = reading_->try_recv();
  if (auto* empty = std::get_if<orvo_runtime::TryRecvError>(&received);
      empty && *empty == orvo_runtime::TryRecvError::Empty) {
    return;
  }
  reading_.reset();
  if (auto* answer = std::get_if<SnapshotAnswer>(&received)) {
    use_snapshot(std::move(answer->read), std::move(answer->fallback));
  } else {
    use_snapshot(std::unexpected(std::string(kNoAnswer)));
  }
  // If a refresh was asked during this read, another read starts, and awaited models keep waiting
  // for it, since this read may have begun before their calls ended.
  if (std::exchange(read_again_, false)) {
    refresh();
  } else {
    // This read began after every call that ended: it shows their effect.
    awaiting_snapshot_.clear();
  }
}

// A read snapshot replaces the old one and marks the service available. The first failure keeps
// the models it had, shows the fallback hardware and the unavailable notice. A later failure keeps
// the last snapshot and only reports the error.
void AgentModelsPane::use_snapshot(SnapshotRead read, std::optional<services::HardwareRecommendation> fallback) {
  const bool first = !std::exchange(loaded_, true);
  if (read) {
    // The provider list is synced with the models just read, before snapshot_ is replaced.
    if (manage_local_provider_) sync_local_model_provider(read->models);
    snapshot_ = std::move(*read);
    // A removed model listed again by a reading that began after its removal ended (installed anew)
    // shows as read.
    std::erase_if(rested_models_, [&](const RestedModel& rested) {
      const std::string& id = rested.model.package.id;
      return std::find(awaiting_snapshot_.begin(), awaiting_snapshot_.end(), id) == awaiting_snapshot_.end() &&
             std::any_of(snapshot_.models.begin(), snapshot_.models.end(),
                         [&](const auto& model) { return model.package.id == id; });
    });
    service_available_ = true;
    // The first snapshot keeps a notice that came while it was read.
    if (!first) status_message_.reset();
  } else if (first) {
    snapshot_.hardware = fallback ? std::move(*fallback) : fallback_recommendation(std::nullopt);
    status_message_ = fmt::format(
        "The local model service is unavailable ({}). Install or start orvo-model-manager to inspect hardware, "
        "install models, or manage local model lifecycle.",
        read.error());
    unavailable_sentence_ = status_message_;
    // Nothing is served on this device then: the local model server's profile says so.
    if (manage_local_provider_) sync_local_model_provider(snapshot_.models);
  } else {
    service_available_ = false;
    status_message_ = fmt::format("Could not refresh local models: {}", read.error());
  }
  // Failed reads reset the poll timer too, so update asks a failing service at most once per
  // kPollInterval.
  last_refresh_ = clock_();
  mark_structure_dirty();
}

// True while any model is downloading or installing, or while accelerator setup is queued or
// staging.
bool AgentModelsPane::needs_polling() const {
  const bool model_in_flight = std::any_of(snapshot_.models.begin(), snapshot_.models.end(), [](const auto& model) {
    return std::holds_alternative<services::phase::Downloading>(model.phase) || std::holds_alternative<services::phase::Installing>(model.phase);
  });
  if (model_in_flight) return true;
  if (!snapshot_.accelerator_setup) return false;
  const auto& status = snapshot_.accelerator_setup->status;
  return std::holds_alternative<services::accelerator::Queued>(status) || std::holds_alternative<services::accelerator::Staging>(status);
}

bool AgentModelsPane::working(std::string_view model_id) const {
  return std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& job) { return job.model_id == model_id; });
}

// A model also shows as working after its call has ended, until a snapshot showing the call's
// effect arrives.
bool AgentModelsPane::shows_working(std::string_view model_id) const {
  return working(model_id) ||
         std::find(awaiting_snapshot_.begin(), awaiting_snapshot_.end(), model_id) != awaiting_snapshot_.end();
}

// Asks the shell's status cell whether the operation is running, not jobs_.
bool AgentModelsPane::operation_running(const AgentModelOperation& operation) const {
  return operations_.status_cell().snapshot().is_running(handed_operation_key(PaneOperation(operation)));
}

// An operation in hand that matches is finished through the operation cell. Any other is recorded
// in the status cell as a taken operation that is finished at once.
void AgentModelsPane::finish_operation(const AgentModelOperation& operation, PaneOutcome outcome) {
  const PaneOperation handed(operation);
  if (const auto* in_hand = operations_.in_hand(); in_hand && in_hand->operation() == handed) {
    operations_.finish(std::move(outcome));
    return;
  }
  // A request from the page, or one the shell runs that reached the pane only as its key.
  TakenOperation<PaneOperation> running(handed);
  running.finish(operations_.status_cell(), std::move(outcome));
}

std::unique_ptr<orvo_ui::Widget> AgentModelsPane::build_view() {
  // Taken before the page reads the file: a change in between rebuilds once more.
  provider_config_stamp_ = read_provider_config_stamp();
  return local_models_view(*this, controls_);
}

void AgentModelsPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  notice_provider_changes();
  notice_key_changes();
  take_snapshot();
  take_replies();
  take_notice();
  // Without a document, only snapshots, replies and notices are taken; no flag is read or written.
  if (!document) return;
  if (loaded_) seed_controls(*document);
  take_operation(*document);
  // An operation handed over before the first snapshot waits in hand for it: the requests act on
  // the snapshot's models and recommendation.
  if (!loaded_) return;
  accelerator_step(*document);
  install_steps(*document);
  model_steps(*document);
  settle_operation(*document);
}

// A changed provider file drops the asked provider list, so stored_keys reads the vault again. A
// new version of the stored keys only rebuilds the page.
void AgentModelsPane::notice_provider_changes() {
  if (read_provider_config_stamp() != provider_config_stamp_) {
    // The providers or their keys may have changed (removing a provider removes its key): the vault
    // is asked again for the rebuilt page.
    asked_key_providers_.reset();
    mark_structure_dirty();
  }
  if (const auto version = vault_.stored_keys().version(); version != stored_keys_version_) {
    stored_keys_version_ = version;
    mark_structure_dirty();
  }
}

// Checks the vault file's stamp at most once per kKeyWatchInterval, and only when providers were
// asked and no vault read is running.
void AgentModelsPane::notice_key_changes() {
  const auto now = clock_();
  if (now - last_key_watch_ < kKeyWatchInterval) return;
  last_key_watch_ = now;
  if (!asked_key_providers_ || asked_key_providers_->empty() || vault_.running()) return;
  if (const auto stamp = read_key_vault_stamp(); stamp != key_vault_stamp_) {
    key_vault_stamp_ = stamp;
    // The answers rebuild the page only when they differ from those it shows.
    vault_.read_keys(*asked_key_providers_);
  }
}

// Each job whose channel has answered or closed is removed before its outcome is concluded. A
// closed channel ends the job as "did not answer".
void AgentModelsPane::take_replies() {
  for (auto job = jobs_.begin(); job != jobs_.end();) {
    auto received = job->reply.try_recv();
    if (auto* empty = std::get_if<orvo_runtime::TryRecvError>(&received);
        empty && *empty == orvo_runtime::TryRecvError::Empty) {
      ++job;
      continue;
    }
    // Copied out because erase destroys the job that holds it.
    const AgentModelOperation operation = job->operation;
    job = jobs_.erase(job);
    if (auto* reply = std::get_if<JobReply>(&received)) {
      conclude(operation, reply->result);
    } else {
      conclude(operation, std::unexpected(std::string(kNoAnswer)));
    }
    mark_structure_dirty();
  }
}

// For example, "m1" gives "agent_models.local.m1.cancel-remove", the flag that model_steps reads
// for that card.
std::string cancel_removal_key(std::string_view model_id) {
  return fmt::format("agent_models.local.{}.cancel-remove", model_id);
}

// The vault's notice is taken once, because the cell is cleared after reading. A new notice starts
// unplaced.
void AgentModelsPane::take_notice() {
  auto notice = vault_.notice().snapshot();
  if (!notice) return;
  (void)vault_.notice().publish(std::nullopt);
  // "Remove key" pressed again (a double-click) finds nothing left to remove: the first press's
  // answer, that it removed the key, stays the true one.
  const bool removed_shown = provider_notice_ && provider_notice_->control == ProviderControl::Key &&
                             provider_notice_->provider_id == notice->provider_id &&
                             provider_notice_->sentence == kKeyRemoved;
  if (removed_shown && notice->control == ProviderControl::Key && notice->sentence == kNoKeyStored) return;
  provider_notice_ = std::move(*notice);
  provider_notice_placed_ = false;
  mark_structure_dirty();
}

// A notice stays until it has been placed in its form once; the next call that is not in its form
// then drops it. A notice never placed is kept.
void AgentModelsPane::place_provider_notice(bool in_its_form) {
  if (!provider_notice_) return;
  if (in_its_form) {
    provider_notice_placed_ = true;
  } else if (provider_notice_placed_) {
    provider_notice_.reset();
  }
}

// Runs once, while seed_controls_ is set. It writes false to every fixed flag and to each model's
// flag for each action its phase offers.
void AgentModelsPane::seed_controls(orvo_doc::Document& document) {
  if (!seed_controls_) return;
  for (const std::string_view key : {kSetupKey, kConfirmKey, kCancelKey, kAcceleratorSetupKey}) {
    put_flag(document, object_, key, false);
  }
  for (const auto& model : snapshot_.models) {
    for (const auto action : phase_actions(model.phase)) {
      put_flag(document, object_, local_model_control_id(model.package.id, action), false);
    }
  }
  seed_controls_ = false;
}

// Takes an agent model operation from the shell into hand. Once a snapshot is loaded, it sets the
// operation's flag true so the steps below carry it out like a press. While the pane is not
// loaded, operation_key_due_ stays set.
void AgentModelsPane::take_operation(orvo_doc::Document& document) {
  if (operations_.take([](const PaneOperation& operation) { return std::holds_alternative<AgentModelOperation>(operation); })) {
    operation_key_due_ = true;
  }
  // Written after the controls were seeded, which would otherwise reset it.
  if (!loaded_ || !std::exchange(operation_key_due_, false)) return;
  const auto* in_hand = operations_.in_hand();
  if (!in_hand) return;
  if (const auto* operation = std::get_if<AgentModelOperation>(&in_hand->operation())) {
    put_flag(document, object_, operation_document_key(*operation), true);
  }
}

// run_call refuses a second accelerator setup while one is running under kAcceleratorJob.
void AgentModelsPane::accelerator_step(orvo_doc::Document& document) {
  if (!take_document_flag(document, object_, kAcceleratorSetupKey)) return;
  run_call(std::string(kAcceleratorJob), op::StageAccelerator{},
           [](const services::ModelManagerBackend& backend) { return backend.stage_accelerator(); });
}

// Installing takes two presses: setup remembers the recommended package, and confirm installs it.
// A shell Install whose operation is running passes without setup.
void AgentModelsPane::install_steps(orvo_doc::Document& document) {
  if (take_document_flag(document, object_, kSetupKey) && snapshot_.recommendation) {
    pending_install_ = snapshot_.recommendation->id;
    mark_structure_dirty();
  }
  if (take_document_flag(document, object_, kCancelKey)) {
    pending_install_.reset();
    mark_structure_dirty();
  }
  if (!take_document_flag(document, object_, kConfirmKey) || !snapshot_.recommendation) return;
  const services::LocalModelPackage package = *snapshot_.recommendation;
  const AgentModelOperation operation = op::Install{package.id, package.revision};
  // For example, if setup noted m1 and the recommendation is now m2, confirm ends here and
  // settle_operation fails a shell Install as no longer recommended.
  if (pending_install_ != package.id && !operation_running(operation)) return;
  pending_install_.reset();
  mark_structure_dirty();
  run_call(package.id, operation, [package](const services::ModelManagerBackend& backend) { return backend.install(package); });
}

void AgentModelsPane::model_steps(orvo_doc::Document& document) {
  // Replies taken in a later pass refresh the snapshot; this pass works on the list as it began.
  const std::vector<services::InstalledLocalModel> models = snapshot_.models;
  for (const auto& model : models) {
    const services::LocalModelPackage& package = model.package;
    // The cancel flag is taken for every card, but it acts only on the model whose removal is
    // being asked.
    if (take_document_flag(document, object_, cancel_removal_key(package.id)) && pending_removal_ == package.id) {
      pending_removal_.reset();
      removal_question_.reset();
      status_message_.reset();
      mark_structure_dirty();
    }
    // Only the actions the model's phase offers are read; flags for any other action stay as they
    // are.
    for (const auto action : phase_actions(model.phase)) {
      if (!take_document_flag(document, object_, local_model_control_id(package.id, action))) continue;
      switch (action) {
        case services::LocalModelAction::Start:
          run_call(package.id, op::Start{package.id},
                   [id = package.id](const services::ModelManagerBackend& backend) { return backend.start(id); });
          break;
        case services::LocalModelAction::Stop:
          run_call(package.id, op::Stop{package.id},
                   [id = package.id](const services::ModelManagerBackend& backend) { return backend.stop(id); });
          break;
        case services::LocalModelAction::Retry:
          run_call(package.id, op::Retry{package.id, package.revision},
                   [package](const services::ModelManagerBackend& backend) { return backend.install(package); });
          break;
        case services::LocalModelAction::Remove: {
          const AgentModelOperation operation = op::Remove{package.id};
          // The first press only asks. A second press on the same model, or a shell Remove already
          // running, goes on to remove.
          if (pending_removal_ != package.id && !operation_running(operation)) {
            pending_removal_ = package.id;
            status_message_ = fmt::format(
                "Remove {}? This deletes its {} local snapshot. Tasks and workspace data are unchanged.", package.name,
                services::format_gib(package.installed_bytes));
            removal_question_ = status_message_;
            mark_structure_dirty();
            break;
          }
          // Confirmed on the card: its question stays, rested, while the removal runs, so that the
          // focus and the pointer stay on "Confirm remove" and never pass to the next model's card.
          if (std::exchange(pending_removal_, std::nullopt) == package.id) removing_model_ = package.id;
          removal_question_.reset();
          run_call(package.id, operation,
                   [id = package.id](const services::ModelManagerBackend& backend) { return backend.remove(id); });
          break;
        }
      }
    }
  }
}

// Runs after the steps. An operation still in hand that no job carries was not started by them.
void AgentModelsPane::settle_operation(orvo_doc::Document& document) {
  const auto* in_hand = operations_.in_hand();
  if (!in_hand) return;
  const auto* operation = std::get_if<AgentModelOperation>(&in_hand->operation());
  if (!operation) return;
  const bool pending =
      std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& job) { return job.operation == *operation; });
  if (pending) return;
  // Not carried out: its key must not run it later by surprise, and the shell must learn why.
  put_flag(document, object_, operation_document_key(*operation), false);
  const std::string_view reason =
      std::holds_alternative<op::Install>(*operation) ? kNoLongerRecommended : kCannotNow;
  operations_.settle(false, PaneOutcome::failure(failure_sentence(*operation, reason)));
}

// One job per id at a time; a second call on a busy id is refused without starting a worker. A
// started job's channel joins jobs_, where take_replies reads it.
void AgentModelsPane::run_call(std::string model_id, AgentModelOperation operation, Call call) {
  if (working(model_id)) {
    std::string refused = failure_sentence(operation, model_id == kAcceleratorJob ? kAcceleratorBusy : kBusy);
    // The same request already running ends with that call's reply, not with this refusal.
    const bool same_running = std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& job) { return job.operation == operation; });
    if (same_running) {
      status_message_ = std::move(refused);
      mark_structure_dirty();
    } else {
      fail(operation, std::move(refused));
    }
    return;
  }
  auto [sender, receiver] = orvo_runtime::make_channel<JobReply>(1);
  auto started = workers::start_worker(
      std::string(kManagerThread), [backend = backend_, operation, call, sender = std::move(sender)]() mutable {
        (void)sender.send(JobReply{operation, call(*backend)});
        orvo_ui::WakeHandle{}.wake();
      });
  if (!started) {
    orvo_log::warn("could not start the model manager worker", {{"error", started.error()}});
    fail(operation, failure_sentence(operation, plain_failure("could not start a worker: " + started.error())));
    return;
  }
  jobs_.push_back(Job{std::move(model_id), std::move(operation), std::move(receiver)});
  mark_structure_dirty();
}

// rest_removed runs before removing_model_ is cleared, so a removal confirmed on the card is
// rested with that mark. The mark is cleared whatever the result.
void AgentModelsPane::conclude(const AgentModelOperation& operation, const std::expected<void, std::string>& result) {
  const std::string model_id = model_id_of(operation);
  const bool removal = std::holds_alternative<op::Remove>(operation);
  if (removal && result) rest_removed(model_id);
  if (removal && removing_model_ == model_id) {
    removing_model_.reset();
    mark_structure_dirty();
  }
  if (!result) {
    fail(operation, failure_sentence(operation, result.error()));
    return;
  }
  // Pushed before refresh: a read that starts now clears the list when it ends, while a read
  // already running is followed by another read first.
  awaiting_snapshot_.push_back(model_id_of(operation));
  refresh();
  finish_operation(operation, PaneOutcome::success(success_sentence(operation)));
}

// Live models are listed in snapshot order, skipping rested ones. Each rested model is then
// inserted at its remembered place, capped at the end. For example, a, c with b rested at 1 gives
// a, b, c.
std::vector<AgentModelsPane::ShownModel> AgentModelsPane::shown_models() const {
  std::vector<ShownModel> shown;
  for (const auto& model : snapshot_.models) {
    const bool rested = std::any_of(rested_models_.begin(), rested_models_.end(), [&](const RestedModel& gone) {
      return gone.model.package.id == model.package.id;
    });
    if (!rested) shown.push_back({&model, nullptr});
  }
  for (const RestedModel& gone : rested_models_) {
    const auto at = static_cast<std::ptrdiff_t>(std::min(gone.place, shown.size()));
    shown.insert(shown.begin() + at, ShownModel{&gone.model, &gone});
  }
  return shown;
}

// The place is taken from the list as shown now, counting rested models, so the card stays where
// it was seen. A model that is not shown, or is already rested, is not added.
void AgentModelsPane::rest_removed(const std::string& model_id) {
  const std::vector<ShownModel> shown = shown_models();
  for (std::size_t place = 0; place < shown.size(); ++place) {
    if (shown[place].rested || shown[place].model->package.id != model_id) continue;
    RestedModel rested{*shown[place].model, place, removing_model_ == model_id};
    // upper_bound keeps rested_models_ sorted by place, putting a new entry after others at the
    // same place, as shown_models needs.
    const auto at = std::upper_bound(rested_models_.begin(), rested_models_.end(), place,
                                     [](std::size_t p, const RestedModel& other) { return p < other.place; });
    rested_models_.insert(at, std::move(rested));
    mark_structure_dirty();
    return;
  }
}

// Every failure shows on the page and also reaches the operation cell or the status cell.
void AgentModelsPane::fail(const AgentModelOperation& operation, std::string sentence) {
  status_message_ = sentence;
  mark_structure_dirty();
  finish_operation(operation, PaneOutcome::failure(std::move(sentence)));
}

// Makes the pane with the system model manager, wired to the given inputs' operation and status
// cells.
std::unique_ptr<orvo_ui::Widget> agent_models_pane(const panes::PaneInputs& inputs) {
  return std::make_unique<AgentModelsPane>(
      AgentModelsPane::make().with_pane_operation(inputs.pane_operation).with_operation_status(inputs.operation_status));
}

}  // namespace settings::panes::agent_models
