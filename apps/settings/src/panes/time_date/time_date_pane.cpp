/*
 * Builds the Time & date page and carries out its changes, reading facts and making service calls
 * on worker threads while the interface thread only polls for results. `reading` starts a facts
 * worker. Each `sync_pane` then follows the service watch, takes arrived facts, takes a change's
 * answer, takes the next time-date operation and starts it. `facts_`, `notice_`,
 * `notice_operation_`, `presence_` and the change in flight are the state `build_view` reads. A
 * pending change is drawn by applying it to a copy of the facts, so `facts_` changes only once the
 * service confirms.
 */
#include "panes/time_date/time_date_pane.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "catalogues/section_bindings.h"
#include "orvo_ui/published_cell.h"
#include "orvo_ui/wake.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/control_binding.h"
#include "panes/pane_inputs.h"
#include "panes/platform_failure.h"
#include "panes/time_date/time_zone_map.h"
#include "panes/workers/worker_start.h"
#include "preferences/preferences_file.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::time_date {

namespace ws = settings::widget_support;
using os_actions::time::Reported;

namespace {

// Stands in for the current time or date when reading it fails (see `or_dash`).
constexpr std::string_view kNoValue = "—";
constexpr std::string_view kHourCycleId = "time.h24";

std::string or_dash(const std::expected<std::string, std::string>& value) {
  return value ? *value : std::string(kNoValue);
}

// The control a change is made with.
enum class ClockControl : std::uint8_t { Automatic, Hours, Zone };

// Any operation that is neither automatic time nor the hour cycle is treated as the zone control.
ClockControl control_of(const actions::TimeDateOperation& operation) {
  if (std::holds_alternative<actions::TimeDateOperation::SetAutomaticTime>(operation)) return ClockControl::Automatic;
  if (std::holds_alternative<actions::TimeDateOperation::SetHourCycle>(operation)) return ClockControl::Hours;
  return ClockControl::Zone;
}

// The clock's controls; while a change is pending they show it and take no input, and the caption
// on the changed control's line says what the page waits for, or why the last change was refused
// (one about no control stands in the card's header): no row or card below moves while it shows.
// Those that need the time service rest while it is missing.
std::unique_ptr<orvo_ui::Widget> clock_card(const TimeDateFacts& facts, bool service_live, bool at_rest,
                                            const std::optional<std::string>& caption,
                                            std::optional<ClockControl> captioned) {
  // Automatic time and the zone need the service and a quiet page. The 24-hour switch only needs
  // no change to be pending, so it stays usable while the service is missing.
  auto automatic = bind_or_warn(orvo_ui::Toggle::from_state(orvo_ui::PublishedCell<bool>(facts.automatic))
                                    .with_id("time.auto")
                                    .enabled(service_live),
                                catalogues::time_date_toggle_binding("automatic-time"), kMissingBinding);
  auto h24 = bind_or_warn(
      orvo_ui::Toggle::from_state(orvo_ui::PublishedCell<bool>(facts.h24)).with_id(kHourCycleId).enabled(at_rest),
      catalogues::time_date_toggle_binding("24-hour"), kMissingBinding);
  auto zone = bind_or_warn(orvo_ui::Dropdown::from_state(orvo_ui::PublishedCell<std::string>(facts.current_zone),
                                                         facts.zones)
                               .with_placeholder(facts.current_zone)
                               .with_id("time.timezone")
                               .enabled(service_live),
                           catalogues::time_date_choice_binding("timezone"), kMissingBinding);
  // Comparing the two optionals means a caption with no control (`captioned` empty) matches only
  // the header call `answer(std::nullopt)`. A row that does not match gets an empty answer.
  const auto answer = [&](std::optional<ClockControl> control) {
    return caption && captioned == control ? std::string_view(*caption) : std::string_view();
  };
  std::vector<ws::WidgetBox> rows;
  rows.push_back(ws::answered_setting_row("Set time automatically",
                                          std::make_unique<orvo_ui::Toggle>(std::move(automatic)),
                                          answer(ClockControl::Automatic)));
  rows.push_back(ws::answered_setting_row("24-hour clock", std::make_unique<orvo_ui::Toggle>(std::move(h24)),
                                          answer(ClockControl::Hours)));
  rows.push_back(ws::answered_setting_row_fixed("Time zone", std::make_unique<orvo_ui::Dropdown>(std::move(zone)),
                                                answer(ClockControl::Zone)));
  // Formatted with the shown facts' `h24`, so a pending hour-cycle change is already reflected in
  // the clock text.
  rows.push_back(ws::value_row("Current time", or_dash(os_actions::time::now_clock(facts.h24))));
  rows.push_back(ws::value_row("Current date", or_dash(os_actions::time::now_date())));
  return ws::titled_card_with_answered_accessory("Clock", nullptr, answer(std::nullopt),
                                                 ws::section_stack(std::move(rows)));
}

std::unique_ptr<orvo_ui::Widget> display_card(const TimeDateFacts& facts) {
  std::vector<ws::WidgetBox> rows;
  rows.push_back(ws::value_row("Clock format", facts.h24 ? "24-hour" : "12-hour"));
  rows.push_back(ws::caption_text(
      "Date and number formats are set system-wide in Region & Formats; this pane shows the clock surface."));
  return ws::titled_card("Display", ws::section_stack(std::move(rows)));
}

// The map gets its own copy of the zone binding. When the binding is dropped,
// `TimeZoneMap::commit` returns early, so clicks neither emit nor move the selected dot.
std::unique_ptr<orvo_ui::Widget> map_card(const TimeDateFacts& facts, bool live) {
  auto binding = catalogues::time_date_choice_binding("timezone");
  if (!binding) orvo_log::warn(kMissingBinding, {{"op", "control_binding"}});
  // A map built without its action shows the zones but commits none.
  if (!live) binding.reset();
  std::vector<ws::WidgetBox> rows;
  rows.push_back(std::make_unique<TimeZoneMap>(facts.map_entries, facts.current_zone, std::move(binding)));
  // The caption depends only on whether any zone from the table had coordinates.
  rows.push_back(ws::caption_text(
      facts.map_entries.empty()
          ? std::string("This tzdata installation does not publish map coordinates. The searchable selector remains "
                        "complete; Orvo does not guess your location.")
          : fmt::format("Showing {} installed zones with coordinates published by tzdata. This chooses a zone; it "
                        "does not detect your location. Aliases remain in the selector.",
                        facts.map_entries.size())));
  return ws::titled_card("Time-zone map", ws::section_stack(std::move(rows)));
}

std::unique_ptr<orvo_ui::Widget> source_card(const TimeDateFacts& facts) {
  std::vector<ws::WidgetBox> rows;
  rows.push_back(ws::value_row("Synchronization", synchronization_text(facts)));
  rows.push_back(ws::value_row("Source", source_text(facts)));
  rows.push_back(ws::caption_text("Time zones come from the installed IANA tzdata database. Both pickers submit only "
                                  "identifiers from timedated's accepted list."));
  return ws::titled_card("Automatic time source", ws::section_stack(std::move(rows)));
}

// What a change that the service confirmed makes of the facts.
void apply_change(TimeDateFacts& facts, const actions::TimeDateOperation& operation, const LocalTimeFacts& local) {
  using Op = actions::TimeDateOperation;
  if (const auto* automatic = std::get_if<Op::SetAutomaticTime>(&operation)) {
    facts.automatic = automatic->enabled;
    facts.status.automatic = automatic->enabled ? Reported::On : Reported::Off;
  } else if (const auto* zone = std::get_if<Op::SetTimezone>(&operation)) {
    facts.current_zone = zone->timezone;
    facts.status.zone = zone->timezone;
    if (std::find(facts.zones.begin(), facts.zones.end(), zone->timezone) == facts.zones.end()) {
      facts.zones = zone_list(local.service_zones, zone->timezone);
    }
  } else if (const auto* cycle = std::get_if<Op::SetHourCycle>(&operation)) {
    facts.h24 = cycle->h24;
  }
}

// The failure of a change that got no answer, in the operation's own words.
std::string unanswered(const actions::TimeDateOperation& operation, std::string_view why) {
  using Op = actions::TimeDateOperation;
  if (std::holds_alternative<Op::SetAutomaticTime>(operation)) return fmt::format("automatic time could not be changed: {}", why);
  if (std::holds_alternative<Op::SetTimezone>(operation)) return fmt::format("time zone could not be changed: {}", why);
  return fmt::format("could not persist clock format: {}", why);
}

constexpr std::string_view kNoWorker = "no worker thread could be started";
constexpr std::string_view kNoAnswer = "the request ended without an answer";

}  // namespace

