// The Storage page, built afresh from the pane's state at every layout: use by category, synced
// storage, the largest items, the cache clean-up preview and the storage tools.
#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "orvo_runtime/text.h"
#include "orvo_ui/format.h"
#include "orvo_ui/widgets/button.h"
#include "panes/storage/storage_pane.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::storage {
namespace {

using namespace widget_support;
namespace policy = desktop_policy::storage;
using policy::StorageCategory;
using orvo_ui::format::bytes_si;

// At most this many reclaimable synced files are listed in the synced card.
constexpr std::size_t kRowLimit = 8;
constexpr std::string_view kNotAvailable = "Not available";
// Shown wherever a figure waits on the first local measurement.
constexpr std::string_view kMeasuring = "Measuring…";

// Boxes a configured button so it can sit in a row or a card accessory like any other widget.
WidgetBox button(orvo_ui::Button made) { return std::make_unique<orvo_ui::Button>(std::move(made)); }

// What a clean-up row is called: the entry's name when it is readable text.
std::string entry_label(const policy::CacheEntry& entry) {
  const std::string name = entry.path.filename().native();
  // A path ending in a separator has an empty filename, and bytes that are not UTF-8 cannot be
  // shown as text; both get the generic label.
  if (name.empty() || !orvo_runtime::text::is_valid_utf8(name)) return "Cache item";
  return name;
}

// Totals over every usage entry of one synced snapshot; all zero when the snapshot has no entries.
struct SyncedSums {
  std::uint64_t total = 0;
  std::uint64_t local = 0;
  std::uint64_t remote_only = 0;
  std::uint64_t safe_to_free = 0;
};

SyncedSums sums_of(const runtime_fs::storage::SyncedStorageSnapshot& synced) {
  SyncedSums sums;
  for (const auto& usage : synced.usage) {
    sums.total += usage.total;
    sums.local += usage.local;
    sums.remote_only += usage.remote_only;
    sums.safe_to_free += usage.safe_to_free;
  }
  return sums;
}

}  // namespace

