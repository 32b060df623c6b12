/*
 * Builds the widgets of the printers page from backend listings: configured queues, print jobs,
 * driverless printers and scanners. Each row is a column with a header row on top (title, answer
 * slot, then any badge and buttons) and secondary text lines below it. Button keys come from
 * printer_queue_key or print_job_key, given the full list of names, ids or identifiers. The pane
 * must build its keys from the same lists for presses to match. Rows found in RestedRows are built
 * with every button disabled, and the rest's `said` text replaces the row's live state line.
 */
#include "panes/printers/printer_rows.h"

#include <fmt/format.h>

#include "orvo_ui/format.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/spacer.h"
#include "orvo_ui/widgets/text.h"
#include "panes/printers/printer_keys.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::printers {
namespace {

using printing::JobState;
using printing::QueueState;

constexpr float kTitleSize = 13;
constexpr float kLineSize = 11;
constexpr float kButtonGap = 8;

std::unique_ptr<orvo_ui::Text> title_text(std::string_view text) {
  return std::make_unique<orvo_ui::Text>(orvo_ui::Text(std::string(text)).with_size(kTitleSize));
}

std::unique_ptr<orvo_ui::Text> line_text(std::string_view text) {
  return std::make_unique<orvo_ui::Text>(
      orvo_ui::Text(std::string(text)).with_size(kLineSize).with_tone(orvo_ui::TextTone::Secondary).with_wrap(true));
}

// The title, then the answer to the row's last press (empty: none) in the line's free room.
std::unique_ptr<orvo_ui::Row> header_row(std::string_view title, std::string_view answer = {}) {
  auto row = std::make_unique<orvo_ui::Row>(orvo_ui::Row().with_gap(kButtonGap));
  row->push(title_text(title));
  row->push(widget_support::answer_slot(answer));
  return row;
}

// The sentence shows only on the row the answer names; every other row gets an empty view, and
// header_row leaves its slot blank.
std::string_view answer_of(const RowAnswer& answer, std::string_view name) {
  return answer.name == name ? answer.sentence : std::string_view();
}

// The key is passed as both the button's id and its document key. In this file only driverless
// rows use this helper, so their buttons are never disabled.
void push_button(orvo_ui::Row& row, DocumentControls& controls, std::string label, const std::string& key) {
  row.push(controls.press_button(key, std::move(label), key));
}

// A row's button; a rested row's is disabled and hands its focus on to `heir` when the row leaves.
orvo_ui::Button row_button(DocumentControls& controls, std::string label, const std::string& key, bool rested,
                           std::string_view heir) {
  orvo_ui::Button button = controls.press_button(key, std::move(label), key);
  // A live row's button is returned as built, with no focus handoff.
  if (!rested) return button;
  button = std::move(button).enabled(false);
  // An empty heir leaves the handoff unset, so a caller can set its own afterwards, as the removal
  // step does.
  if (!heir.empty()) button = std::move(button).hands_focus_to(heir);
  return button;
}

// The transparent comparator in RestedRows lets the lookup take a string_view without building a
// std::string.
const RestedRow* rest_of(const RestedRows& rests, std::string_view name) {
  const auto found = rests.find(name);
  return found == rests.end() ? nullptr : &found->second;
}

// Stacks the lines with kTextBlockGap; the unique_ptr<Column> converts to the RowBox widget
// pointer.
RowBox row_of(std::vector<RowBox> lines) {
  auto column = std::make_unique<orvo_ui::Column>(orvo_ui::Column().with_gap(widget_support::kTextBlockGap));
  for (auto& line : lines) column->push(std::move(line));
  return column;
}

std::string supply_text(const printing::PrinterSupply& supply) {
  // For example, name "Black" with level 40 gives "Black 40%". A reported level of 0 still prints
  // "0%", because the optional is tested, not its value.
  if (supply.level_percent) return fmt::format("{} {}%", supply.name, *supply.level_percent);
  return supply.name + " — level not reported";
}

std::string progress_text(const printing::PrintJob& job) {
  // Without a completed count, nothing about pages is known, even if a total is set.
  if (!job.impressions_completed) return "Page progress not reported";
  // A total of 0 falls through to the plain count, so no share of a zero total is ever formatted.
  if (job.impressions_total && *job.impressions_total != 0) {
    // For example, 3 of 10 gives "3 of 10 impressions · " followed by progress_percent(), or 0
    // when that has no value.
    return fmt::format("{} of {} impressions · {}%", *job.impressions_completed, *job.impressions_total,
                       job.progress_percent().value_or(0));
  }
  return fmt::format("{} impressions completed", *job.impressions_completed);
}

}  // namespace