// A failed zone listing gives an empty list rather than an error.
LocalTimeFacts read_local_time_facts() {
  LocalTimeFacts local;
  local.h24 = preferences::load_locale_preferences().time_format == preferences::TimeFormat::H24;
  local.service_zones = os_actions::time::list_timezones().value_or(std::vector<std::string>{});
  local.file_zone = zone_from_system_files();
  local.zone_table = *shared_zone_table_text();
  return local;
}

os_actions::time::TimeSyncStatus read_time_service_status() {
  auto status = os_actions::time::get_time_sync_status();
  // Only an unreported state is asked for again. If `get_ntp` also fails, the state stays
  // Unreported.
  if (status.automatic == Reported::Unreported) {
    if (auto ntp = os_actions::time::get_ntp()) status.automatic = *ntp ? Reported::On : Reported::Off;
  }
  return status;
}

// `automatic` is true for On, and for Unreported when the service answered. For example,
// Unreported with `unanswered` set gives false, and Off always gives false. Map entries are parsed
// only when the zone table text was read.
TimeDateFacts assemble_facts(os_actions::time::TimeSyncStatus status, const LocalTimeFacts& local) {
  TimeDateFacts facts;
  facts.status = std::move(status);
  facts.automatic = facts.status.automatic == Reported::On ||
                    (facts.status.automatic == Reported::Unreported && !facts.status.unanswered);
  facts.h24 = local.h24;
  facts.current_zone = current_zone(facts.status.zone, local.file_zone);
  facts.zones = zone_list(local.service_zones, facts.current_zone);
  if (local.zone_table) facts.map_entries = parse_zone_table(*local.zone_table, facts.zones);
  return facts;
}