std::unique_ptr<orvo_ui::Widget> StoragePane::build_view() {
  std::vector<WidgetBox> cards;
  // The missing-service card is pushed first, so it heads the page.
  if (sync_service_.missing()) cards.push_back(service_missing_card(sync_service_));
  // Computed once and only when a synced snapshot exists; the synced card below dereferences it
  // only in its branch where `synced_` is set.
  const std::optional<SyncedSums> sums =
      synced_ ? std::optional<SyncedSums>(sums_of(*synced_)) : std::optional<SyncedSums>();

  // Use by category.
  {
    std::vector<WidgetBox> rows;
    // An empty map while there is no snapshot; the loop below does not read it in that case.
    const auto totals = snapshot_ ? snapshot_->totals() : std::map<StorageCategory, std::uint64_t>{};
    for (const auto category : {StorageCategory::InstalledApps, StorageCategory::AppData, StorageCategory::Cache}) {
      std::string value;
      if (!snapshot_) {
        value = kMeasuring;
      } else if (snapshot_->is_unmeasured(category)) {
        value = kNotAvailable;
      } else {
        // A measured category absent from the totals counts as 0 bytes: no cache found shows zero,
        // not Not available.
        const auto found = totals.find(category);
        value = bytes_si(found == totals.end() ? 0 : found->second);
      }
      rows.push_back(value_row(policy::category_label(category), value));
    }
    // The synced-files figure comes from the synced snapshot, not from the local measurement, so
    // it stays Not available until that snapshot is in.
    rows.push_back(value_row(policy::category_label(StorageCategory::SyncedFiles),
                             sums ? bytes_si(sums->total) : std::string(kNotAvailable)));
    cards.push_back(titled_card("Storage use", section_stack(std::move(rows))));
  }

  // Synced storage.
  if (!synced_) {
    std::vector<WidgetBox> rows;
    // The status message carries whatever the page is waiting on or what went wrong; the fixed
    // sentence stands in only when there is none.
    rows.push_back(caption_text(status_message_.value_or("Sync storage accounting is not available.")));
    cards.push_back(titled_card("Synced storage", section_stack(std::move(rows))));
  } else {
    std::vector<WidgetBox> rows;
    rows.push_back(value_row("On this device", bytes_si(sums->local)));
    rows.push_back(value_row("On other devices only", bytes_si(sums->remote_only)));
    rows.push_back(value_row("Safe to free", bytes_si(sums->safe_to_free)));
    if (status_message_) rows.push_back(caption_text(*status_message_));
    std::size_t shown = 0;
    for (const auto& file : synced_->files) {
      // A file with nothing to reclaim is skipped and does not count toward the limit.
      if (file.reclaimable_bytes == 0) continue;
      // `shown` is tested before its increment: rows go in at 0 through 7, and the ninth
      // reclaimable file finds 8 and stops the loop, so eight rows at most.
      if (shown++ == kRowLimit) break;
      rows.push_back(value_row(file.display_path, bytes_si(file.reclaimable_bytes)));
    }
    // The Free button is built only when something is safe to free and no reclamation runs; while
    // one runs the caption takes its place, so no second press can be made.
    if (sums->safe_to_free == 0 || eviction_running()) {
      // Order of precedence: a running reclamation, then online with nothing safe, then offline.
      std::string_view caption =
          eviction_running() ? "Verifying remote copies and freeing local space…"
          : synced_->online  ? "Nothing is safely reclaimable. Dirty, pinned, shared, and unverified content stays local."
                             : "You are offline. Local synced content stays available and cannot be reclaimed.";
      rows.push_back(caption_text(caption));
      cards.push_back(titled_card("Synced storage", section_stack(std::move(rows))));
    } else {
      // The label shows the same safe-to-free total as the row above; a press sets the free key
      // that the pass reads.
      auto free = button(controls_.press_button("storage.sync.free",
                                                fmt::format("Free {}", bytes_si(sums->safe_to_free)), kFreeKey));
      cards.push_back(titled_card_with_accessory("Synced storage", std::move(free), section_stack(std::move(rows))));
    }
  }

  // Largest items.
  {
    std::vector<WidgetBox> rows;
    if (!snapshot_) {
      rows.push_back(caption_text(kMeasuring));
    } else if (largest_.empty()) {
      rows.push_back(caption_text("No Orvo application storage was found on this device."));
    } else {
      for (const auto& shown : largest_) {
        // A removed item keeps its row and place, with the removed word standing in for its size.
        const std::string size = shown.removed ? std::string(kEntryRemoved) : bytes_si(shown.item.size);
        rows.push_back(value_row(shown.item.name,
                                 fmt::format("{} · {}", size, policy::category_label(shown.item.category))));
      }
    }
    cards.push_back(titled_card("Largest items", section_stack(std::move(rows))));
  }

  // Cache clean-up.
  if (!listed_.empty()) {
    std::vector<WidgetBox> rows;
    rows.push_back(caption_text(
        "Only the cache items listed below will be removed. App data, synced files, and installed packages are never "
        "part of this action."));
    // Every entry the clean-up removes is listed: it removes nothing the page did not name. One it
    // removed keeps its row, saying so.
    std::uint64_t left = 0;
    // `left` totals only the rows not removed: listed entries of 10, 20 and 30 MB with the 20 MB
    // one removed give 40 MB on the button.
    bool any_left = false;
    for (const auto& shown : listed_) {
      rows.push_back(value_row(entry_label(shown.entry),
                               shown.removed ? std::string(kEntryRemoved) : bytes_si(shown.entry.size)));
      if (!shown.removed) {
        left += shown.entry.size;
        any_left = true;
      }
    }
    // It rests while the caches are measured or cleaned, and once nothing listed is left.
    std::string label = cleaning()    ? std::string("Removing…")
                        : any_left    ? fmt::format("Remove {}", bytes_si(left))
                                      : std::string(kAllRemoved);
    // `cleaning()` holds only while `measuring()` does, so the one `!measuring()` test covers both
    // a measurement and a clean-up.
    auto remove = button(controls_.press_button("storage.clean", std::move(label), kCleanupKey)
                             .enabled(any_left && !measuring()));
    cards.push_back(titled_card_with_accessory("Cache cleanup preview", std::move(remove), section_stack(std::move(rows))));
  } else {
    std::vector<WidgetBox> rows;
    // The measuring caption shows only before any preview has arrived; a later measurement after
    // an empty preview keeps the no-cache sentence.
    rows.push_back(caption_text(!preview_ && measuring() ? kMeasuring : "There is no application cache to clean."));
    cards.push_back(titled_card("Cache cleanup", section_stack(std::move(rows))));
  }

  // Storage tools.
  {
    std::vector<WidgetBox> rows;
    // Each tool's sentence stands on its button's line: the next tool's button stays where it was.
    const auto tool_row = [this](std::string_view label, std::string_view help, std::string_view id,
                                 std::string_view button_label, std::string_view key) {
      return [this, label, help, id, button_label, key](std::string_view answer) -> WidgetBox {
        return answered_described_setting_row(
            label, help,
            button(controls_.press_button(std::string(id), std::string(button_label), std::string(key))), answer);
      };
    };
    // Each tool's row reads its own shared launch, so one tool's answer never shows under the
    // other's button.
    rows.push_back(tool_launch_view(disks_.launch,
                                    tool_row("Disks", "Partitions, formatting, drive health, and removable media",
                                             "storage.disks", "Open Disks", kDisksKey)));
    rows.push_back(tool_launch_view(backups_.launch,
                                    tool_row("Backups", "Backup history, schedules, retention, and restore",
                                             "storage.backups", "Open Backups", kBackupsKey)));
    rows.push_back(caption_text(
        "These open the exact specialist workspace through the shell. Settings does not duplicate destructive disk or "
        "restore workflows."));
    cards.push_back(titled_card("Storage tools", section_stack(std::move(rows))));
  }
  // Cards stack in the order they were pushed above.
  return page_stack(std::move(cards));
}

}  // namespace settings::panes::storage