std::string_view queue_state_label(QueueState state) {
  switch (state) {
    case QueueState::Ready: return "Ready";
    case QueueState::Printing: return "Printing";
    case QueueState::Paused: return "Paused";
    case QueueState::Offline: return "Offline";
  }
  // Reached only for a value outside the listed enumerators.
  return "Ready";
}

std::string_view job_state_label(JobState state) {
  switch (state) {
    case JobState::Waiting: return "Waiting";
    case JobState::Held: return "Held";
    case JobState::Printing: return "Printing";
    case JobState::Stopped: return "Stopped";
    case JobState::Canceled: return "Canceled";
    case JobState::Failed: return "Failed";
    case JobState::Completed: return "Completed";
    case JobState::Unknown: return "Unknown state";
    case JobState::NotReported: return "State not reported";
  }
  // Reached only for a value outside the listed enumerators.
  return "Unknown state";
}

// A queue's own detail wins over its live reasons, and only the first reason is shown. For
// example, a non-default queue with no detail and reasons {"media-empty"} gives "Configured ·
// media-empty".
std::string queue_detail_line(const printing::PrinterQueue& queue) {
  if (queue.detail || !queue.live.reasons.empty()) {
    return fmt::format("{} · {}", queue.is_default ? "Default" : "Configured",
                       queue.detail ? *queue.detail : queue.live.reasons.front());
  }
  // Checked only when there is no detail or reason, and it overrides the default wording.
  if (!queue.accepting_jobs) return "Not accepting new jobs";
  return queue.is_default ? "Default · accepting jobs" : "Accepting jobs";
}

std::string queue_supplies_line(const printing::PrinterQueue& queue) {
  const auto& supplies = queue.live.supplies;
  // A missing list means two different things: the live details were read but had no supplies, or
  // the details could not be read at all. An empty list, by contrast, is a report of nothing
  // installed.
  if (!supplies) return queue.live.details_read ? "Supply levels not reported by this printer" : "Live IPP details unavailable";
  if (supplies->empty()) return "Supplies: none installed";
  std::vector<std::string> texts;
  for (const auto& supply : *supplies) texts.push_back(supply_text(supply));
  return fmt::format("Supplies: {}", fmt::join(texts, " · "));
}

std::string job_detail_line(const printing::PrintJob& job) {
  return fmt::format("{} · {} · {}", job.title, orvo_ui::format::bytes_si(job.size_bytes), job.owner);
}

std::string job_progress_line(const printing::PrintJob& job) {
  std::string line = fmt::format("{} · {}", job_state_label(job.state), progress_text(job));
  // Only the first reason is appended; any others are not shown.
  if (!job.reasons.empty()) line += " · " + job.reasons.front();
  return line;
}

std::vector<RowBox> printer_queue_rows(const std::vector<printing::PrinterQueue>& queues,
                                       const std::optional<std::string>& pending_removal, const RestedRows& rests,
                                       DocumentControls& controls, std::string_view focus_heir, RowAnswer answer) {
  std::vector<RowBox> rows;
  // Computed once and passed to every key, so each key is told apart among all the queues in this
  // listing.
  const std::vector<std::string> names = queue_names(queues);
  for (const auto& queue : queues) {
    const RestedRow* rest = rest_of(rests, queue.name);
    const bool rested = rest != nullptr;
    const auto push = [&](orvo_ui::Row& row, std::string label, const std::string& key) {
      row.push(row_button(controls, std::move(label), key, rested, focus_heir));
    };
    auto header = header_row(queue.name, answer_of(answer, queue.name));
    const bool paused_or_offline = queue.state == QueueState::Paused || queue.state == QueueState::Offline;
    header->push(widget_support::tone_badge(queue_state_label(queue.state), paused_or_offline ? 2 : 0));
    // The default queue shows no "Make default".
    if (!queue.is_default) push(*header, "Make default", printer_queue_key("default", queue.name, names));
    // Pause and Resume share the "enabled" key. The label follows the queue's state, and the pane
    // reads the same state to choose the direction.
    push(*header, queue.state == QueueState::Paused ? "Resume" : "Pause", printer_queue_key("enabled", queue.name, names));
    const std::string remove = printer_queue_key("remove", queue.name, names);
    // The removal step shows when the pane has marked this queue, or when its rest recorded that
    // the step was showing. That way a queue that is being removed keeps both of its buttons.
    if (pending_removal == queue.name || (rest && rest->removal_step)) {
      // The removing step in the danger style, with a Cancel that Escape also presses. When the
      // question ends, the focus on either goes back to the row's own "Remove…".
      const std::string confirm = printer_queue_key("confirm_remove", queue.name, names);
      const std::string keep = printer_queue_key("keep", queue.name, names);
      // A live row returns focus to its own "Remove…", whose id is the `remove` key; a rested row
      // sends focus to the page-level heir.
      const std::string_view heir = rested ? focus_heir : std::string_view(remove);
      // Passing an empty heir stops row_button from setting a handoff, so the explicit one set
      // below applies in both cases.
      header->push(row_button(controls, "Remove printer", confirm, rested, {})
                       .with_style(orvo_ui::ButtonStyle::Danger)
                       .hands_focus_to(heir));
      header->push(row_button(controls, "Cancel", keep, rested, {}).cancels_on_escape().hands_focus_to(heir));
    } else {
      push(*header, "Remove…", remove);
    }
    std::vector<RowBox> lines;
    lines.push_back(std::move(header));
    // A rest's text replaces only the detail line; the supplies line stays live.
    lines.push_back(line_text(rest ? rest->said : queue_detail_line(queue)));
    lines.push_back(line_text(queue_supplies_line(queue)));
    rows.push_back(row_of(std::move(lines)));
  }
  return rows;
}