TimeDateFacts read_time_date_facts() { return assemble_facts(read_time_service_status(), read_local_time_facts()); }

std::string synchronization_text(const TimeDateFacts& facts) {
  // Off falls through, so its wording depends on whether automatic time is on.
  switch (facts.status.synchronised) {
    case Reported::On: return "Synchronized";
    case Reported::Unreported: return "Not reported by the time service";
    case Reported::Off: break;
  }
  return facts.automatic ? "Waiting for synchronization" : "Automatic time is disabled";
}

std::string source_text(const TimeDateFacts& facts) {
  return facts.status.server.value_or("Not reported by the active NTP provider");
}

// For example, "time zone could not be changed: busy" becomes "Time zone could not be changed:
// busy.". An empty message stays empty. Only the first byte is upper-cased.
std::string page_sentence(std::string_view message) {
  std::string sentence(message);
  if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  if (!sentence.empty() && sentence.back() != '.') sentence += '.';
  return sentence;
}

TimeDatePane::TimeDatePane(TimeDateFacts facts, TimeServiceAccess access)
    : TimeDatePane(std::optional<TimeDateFacts>(std::move(facts)), std::move(access)) {}

// The watch is made only when a factory is given. When facts are given up front, their zone list
// seeds `local_.service_zones`, so `apply_change` can rebuild the list after a zone change.
TimeDatePane::TimeDatePane(std::optional<TimeDateFacts> facts, TimeServiceAccess access)
    : PaneGlue("TimeDatePane", DirtyRule::AlwaysAskView), facts_(std::move(facts)), access_(std::move(access)) {
  use_frame_document();
  if (access_.watch_service) watch_ = access_.watch_service();
  if (facts_) local_.service_zones = facts_->zones;
}

