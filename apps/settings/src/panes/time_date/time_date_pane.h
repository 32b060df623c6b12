#pragma once
// The Time & date pane: the clock and date, automatic time, the 24-hour clock and the time zone,
// from a list or from the time-zone map. Its controls invoke the section's "automatic-time",
// "24-hour" and "timezone" actions; the shell hands the operation back to the pane, which carries
// it out. The facts are read once, when the pane is made, on the worker "settings-time-facts": the
// time service (it may be slow to answer), the saved clock format and the time-zone files (the tz
// database, shared by every page made, and the system's zone); the page is shown as soon as they
// arrive.
//
// A change of automatic time or of the zone goes to the time service on the worker
// "settings-time-change": the service may wait for the user to authorise it in a password prompt,
// and the window keeps drawing meanwhile. The page shows the change as pending until the answer
// comes, then shows the new state, or the old one with the sentence saying why the service refused.
// An operation taken while the facts are still being read waits in hand until they arrive. The
// clock format is a file write and is made at once.
//
// When the time service does not answer, the page opens with the caption that says so, automatic
// time is not shown on, and the controls that need the service rest (the 24-hour clock is this
// program's own setting and stays live); a change asked for meanwhile is still tried, and a
// confirmed one makes the page live again. Failures reach the page and the caller in plain words,
// worded here on the interface thread.
//
// Interface thread only. The workers own what they use (the call, the operation, a sender) and
// touch nothing of the pane, so a pane dropped while one runs leaves it nothing to reach.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/system_operations.h"
#include "device_local/local_operations.h"
#include "orvo_runtime/channel.h"
#include "os_actions/time.h"
#include "panes/change_in_flight.h"
#include "panes/gathered_page.h"
#include "panes/page_carry.h"
#include "panes/pane_glue.h"
#include "panes/pane_inputs.h"
#include "panes/service_presence.h"
#include "panes/service_watch.h"
#include "panes/taken_operation.h"
#include "panes/time_date/zone_data.h"

namespace settings::panes::time_date {

inline constexpr std::string_view kMissingBinding =
    "internal error: entered unreachable code: Time & Date action must be published";

// What the pane shows, read from the time service, the saved locale and tzdata.
struct TimeDateFacts {
  os_actions::time::TimeSyncStatus status;
  // An unreported state counts as on, unless the service did not answer at all: then the page does
  // not claim automatic time is on.
  bool automatic = true;
  bool h24 = true;
  std::string current_zone{kFallbackZone};
  std::vector<std::string> zones;
  std::vector<TimeZoneEntry> map_entries;
};

// What the pane reads from files: the saved clock format, the service's zone list (from tzdata),
// the zone the system's files name and the text of the zone table.
struct LocalTimeFacts {
  bool h24 = true;
  std::vector<std::string> service_zones;
  std::optional<std::string> file_zone;
  std::optional<std::string> zone_table;
};
// All of them, read here and now.
LocalTimeFacts read_local_time_facts();

// The time service's status; an unreported automatic-time state is asked for once more (`get_ntp`).
os_actions::time::TimeSyncStatus read_time_service_status();

// The pane's facts from the two.
TimeDateFacts assemble_facts(os_actions::time::TimeSyncStatus status, const LocalTimeFacts& local);
// Both read here and now.
TimeDateFacts read_time_date_facts();

// The texts of the "Automatic time source" card.
std::string synchronization_text(const TimeDateFacts& facts);
std::string source_text(const TimeDateFacts& facts);

inline constexpr std::string_view kFactsThread = "settings-time-facts";
inline constexpr std::string_view kChangeThread = "settings-time-change";
inline constexpr std::string_view kReadingFacts = "Reading the time settings…";
inline constexpr std::string_view kNoReader = "Could not read the time settings: no worker thread could be started.";

// How the pane reaches the time service: the status read on the facts worker, a change carried
// out (the running system's are `read_time_service_status` and `device_local::run_time_date_operation`),
// and how its workers are started. Each is copied into the worker that calls it.
struct TimeServiceAccess {
  std::function<os_actions::time::TimeSyncStatus()> read_status = read_time_service_status;
  // The files' facts, read on the facts worker with the status; when unset, the pane keeps those it
  // was made with.
  std::function<LocalTimeFacts()> read_files = nullptr;
  std::function<device_local::LocalOutcome(const actions::TimeDateOperation&)> change =
      device_local::run_time_date_operation;
  StartWorker start_worker = default_start_worker();
  // The watch of the time service's bus name while the page is open; none follows nothing.
  std::function<ServiceWatch()> watch_service = nullptr;
};

// The sentence a page shows for an operation's outcome message ("time zone could not be changed:
// …" becomes "Time zone could not be changed: ….").
std::string page_sentence(std::string_view message);

inline constexpr std::string_view kTimeServiceName = "The time service";
inline constexpr std::string_view kTimeServiceConsequence = "automatic time and the time zone cannot be changed here";

class TimeDatePane final : public PaneGlue, public TakesOverPage {
 public:
  // A pane showing the given facts.
  explicit TimeDatePane(TimeDateFacts facts, TimeServiceAccess access = {});
  // A pane that shows its facts once the status has been read on the facts worker. When no thread
  // can be started the service counts as not answering, and the page says the settings could not
  // be read.
  static std::unique_ptr<TimeDatePane> reading(LocalTimeFacts local, TimeServiceAccess access = {});
  TimeDatePane(TimeDatePane&&) = default;