std::vector<RowBox> print_job_rows(const std::vector<printing::PrintJob>& jobs, const RestedRows& rests,
                                   DocumentControls& controls, std::string_view focus_heir, RowAnswer answer) {
  std::vector<RowBox> rows;
  const std::vector<std::string> ids = job_ids(jobs);
  for (const auto& job : jobs) {
    const RestedRow* rest = rest_of(rests, job.id);
    const bool rested = rest != nullptr;
    const auto push = [&](orvo_ui::Row& row, std::string label, const std::string& key) {
      row.push(row_button(controls, std::move(label), key, rested, focus_heir));
    };
    // The title reads "<job id> → <printer>".
    auto header = header_row(fmt::format("{} → {}", job.id, job.printer), answer_of(answer, job.id));
    const std::string cancel = print_job_key("cancel", job.id, ids);
    const std::string retry = print_job_key("retry", job.id, ids);
    // A row at rest keeps the buttons it had, so a press meant for Cancel never lands on a Retry
    // that took its place.
    switch (rest && rest->job_state ? *rest->job_state : job.state) {
      case JobState::Waiting:
      case JobState::Held:
      case JobState::Printing:
      // A job whose state is not reported can still be cancelled.
      case JobState::NotReported: push(*header, "Cancel", cancel); break;
      case JobState::Stopped:
        push(*header, "Retry", retry);
        push(*header, "Cancel", cancel);
        break;
      case JobState::Canceled:
      case JobState::Failed: push(*header, "Retry", retry); break;
      case JobState::Completed:
      // Completed and Unknown jobs get no buttons, only their text lines.
      case JobState::Unknown: break;
    }
    std::vector<RowBox> lines;
    lines.push_back(std::move(header));
    lines.push_back(line_text(job_detail_line(job)));
    // A rest replaces the progress line; the title/size/owner line stays live.
    lines.push_back(line_text(rest ? rest->said : job_progress_line(job)));
    rows.push_back(row_of(std::move(lines)));
  }
  return rows;
}

std::vector<RowBox> driverless_printer_rows(const std::vector<printing::DriverlessPrinter>& printers,
                                            DocumentControls& controls) {
  std::vector<RowBox> rows;
  const std::vector<std::string> identifiers = printer_identifiers(printers);
  for (const auto& printer : printers) {
    // Driverless rows never rest and get no answer slot text.
    auto header = header_row(printer.name);
    push_button(*header, controls, "Add", printer_queue_key("add", printer.identifier, identifiers));
    std::vector<RowBox> lines;
    lines.push_back(std::move(header));
    // When the printer gives no detail, the fallback text is "Driverless IPP".
    lines.push_back(line_text(printer.detail.value_or("Driverless IPP")));
    rows.push_back(row_of(std::move(lines)));
  }
  return rows;
}

std::vector<std::string> queue_names(const std::vector<printing::PrinterQueue>& queues) {
  std::vector<std::string> names;
  // Names are kept in input order, with duplicates kept.
  for (const auto& queue : queues) names.push_back(queue.name);
  return names;
}

std::vector<std::string> job_ids(const std::vector<printing::PrintJob>& jobs) {
  std::vector<std::string> ids;
  for (const auto& job : jobs) ids.push_back(job.id);
  return ids;
}

std::vector<std::string> printer_identifiers(const std::vector<printing::DriverlessPrinter>& printers) {
  std::vector<std::string> identifiers;
  for (const auto& printer : printers) identifiers.push_back(printer.identifier);
  return identifiers;
}

// Scanner rows have no buttons: just the description as the title and the device below it.
std::vector<RowBox> scanner_rows(const std::vector<printing::Scanner>& scanners) {
  std::vector<RowBox> rows;
  for (const auto& scanner : scanners) {
    std::vector<RowBox> lines;
    lines.push_back(title_text(scanner.description));
    lines.push_back(line_text(scanner.device));
    rows.push_back(row_of(std::move(lines)));
  }
  return rows;
}

}  // namespace settings::panes::printers