// `local_` is set before `start_reading` because its fallback path assembles facts from `local_`
// when no worker starts.
std::unique_ptr<TimeDatePane> TimeDatePane::reading(LocalTimeFacts local, TimeServiceAccess access) {
  std::unique_ptr<TimeDatePane> pane(new TimeDatePane(std::nullopt, std::move(access)));
  pane->local_ = std::move(local);
  pane->start_reading();
  return pane;
}

void TimeDatePane::start_reading() {
  // The channel holds one message, and the worker sends exactly one. The lambda owns copies of the
  // read functions and the sender. A failed send is ignored, which covers a pane that was dropped.
  // The wake makes the interface thread sync so that `take_facts` sees the message.
  auto [sender, receiver] = orvo_runtime::make_channel<FactsRead>(1);
  auto started = access_.start_worker(
      std::string(kFactsThread),
      [read = access_.read_status, read_files = access_.read_files, sender = std::move(sender)]() mutable {
        FactsRead facts;
        if (read_files) facts.files = read_files();
        facts.status = read();
        (void)sender.send(std::move(facts));
        orvo_ui::WakeHandle{}.wake();
      });
  if (!started) {
    // Never read inline: the service may take seconds to answer, or never.
    orvo_log::warn("could not start the time service reader", {{"error", started.error()}});
    os_actions::time::TimeSyncStatus unread;
    unread.unanswered = std::string(kNoWorker);
    // With no worker, the page still gets facts, built from local files and an unanswered status,
    // so it leaves the "Reading" card.
    facts_ = assemble_facts(std::move(unread), local_);
    notice_ = std::string(kNoReader);
    notice_operation_.reset();
    mark_structure_dirty();
    return;
  }
  // While `arriving_` is set, `take_facts` polls it on every sync.
  arriving_.emplace(std::move(receiver));
}

void TimeDatePane::follow_service() {
  // Appeared starts a read, or queues one after the read under way. Vanished clears the status but
  // keeps the zone list and the current zone, so the controls still show them.
  switch (watch_.follow(presence_)) {
    case ServiceWatch::Change::Appeared:
      // A read under way may have started before the service did: it is read once more after it.
      if (arriving_) {
        read_again_ = true;
      } else {
        start_reading();
      }
      mark_structure_dirty();
      return;
    case ServiceWatch::Change::Vanished:
      // Nothing the service said holds any more: automatic time is not claimed on.
      if (facts_) {
        facts_->status = os_actions::time::TimeSyncStatus{};
        facts_->status.unanswered = Failure(FailureKind::NotRunning, "the time service is not running",
                                            "the time service");
        facts_->automatic = false;
      }
      notice_.reset();
      notice_operation_.reset();
      mark_structure_dirty();
      return;
    case ServiceWatch::Change::None: return;
  }
}

void TimeDatePane::attach(panes::PaneOperationCell operations, panes::OperationStatusCell status) {
  operations_.attach_operation_cell(std::move(operations));
  operations_.attach_status_cell(std::move(status));
}

// The order matters. Presence is updated before facts and answers are judged. `start_change` runs
// after `take`, so an operation taken in this sync starts in the same sync. `take` only accepts
// time-date operations, which `start_change`'s `std::get` relies on.
void TimeDatePane::sync_pane(orvo_doc::Document*, orvo_ui::SyncContext&) {
  follow_service();
  take_facts();
  take_answer();
  (void)operations_.take([](const panes::PaneOperation& operation) {
    return std::holds_alternative<actions::TimeDateOperation>(operation);
  });
  start_change();
}