  // The shell's cells replace the pane's own.
  void attach(panes::PaneOperationCell operations, panes::OperationStatusCell status);

  std::string_view type_name() const override { return "settings::panes::time_date::TimeDatePane"; }
  std::optional<orvo_ui::PaneDescriptor> pane_descriptor() override;
  // None while the facts are still being read.
  const std::optional<TimeDateFacts>& facts() const { return facts_; }
  // The change the time service is carrying out, if any.
  const actions::TimeDateOperation* pending_change() const { return change_.waiting_for(); }
  // The sentence under the clock's controls: why the last change was refused, or why the facts
  // could not be read.
  const std::optional<std::string>& notice() const { return notice_; }
  const ServicePresence& presence() const { return presence_; }
  // A page built anew after a change the shell made (the 24-hour clock) shows what the page it
  // replaces showed, the switch as the person left it, until its own reading arrives: its controls
  // are there from its first frame, so the focus stays on the control the person used.
  void take_over_from(const TakesOverPage& replaced) override;

 protected:
  std::unique_ptr<orvo_ui::Widget> build_view() override;
  void sync_pane(orvo_doc::Document*, orvo_ui::SyncContext&) override;

 private:
  explicit TimeDatePane(std::optional<TimeDateFacts> facts, TimeServiceAccess access);

  // Starts reading the time service's status on the facts worker.
  void start_reading();
  // What the watch saw: a service that came is read; one that went leaves nothing claimed of it.
  void follow_service();
  void take_facts();
  void take_answer();
  void start_change();
  // Ends the operation in hand with the outcome, and shows it.
  void finish(const actions::TimeDateOperation& operation, device_local::LocalOutcome outcome);
  // A failed outcome's message in plain words: the caption's sentence when its failure says the
  // service is missing.
  std::string worded(const device_local::LocalOutcome& outcome);

  std::optional<TimeDateFacts> facts_;
  LocalTimeFacts local_;
  TimeServiceAccess access_;
  struct FactsRead {
    os_actions::time::TimeSyncStatus status;
    std::optional<LocalTimeFacts> files;
  };
  std::optional<orvo_runtime::Receiver<FactsRead>> arriving_;
  PaneOperations<panes::PaneOperation> operations_;
  ChangeInFlight<actions::TimeDateOperation, device_local::LocalOutcome> change_;
  std::optional<std::string> notice_;
  // The change `notice_` tells of, said on its control's line; none: a sentence of the page's own.
  std::optional<actions::TimeDateOperation> notice_operation_;
  ServicePresence presence_{std::string(kTimeServiceName), std::string(kTimeServiceConsequence)};
  ServiceWatch watch_;
  bool read_again_ = false;
};

// The pane table's line for the Time & date section.
std::unique_ptr<orvo_ui::Widget> boxed_pane(const panes::PaneInputs& inputs);

}  // namespace settings::panes::time_date
