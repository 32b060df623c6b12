#pragma once
// The rows of the Printers page, one per configured queue, print job, nearby printer and scanner,
// and the texts they show. Each button's id is its document key.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvo_ui/widget.h"
#include "panes/document_controls.h"
#include "panes/printers/printing_backend.h"

namespace settings::panes::printers {

using RowBox = std::unique_ptr<orvo_ui::Widget>;

inline constexpr std::string_view kNoQueuesCaption =
    "No configured printers. Use Find printers to discover secure driverless IPP devices on this network.";
inline constexpr std::string_view kSearchingCaption = "Looking for AirPrint/Mopria-compatible IPP printers…";
inline constexpr std::string_view kNoDriverlessCaption =
    "Only driverless IPP printers are offered automatically; legacy drivers are never downloaded silently.";
inline constexpr std::string_view kNoJobsCaption = "No active print jobs.";
inline constexpr std::string_view kNoScannersCaption =
    "No SANE-compatible scanners found. Network eSCL/WSD scanners appear here through sane-airscan.";

// What a row that rests says on its second line, in place of its state.
inline constexpr std::string_view kGoneRow = "No longer available";
inline constexpr std::string_view kRemovingRow = "Removing…";
inline constexpr std::string_view kRemovedRow = "Removed.";
inline constexpr std::string_view kCancelingRow = "Canceling…";
inline constexpr std::string_view kCanceledRow = "Canceled.";

// A row that rests keeps its place until the person's Refresh: one the person removed (a queue, a
// cancelled job), or one the service no longer lists. Its buttons are those it showed when it came
// to rest, every one disabled, so that nothing moves under the pointer or the keyboard focus and
// no press meant for it reaches another row.
struct RestedRow {
  std::string said;
  // No longer listed by the service: a request for it reaches nothing.
  bool gone = false;
  // A job: the state its buttons were shown for when it came to rest.
  std::optional<printing::JobState> job_state;
  // A queue: it showed its removal step ("Remove printer", "Cancel").
  bool removal_step = false;
};
using RestedRows = std::map<std::string, RestedRow, std::less<>>;

std::string_view queue_state_label(printing::QueueState state);
std::string_view job_state_label(printing::JobState state);
// The second line of a queue row, and its supplies line.
std::string queue_detail_line(const printing::PrinterQueue& queue);
std::string queue_supplies_line(const printing::PrinterQueue& queue);
// The second and third lines of a job row.
std::string job_detail_line(const printing::PrintJob& job);
std::string job_progress_line(const printing::PrintJob& job);

// The answer to a press of one row's button, said on that row's first line.
struct RowAnswer {
  std::string_view name;
  std::string_view sentence;
};

// Rows in `rests` are built rested; the focus on one of their controls passes to `focus_heir` (the
// page's Refresh) when the row leaves. The row `answer` names (a queue's name, a job's id) says it
// beside its buttons.
std::vector<RowBox> printer_queue_rows(const std::vector<printing::PrinterQueue>& queues,
                                       const std::optional<std::string>& pending_removal, const RestedRows& rests,
                                       DocumentControls& controls, std::string_view focus_heir = {},
                                       RowAnswer answer = {});
std::vector<RowBox> print_job_rows(const std::vector<printing::PrintJob>& jobs, const RestedRows& rests,
                                   DocumentControls& controls, std::string_view focus_heir = {},
                                   RowAnswer answer = {});
std::vector<RowBox> driverless_printer_rows(const std::vector<printing::DriverlessPrinter>& printers,
                                            DocumentControls& controls);
// The names, ids and identifiers the rows' keys are told apart among.
std::vector<std::string> queue_names(const std::vector<printing::PrinterQueue>& queues);
std::vector<std::string> job_ids(const std::vector<printing::PrintJob>& jobs);
std::vector<std::string> printer_identifiers(const std::vector<printing::DriverlessPrinter>& printers);

std::vector<RowBox> scanner_rows(const std::vector<printing::Scanner>& scanners);

}  // namespace settings::panes::printers