void TimeDatePane::take_facts() {
  if (!arriving_) return;
  // A message means facts arrived. Empty means the read is still running. Any other error means
  // the sender was dropped without sending.
  auto received = arriving_->try_recv();
  if (auto* read = std::get_if<FactsRead>(&received)) {
    // Files are replaced only when the access had `read_files`. Otherwise the facts the pane was
    // made with are reused.
    if (read->files) local_ = std::move(*read->files);
    facts_ = assemble_facts(std::move(read->status), local_);
  } else if (std::get<orvo_runtime::TryRecvError>(received) == orvo_runtime::TryRecvError::Empty) {
    return;
  } else {
    // The reader ended without an answer: the service counts as not answering.
    os_actions::time::TimeSyncStatus unread;
    unread.unanswered = std::string(kNoAnswer);
    facts_ = assemble_facts(std::move(unread), local_);
  }
  if (facts_->status.unanswered) {
    presence_.failed(*facts_->status.unanswered);
  } else {
    presence_.answered();
  }
  // The receiver is released before a queued re-read, so `start_reading` makes a fresh channel.
  arriving_.reset();
  mark_structure_dirty();
  if (std::exchange(read_again_, false)) start_reading();
}

void TimeDatePane::take_answer() {
  auto answered = change_.take();
  if (!answered) return;
  // A change whose worker ended without an answer is finished as a failure with `kNoAnswer`.
  device_local::LocalOutcome outcome =
      answered->answer ? std::move(*answered->answer)
                       : device_local::LocalOutcome{false, unanswered(answered->change, kNoAnswer)};
  finish(answered->change, std::move(outcome));
}

void TimeDatePane::start_change() {
  const auto* in_hand = operations_.in_hand();
  // Without facts, the operation stays in hand and is retried on each sync until facts arrive.
  // Only one change is in flight at a time.
  if (!in_hand || change_.waiting() || !facts_) return;
  const auto operation = std::get<actions::TimeDateOperation>(in_hand->operation());
  if (std::holds_alternative<actions::TimeDateOperation::SetHourCycle>(operation)) {
    // A write of the preferences file: made here, like every pane's preference.
    finish(operation, access_.change(operation));
    return;
  }
  // The worker owns copies of the change function and the operation, and nothing of the pane. If
  // no thread starts, the operation fails at once with `kNoWorker`.
  if (!change_.start(access_.start_worker, kChangeThread, operation,
                     [change = access_.change, operation] { return change(operation); })) {
    finish(operation, {false, unanswered(operation, kNoWorker)});
    return;
  }
  // The previous outcome no longer says how things stand.
  notice_.reset();
  notice_operation_.reset();
  mark_structure_dirty();
}

void TimeDatePane::finish(const actions::TimeDateOperation& operation, device_local::LocalOutcome outcome) {
  // A confirmed change also marks the service as answering, which makes a page whose service was
  // missing live again.
  if (outcome.succeeded) {
    if (facts_) apply_change(*facts_, operation, local_);
    presence_.answered();
    notice_.reset();
    notice_operation_.reset();
  } else {
    // `stopped` is read before `worded` replaces the message.
    const bool stopped = outcome.failure && outcome.failure->kind == FailureKind::Stopped;
    outcome.message = worded(outcome);
    // A missing service is the page's caption already; one that stopped during the call still has
    // its change's fate said beside the control.
    if (presence_.missing() && !stopped) {
      notice_.reset();
      notice_operation_.reset();
    } else {
      notice_ = page_sentence(outcome.message);
      notice_operation_ = operation;
    }
  }
  // The caller gets the same worded message the page shows.
  operations_.finish({outcome.succeeded, std::move(outcome.message)});
  mark_structure_dirty();
}

