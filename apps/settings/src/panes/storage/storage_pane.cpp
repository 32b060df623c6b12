/*
 * Runs the storage settings page: local storage is measured on a worker thread, and the
 * synced-storage snapshot and evictions go to the storage service over worker connections; the
 * disk and backup tools are launched through shared launch objects. Each result returns on a
 * one-slot channel whose receiver, while held, marks that work as in flight. Each sync pass first
 * takes an operation from the shell's cell and sets its action key in the document as if pressed.
 * It then drains the channels, handles pressed keys and settles the operation. The
 * *_for_operation_ flags tie a job to the operation in hand, and finish_operation reports only
 * while both still hold.
 */
#include "panes/storage/storage_pane.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_ui/format.h"
#include "orvo_ui/wake.h"
#include "panes/document_controls.h"
#include "panes/pane_inputs.h"
#include "panes/platform_failure.h"
#include "panes/workers/worker_start.h"

namespace settings::panes::storage {
namespace {

using orvo_runtime::TryRecvError;
namespace policy = desktop_policy::storage;
namespace service = runtime_fs::storage;
using Tool = os_actions::tool_intent::Tool;

// Thread name given to the local measurement worker.
constexpr std::string_view kLocalThread = "settings-storage-scan";
// Rows of the largest items.
constexpr std::size_t kLargestRows = 8;
// Ends an operation the pass took but had nothing to do for; every road above answers first.
constexpr std::string_view kNotCarriedOut = "the storage operation was not carried out";

// The action keys by `StorageOperation` variant index.
constexpr std::string_view kActionKeys[] = {kCleanupKey, kFreeKey, kDisksKey, kBackupsKey};
// These indices must match both the order of kActionKeys and the order of the Operation
// alternatives, since take_operation and operation_pending index kActionKeys with the variant's
// index.
constexpr std::size_t kCleanupVariant = 0;
constexpr std::size_t kFreeVariant = 1;
constexpr std::size_t kDisksVariant = 2;
constexpr std::size_t kBackupsVariant = 3;

// True only for an empty channel; any other TryRecvError counts as the exchange having ended, and
// callers then drop the receiver and treat it as a lost worker.
template <typename T>
bool nothing_yet(const std::variant<T, TryRecvError>& received) {
  const auto* error = std::get_if<TryRecvError>(&received);
  return error && *error == TryRecvError::Empty;
}

// The storage client on a worker's connection.
class ConnectionStream final : public service::StorageStream {
 public:
  explicit ConnectionStream(workers::StorageConnection& connection) : connection_(connection) {}
  std::expected<void, std::string> write_all(std::span<const std::byte> bytes) override {
    return connection_.write_all(bytes);
  }
  std::expected<std::size_t, std::string> read_some(std::span<std::byte> buffer) override {
    return connection_.read_some(buffer);
  }
  void finish_sending() override { connection_.finish_sending(); }