std::string TimeDatePane::worded(const device_local::LocalOutcome& outcome) {
  // The outcome's form is "what: the platform's reason"; a message without a reason is this
  // program's own sentence already.
  const std::string_view message = outcome.message;
  // For example, "time zone could not be changed: Permission denied" is split into "time zone
  // could not be changed" and "Permission denied" for `presence_.failed_call`. A known failure
  // kind is passed instead of the reason text.
  const auto colon = message.find(": ");
  if (colon == std::string_view::npos) return std::string(message);
  // The failure's kind, as the call knew it where it failed, says whether the service is there.
  if (outcome.failure) return presence_.failed_call(message.substr(0, colon), *outcome.failure);
  return presence_.failed_call(message.substr(0, colon), message.substr(colon + 2));
}

namespace {
// Searches depth-first and returns the first Toggle with the id. A non-Toggle with the same id is
// passed over and its children are searched.
const orvo_ui::Toggle* find_toggle(const orvo_ui::Widget& root, std::string_view id) {
  if (const auto* toggle = dynamic_cast<const orvo_ui::Toggle*>(&root); toggle && root.widget_id() == id) return toggle;
  for (const orvo_ui::Widget* child : root.children()) {
    if (const auto* found = find_toggle(*child, id)) return found;
  }
  return nullptr;
}
}  // namespace

void TimeDatePane::take_over_from(const TakesOverPage& replaced) {
  const auto* old = dynamic_cast<const TimeDatePane*>(&replaced);
  // Takes over only from another Time & date pane that has facts, and only while this pane has
  // none. The notice and any pending change are not carried over. When this pane's own read
  // arrives, `take_facts` overwrites these facts.
  if (!old || facts_ || !old->facts_) return;
  facts_ = old->facts_;
  local_ = old->local_;
  presence_ = old->presence_;
  if (const orvo_ui::Widget* shown = old->view()) {
    // The switch's current value wins over the old facts, so the page keeps the 24-hour state the
    // person set.
    if (const orvo_ui::Toggle* h24 = find_toggle(*shown, kHourCycleId)) facts_->h24 = h24->value();
  }
  mark_structure_dirty();
}

std::optional<orvo_ui::PaneDescriptor> TimeDatePane::pane_descriptor() {
  return orvo_ui::PaneDescriptor{"time-date", "Time & date", "Change time and date preferences"};
}

std::unique_ptr<orvo_ui::Widget> TimeDatePane::build_view() {
  std::vector<ws::WidgetBox> cards;
  // Until facts arrive, only a "Reading" card is shown.
  if (!facts_) {
    cards.push_back(ws::titled_card("Clock", ws::caption_text(kReadingFacts)));
    return ws::page_stack(std::move(cards));
  }
  // A pending change is shown as asked for, with the controls at rest until the service answers.
  TimeDateFacts shown = *facts_;
  std::optional<std::string> caption = notice_;
  std::optional<ClockControl> captioned = notice_operation_ ? std::optional(control_of(*notice_operation_)) : std::nullopt;
  if (const auto* waiting = change_.waiting_for()) {
    apply_change(shown, *waiting, local_);
    // While a change is pending, the waiting caption replaces any earlier notice and sits on the
    // pending control's row.
    caption = presence_.waiting();
    captioned = control_of(*waiting);
  }
  if (presence_.missing()) cards.push_back(service_missing_card(presence_));
  const bool at_rest = !change_.waiting();
  const bool service_live = at_rest && !presence_.missing();
  cards.push_back(clock_card(shown, service_live, at_rest, caption, captioned));
  cards.push_back(display_card(shown));
  cards.push_back(map_card(shown, service_live));
  cards.push_back(source_card(shown));
  return ws::page_stack(std::move(cards));
}

std::unique_ptr<orvo_ui::Widget> boxed_pane(const panes::PaneInputs& inputs) {
  // Files are read on the worker, so `reading` starts from empty local facts, which are used only
  // if no worker can start.
  TimeServiceAccess access{.read_files = read_local_time_facts};
  access.watch_service = [] { return ServiceWatch::on_bus(ServiceBus::System, "org.freedesktop.timedate1"); };
  auto pane = TimeDatePane::reading({}, std::move(access));
  pane->attach(inputs.pane_operation, inputs.operation_status);
  return pane;
}

}  // namespace settings::panes::time_date