 private:
  // Borrowed, not owned: each stream lives only inside the exchange lambda that receives the
  // connection, so it never outlives it.
  workers::StorageConnection& connection_;
};

// Three cases: 5 freed and 2 queued gives the combined sentence, 0 freed and 3 queued gives the
// queued-only sentence, and nothing queued gives the freed sentence even when no file was freed.
std::string reclamation_sentence(const service::EvictionReport& report) {
  const std::string freed = orvo_ui::format::bytes_si(report.freed_bytes);
  if (report.queued > 0 && report.freed_files > 0) {
    return fmt::format("Freed {} from {} synced file(s); {} more queued for verified background reclamation.", freed,
                       report.freed_files, report.queued);
  }
  if (report.queued > 0) {
    return fmt::format(
        "{} synced file(s) queued for verified background reclamation; nothing is counted as free until GC "
        "confirms it.",
        report.queued);
  }
  return fmt::format("Freed {} from {} synced files.", freed, report.freed_files);
}

}  // namespace

// Runs on the worker thread. The clean-up comes before the scan, so the snapshot and the fresh
// preview measure what is left after removal.
LocalReading read_local_storage(const policy::StorageRoots& roots, const std::optional<policy::CleanupPreview>& clean_first) {
  LocalReading reading;
  if (clean_first) {
    // Selects every listed entry by index; three entries give {0, 1, 2}.
    std::vector<std::size_t> all(clean_first->entries.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    auto cleaned = policy::apply_cleanup(*clean_first, all);
    // Left empty when no clean-up was asked for; receive_local tells the two cases apart by this.
    reading.cleanup = cleaned ? std::expected<void, std::string>() : std::unexpected(cleaned.error().text());
  }
  reading.snapshot = policy::scan_storage(roots);
  if (roots.cache) {
    auto preview = policy::preview_cache_cleanup(*roots.cache);
    // A failed preview leaves reading.preview empty, and the page then lists no cache entries.
    if (preview) reading.preview = std::move(*preview);
  }
  return reading;
}

// Binds the pane to the platform's real tool launcher and worker starter.
StorageServices StorageServices::system() {
  StorageServices services;
  services.open_tool = [](Tool tool) { return os_actions::tool_intent::open_tool(os_actions::tool_intent::ToolIntent(tool)); };
  services.start_worker = [](std::string name, std::function<void()> work) {
    return workers::start_worker(std::move(name), std::move(work));
  };
  return services;
}

StoragePane StoragePane::load(StorageServices services) {
  // The constructor has already started the local measurement; only the synced snapshot is
  // requested here.
  StoragePane pane(policy::StorageRoots::discover(), std::move(services));
  pane.load_synced_storage();
  return pane;
}

StoragePane::StoragePane(policy::StorageRoots roots, StorageServices services)
    : PaneGlue("StoragePane", DirtyRule::AlwaysAskView), roots_(std::move(roots)), services_(std::move(services)) {
  // The tool buttons copy services_.open_tool, so they are built in the body, after services_ has
  // been initialized.
  disks_ = tool_button(Tool::Disks);
  backups_ = tool_button(Tool::Backups);
  start_local(std::nullopt);
}

StoragePane StoragePane::with_pane_operation(PaneOperations<panes::PaneOperation>::Cell cell) && {
  operations_.attach_operation_cell(std::move(cell));
  // attached_ tells sync that the shell's operation cell is present.
  attached_ = true;
  return std::move(*this);
}

StoragePane StoragePane::with_operation_status(StatusCell cell) && {
  operations_.attach_status_cell(std::move(cell));
  return std::move(*this);
}

std::optional<orvo_ui::PaneDescriptor> StoragePane::pane_descriptor() {
  return panes::section_descriptor(sections::SettingsSection::Storage);
}

bool StoragePane::needs_idle_sync() const {
  // Any held receiver or running launch keeps idle passes coming, so results are received without
  // user input.
  if (local_rx_ || synced_rx_ || eviction_rx_) return true;
  if (disks_.launch->running() || backups_.launch->running()) return true;
  return view() && view()->needs_idle_sync();
}

void StoragePane::sync(orvo_ui::SyncContext& context) {
  // Without the shell's cell the pane works on the frame's document.
  if (!attached_ && own_document()) use_frame_document();
  PaneGlue::sync(context);
}

// --- workers ---

void StoragePane::start_local(std::optional<policy::CleanupPreview> clean_first) {
  // Capacity one is enough: each worker sends a single reading.
  auto [sender, receiver] = orvo_runtime::make_channel<LocalReading>(1);
  const bool cleaning = clean_first.has_value();
  auto started = services_.start_worker(
      std::string(kLocalThread),
      [roots = roots_, clean_first = std::move(clean_first), sender = std::move(sender)]() mutable {
        (void)sender.send(read_local_storage(roots, clean_first));
        orvo_ui::WakeHandle{}.wake();
      });
  if (!started) {
    orvo_log::warn("storage measurement could not start", {{"op", "storage_scan"}, {"error", started.error()}});
    // Nothing is measured: the page shows every local category as not available.
    if (!snapshot_) {
      snapshot_ = policy::StorageSnapshot{};
      snapshot_->unmeasured = {policy::StorageCategory::InstalledApps, policy::StorageCategory::AppData,
                               policy::StorageCategory::Cache};
    }
    if (cleaning) {
      // The clean-up flag set by handle_cleanup is cleared here, as no reading will arrive to
      // clear it.
      finish_operation(kCleanupVariant, std::exchange(cleanup_for_operation_, false),
                       PaneOutcome::failure(fmt::format("Could not clean application caches: {}", started.error())));
    }
    mark_structure_dirty();
    return;
  }
  local_rx_.emplace(std::move(receiver));
  // receive_local uses this flag to know the reading followed a clean-up and to keep the listed
  // rows.
  cleaning_ = cleaning;
  mark_structure_dirty();
}

void StoragePane::load_synced_storage() {
  auto [sender, receiver] = orvo_runtime::make_channel<SnapshotMessage>(1);
  workers::SnapshotExchange<service::SyncedStorageSnapshot> exchange = [](workers::StorageConnection& connection) {
    ConnectionStream stream(connection);
    return service::StorageClient(stream).snapshot();
  };
  auto started = services_.start_worker(std::string(workers::kStorageThread),
                                        [sender = std::move(sender), exchange = std::move(exchange),
                                         options = services_.socket]() mutable {
                                          workers::storage_snapshot_worker<service::SyncedStorageSnapshot>(
                                              std::move(sender), std::move(exchange), std::move(options),
                                              orvo_ui::WakeHandle{});
                                        });
  // Any earlier snapshot still in flight is dropped; only the newest request is received.
  synced_rx_.reset();
  if (!started) {
    // With no snapshot, handle_free fails a request instead of waiting.
    synced_.reset();
    status_message_ = fmt::format("Sync storage service unavailable: {}", started.error());
    mark_structure_dirty();
    return;
  }
  synced_rx_.emplace(std::move(receiver));
  // A reload keeps the old figures without a loading line; receive_eviction then sets its own
  // sentence after calling this.
  if (!synced_) status_message_ = std::string(kLoadingSynced);
  mark_structure_dirty();
}

// --- the pass ---

void StoragePane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  // The order matters: the operation's key must be in the document before the handlers read it,
  // results are received before the handlers so handle_free sees a snapshot that just arrived, and
  // settling comes last once every job has had its chance.
  if (!document) return;
  take_operation(*document);
  receive_synced();
  receive_eviction();
  receive_local();
  handle_cleanup(*document);
  handle_free(*document);
  handle_tool(*document, kDisksKey, disks_, kDisksVariant);
  handle_tool(*document, kBackupsKey, backups_, kBackupsVariant);
  receive_tool(disks_, kDisksVariant);
  receive_tool(backups_, kBackupsVariant);
  // operation_pending tells settle whether the operation in hand still has work; kNotCarriedOut is
  // the failure given for one that has none.
  operations_.settle(operation_pending(*document), PaneOutcome::failure(std::string(kNotCarriedOut)));
}

void StoragePane::take_operation(orvo_doc::Document& document) {
  // Only storage Operations are taken; any other PaneOperation stays in the cell.
  const auto* taken = operations_.take(
      [](const panes::PaneOperation& operation) { return std::holds_alternative<Operation>(operation); });
  if (!taken) return;
  // The variant index picks the key; index 1 sets kFreeKey, which handle_free then treats as a
  // press.
  const std::size_t variant = std::get<Operation>(*taken).index();
  (void)lib::put_if_changed(document, object_, kActionKeys[variant], orvo_doc::ScalarValue::boolean(true));
}

void StoragePane::receive_synced() {
  if (!synced_rx_) return;
  auto received = synced_rx_->try_recv();
  if (nothing_yet(received)) return;
  // Any arrival, or a closed channel, ends the exchange, so the receiver is released before the
  // result is examined.
  synced_rx_.reset();
  mark_structure_dirty();
  auto* message = std::get_if<SnapshotMessage>(&received);
  if (message && *message) {
    sync_service_.answered();
    synced_ = std::move(**message);
    // The loading line is cleared only if nothing else has replaced it meanwhile.
    if (status_message_ == kLoadingSynced) status_message_.reset();
    return;
  }
  synced_.reset();
  // A service that hung up without a word ended the exchange as a lost worker would.
  if (!message || message->error() == service::kNoAnswer) {
    status_message_ = std::string(kServiceEnded);
  } else if (sync_service_.failed(message->error())) {
    // The caption at the top of the page says it; the card says only that nothing is counted.
    status_message_.reset();
  } else {
    status_message_ = failure_sentence("Sync storage service unavailable", message->error());
  }
}

void StoragePane::receive_eviction() {
  if (!eviction_rx_) return;
  auto received = eviction_rx_->try_recv();
  if (nothing_yet(received)) return;
  eviction_rx_.reset();
  mark_structure_dirty();
  // The operation flag is cleared on every outcome, so a later eviction is not tied to this
  // operation.
  const bool for_operation = std::exchange(eviction_for_operation_, false);
  auto* message = std::get_if<EvictMessage>(&received);
  // A missing message means the worker's channel closed; it is handled as a service that gave no
  // answer.
  if (!message || (!*message && message->error() == service::kNoAnswer)) {
    status_message_ = std::string(kRequestEnded);
    finish_operation(kFreeVariant, for_operation, PaneOutcome::failure(std::string(kServiceEnded)));
    return;
  }
  if (!*message) {
    sync_service_.failed(message->error());
    const std::string sentence = failure_sentence("Nothing was removed", message->error());
    status_message_ = sentence;
    finish_operation(kFreeVariant, for_operation, PaneOutcome::failure(sentence));
    return;
  }
  // Success reloads the snapshot so the reclaimed files drop out of the figures.
  load_synced_storage();
  status_message_ = reclamation_sentence(**message);
  finish_operation(kFreeVariant, for_operation, PaneOutcome::success(std::string(kReclaimed)));
}

void StoragePane::receive_local() {
  if (!local_rx_) return;
  auto received = local_rx_->try_recv();
  if (nothing_yet(received)) return;
  local_rx_.reset();
  mark_structure_dirty();
  // Both flags are cleared before any branch, so no later pass sees a clean-up as still running.
  const bool cleaning = std::exchange(cleaning_, false);
  const bool for_operation = std::exchange(cleanup_for_operation_, false);
  auto* reading = std::get_if<LocalReading>(&received);
  if (!reading) {
    // A lost worker leaves earlier figures standing; only a page with none shows every category as
    // unmeasured.
    if (!snapshot_) {
      snapshot_ = policy::StorageSnapshot{};
      snapshot_->unmeasured = {policy::StorageCategory::InstalledApps, policy::StorageCategory::AppData,
                               policy::StorageCategory::Cache};
    }
    if (cleaning) {
      finish_operation(kCleanupVariant, for_operation,
                       PaneOutcome::failure("Could not clean application caches: the clean-up stopped"));
    }
    return;
  }
  snapshot_ = std::move(reading->snapshot);
  preview_ = std::move(reading->preview);
  list_entries(cleaning);
  // A plain measurement, or a reading without a clean-up result, reports nothing.
  if (!cleaning || !reading->cleanup) return;
  if (*reading->cleanup) {
    finish_operation(kCleanupVariant, for_operation, PaneOutcome::success(std::string(kCachesCleaned)));
  } else {
    finish_operation(kCleanupVariant, for_operation,
                     PaneOutcome::failure(fmt::format("Could not clean application caches: {}", reading->cleanup->error())));
  }
}

void StoragePane::list_entries(bool after_cleanup) {
  if (!after_cleanup) {
    std::vector<const policy::StorageItem*> items;
    for (const auto& item : snapshot_->items) items.push_back(&item);
    // Largest first; the stable sort keeps the snapshot's order among equal sizes, and with 12
    // items only the 8 largest are kept.
    std::stable_sort(items.begin(), items.end(), [](const auto* a, const auto* b) { return a->size > b->size; });
    if (items.size() > kLargestRows) items.resize(kLargestRows);
    largest_.clear();
    for (const auto* item : items) largest_.push_back(ShownItem{*item, false});
  } else {
    // The items shown keep their rows: the clean-up moves nothing below them.
    for (ShownItem& shown : largest_) {
      const auto found = std::find_if(snapshot_->items.begin(), snapshot_->items.end(), [&](const auto& now) {
        // Items match on name and category; a matched item takes its new size, and an unmatched
        // one is marked removed.
        return now.name == shown.item.name && now.category == shown.item.category;
      });
      shown.removed = found == snapshot_->items.end();
      if (!shown.removed) shown.item.size = found->size;
    }
  }
  std::vector<ListedEntry> measured;
  // Without a preview nothing is measured, so after a clean-up every listed entry is marked
  // removed.
  if (preview_) {
    listed_root_ = preview_->root;
    for (const auto& entry : preview_->entries) measured.push_back(ListedEntry{entry, false});
  }
  if (!after_cleanup) {
    listed_ = std::move(measured);
    return;
  }
  // After a clean-up the page keeps what it listed: each entry says whether it is gone, and one
  // found since is not listed (nor removed by Remove) until the page is opened again.
  for (ListedEntry& shown : listed_) {
    // Entries match by path alone.
    const auto found = std::find_if(measured.begin(), measured.end(),
                                    [&](const ListedEntry& now) { return now.entry.path == shown.entry.path; });
    shown.removed = found == measured.end();
    if (!shown.removed) shown.entry.size = found->entry.size;
  }
}

void StoragePane::handle_cleanup(orvo_doc::Document& document) {
  // A missing key reads the same as false.
  if (lib::read_bool(document, object_, kCleanupKey) != true) return;
  if (local_rx_) {
    // A request from outside made while the caches are measured waits for the measurement and acts
    // on what it lists. A press of Remove meanwhile (its button rests, so one that slipped through
    // as it went to rest) reaches nothing: the page has not listed what the measurement will find.
    const bool outside_waits = in_hand_is(kCleanupVariant) && !cleanup_for_operation_;
    // The outside request leaves its key set, so a pass after the measurement handles it against
    // the new list.
    if (!outside_waits) (void)take_press(document, object_, kCleanupKey);
    return;
  }
  (void)take_press(document, object_, kCleanupKey);
  const bool for_operation = in_hand_is(kCleanupVariant);
  // A press removes exactly the entries the page lists and has not removed yet; a request from
  // outside, which saw no list, the caches as last measured.
  policy::CleanupPreview listed{listed_root_, {}, 0};
  if (for_operation && preview_) {
    listed = *preview_;
  } else {
    for (const auto& shown : listed_) {
      if (shown.removed) continue;
      listed.entries.push_back(shown.entry);
      listed.total += shown.entry.size;
    }
  }
  // With nothing to remove no worker starts and the operation fails at once.
  if (listed.entries.empty()) {
    finish_operation(kCleanupVariant, for_operation, PaneOutcome::failure(std::string(kNoCache)));
    return;
  }
  // Set before start_local, so a failed start can still report through the flag it clears.
  cleanup_for_operation_ = for_operation;
  start_local(std::move(listed));
}

void StoragePane::handle_free(orvo_doc::Document& document) {
  if (lib::read_bool(document, object_, kFreeKey) != true) return;
  // Until the first synced snapshot is in, the request waits for it (or for its failure).
  if (!synced_ && synced_rx_) return;
  (void)take_press(document, object_, kFreeKey);
  const bool for_operation = in_hand_is(kFreeVariant);
  // An eviction already running, or no snapshot, ends the request; a page press has no operation,
  // so it just ends.
  if (eviction_rx_ || !synced_) {
    // Without the service the request fails with the page's caption.
    const std::string sentence =
        !synced_ && sync_service_.missing() ? sync_service_.sentence() : std::string(kNothingToFree);
    finish_operation(kFreeVariant, for_operation, PaneOutcome::failure(sentence));
    return;
  }
  std::vector<service::EvictionSelection> selections;
  for (const auto& file : synced_->files) {
    // Only files with reclaimable bytes are selected; the list may still be empty, and it is sent
    // as it is.
    if (file.reclaimable_bytes != 0) selections.push_back(service::EvictionSelection::from(file.state));
  }
  auto [sender, receiver] = orvo_runtime::make_channel<EvictMessage>(1);
  workers::EvictExchange<service::EvictionReport, service::EvictionSelection> exchange =
      [](workers::StorageConnection& connection, std::vector<service::EvictionSelection> chosen) {
        ConnectionStream stream(connection);
        return service::StorageClient(stream).evict(std::move(chosen));
      };
  auto started = services_.start_worker(
      std::string(workers::kStorageThread),
      [sender = std::move(sender), selections = std::move(selections), exchange = std::move(exchange),
       options = services_.socket]() mutable {
        workers::storage_evict_worker<service::EvictionReport, service::EvictionSelection>(
            std::move(sender), std::move(selections), std::move(exchange), std::move(options), orvo_ui::WakeHandle{});
      });
  if (!started) {
    const std::string sentence = fmt::format("Nothing was removed: {}", started.error());
    status_message_ = sentence;
    mark_structure_dirty();
    finish_operation(kFreeVariant, for_operation, PaneOutcome::failure(sentence));
    return;
  }
  eviction_rx_.emplace(std::move(receiver));
  eviction_for_operation_ = for_operation;
  mark_structure_dirty();
}

StoragePane::ToolButton StoragePane::tool_button(Tool tool) {
  // The launch copies the open function and the tool instead of referring to the pane, so it can
  // run on a worker.
  return ToolButton{std::make_shared<ToolLaunch>(
      tool_name(tool), [open = services_.open_tool, tool] { return open(tool); }, services_.start_worker)};
}

void StoragePane::handle_tool(orvo_doc::Document& document, std::string_view key, ToolButton& button,
                              std::size_t variant) {
  // take_press clears the key and reports whether it was set.
  if (!take_press(document, object_, key)) return;
  // A request while the tool is being opened is answered by that attempt.
  if (in_hand_is(variant)) button.for_operation = true;
  button.launch->start();
  mark_structure_dirty();
}

void StoragePane::receive_tool(ToolButton& button, std::size_t variant) {
  // Polled every pass; take_ended yields each ended launch once, with its sentence.
  button.launch->poll();
  auto ended = button.launch->take_ended();
  if (!ended) return;
  mark_structure_dirty();
  // Clearing for_operation here keeps the next launch from answering an operation it was not asked
  // for.
  finish_operation(variant, std::exchange(button.for_operation, false),
                   ended->started ? PaneOutcome::success(ended->sentence) : PaneOutcome::failure(ended->sentence));
}

bool StoragePane::in_hand_is(std::size_t variant) const {
  const auto* in_hand = operations_.in_hand();
  // False when nothing is in hand or what is in hand is not a storage Operation.
  if (!in_hand) return false;
  const auto* operation = std::get_if<Operation>(&in_hand->operation());
  return operation && operation->index() == variant;
}

void StoragePane::finish_operation(std::size_t variant, bool for_operation, PaneOutcome outcome) {
  // The outcome is dropped unless the job was tied to the operation and that same operation is
  // still in hand; a plain page press reports nothing.
  if (for_operation && in_hand_is(variant)) operations_.finish(std::move(outcome));
}

bool StoragePane::operation_pending(const orvo_doc::Document& document) const {
  const auto* in_hand = operations_.in_hand();
  if (!in_hand) return false;
  const auto* operation = std::get_if<Operation>(&in_hand->operation());
  if (!operation) return false;
  const std::size_t variant = operation->index();
  // A set key means the press has not been handled yet; otherwise the operation is pending only
  // while its own job runs for it.
  if (lib::read_bool(document, object_, kActionKeys[variant]) == true) return true;  // waiting to act
  if (variant == kCleanupVariant) return cleanup_for_operation_ && local_rx_.has_value();
  if (variant == kFreeVariant) return eviction_for_operation_ && eviction_rx_.has_value();
  if (variant == kDisksVariant) return disks_.for_operation && disks_.launch->running();
  if (variant == kBackupsVariant) return backups_.for_operation && backups_.launch->running();
  return false;
}

std::unique_ptr<orvo_ui::Widget> storage_pane(const panes::PaneInputs& inputs) {
  // The pane is loaded first and then given the shell's operation and status cells.
  return std::make_unique<StoragePane>(StoragePane::load()
                                           .with_pane_operation(inputs.pane_operation)
                                           .with_operation_status(inputs.operation_status));
}

}  // namespace settings::panes::storage
