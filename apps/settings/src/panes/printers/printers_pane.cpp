#include "panes/printers/printers_pane.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "orvo_log/log.h"
#include "panes/document_controls.h"
#include "panes/pane_inputs.h"
#include "panes/printers/printer_keys.h"
#include "panes/printers/printer_rows.h"
#include "panes/workers/worker_start.h"

namespace settings::panes::printers {
namespace {

using orvo_runtime::TryRecvError;
using Op = actions::PrinterOperation;

// Finished changes waiting for the next pass; a worker that finds the queue full waits for room.
constexpr std::size_t kActionCapacity = 64;
// Ends an operation the pass took but found nothing to wait for; every road above answers first.
constexpr std::string_view kNotCarriedOut = "the printer operation was not carried out";
// What each change says before a reason of a known kind.
constexpr std::string_view kCouldNotAdd = "Could not add the printer";
constexpr std::string_view kCouldNotSetDefault = "Could not make the printer the default";
constexpr std::string_view kCouldNotPause = "Could not pause the printer";
constexpr std::string_view kCouldNotResume = "Could not resume the printer";
constexpr std::string_view kCouldNotRemove = "Could not remove the printer";
constexpr std::string_view kCouldNotCancel = "Could not cancel the print job";
constexpr std::string_view kCouldNotRetry = "Could not retry the print job";

template <typename T>
bool nothing_yet(const std::variant<T, TryRecvError>& received) {
  const auto* error = std::get_if<TryRecvError>(&received);
  return error && *error == TryRecvError::Empty;
}

const printing::PrinterQueue* exact_queue(const std::vector<printing::PrinterQueue>& queues, const std::string& name) {
  auto found = std::find_if(queues.begin(), queues.end(), [&](const auto& queue) { return queue.name == name; });
  return found == queues.end() ? nullptr : &*found;
}

bool is_gone(const RestedRows& rests, std::string_view name) {
  const auto found = rests.find(name);
  return found != rests.end() && found->second.gone;
}

// Each rest says whether its row is still listed; a row that went and had no rest gets one.
void note_gone(RestedRows& rests, const std::set<std::string, std::less<>>& listed, const std::string& name) {
  if (listed.contains(name)) return;
  rests.try_emplace(name, RestedRow{std::string(kGoneRow), true, std::nullopt, false}).first->second.gone = true;
}

template <typename Row, typename Name>
std::set<std::string, std::less<>> names_of(const std::vector<Row>& rows, Name name) {
  std::set<std::string, std::less<>> names;
  for (const Row& row : rows) names.insert(name(row));
  return names;
}

}  // namespace

PrintersServices PrintersServices::system() {
  PrintersServices services;
  services.start_worker = [](std::string name, std::function<void()> work) {
    return workers::start_worker(std::move(name), std::move(work));
  };
  return services;
}

PrintersPane::PrintersPane(PrintersServices services)
    : PaneGlue("PrintersPane", DirtyRule::AlwaysAskView), services_(std::move(services)) {
  auto [sender, receiver] = orvo_runtime::make_channel<ActionMessage>(kActionCapacity);
  action_tx_.emplace(std::move(sender));
  action_rx_.emplace(std::move(receiver));
  last_status_at_ = services_.now();
  start_status_refresh();
}

PrintersPane PrintersPane::with_pane_operation(PaneOperations<panes::PaneOperation>::Cell cell) && {
  operations_.attach_operation_cell(std::move(cell));
  return std::move(*this);
}

PrintersPane PrintersPane::with_operation_status(StatusCell cell) && {
  operations_.attach_status_cell(std::move(cell));
  return std::move(*this);
}

std::optional<orvo_ui::PaneDescriptor> PrintersPane::pane_descriptor() {
  return panes::section_descriptor(sections::SettingsSection::Printers);
}

std::optional<orvo_ui::Deadline> PrintersPane::next_wake_deadline() const {
  auto view_deadline = PaneGlue::next_wake_deadline();
  if (status_rx_) return view_deadline;  // the worker wakes the loop when it is done
  const auto elapsed = services_.now() - last_status_at_;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kRefreshInterval - elapsed);
  const auto refresh = orvo_ui::Deadline::after_millis(std::max<std::int64_t>(0, left.count()));
  if (!view_deadline) return refresh;
  return std::min(*view_deadline, refresh);
}

const printing::PrinterQueue* PrintersPane::listed_queue(const std::string& name) const {
  if (is_gone(queue_rests_, name)) return nullptr;
  return exact_queue(queues_, name);
}

bool PrintersPane::listed_job(const std::string& id) const {
  if (is_gone(job_rests_, id)) return false;
  return std::any_of(jobs_.begin(), jobs_.end(), [&](const auto& job) { return job.id == id; });
}

void PrintersPane::update_notice() {
  notice_ = action_failure_;
  mark_structure_dirty();
}

std::string PrintersPane::worded(const printing::Failure& failure, std::string_view what) {
  if (presence_.failed(failure)) return presence_.sentence();
  // A failure of no known kind says in its own words what could not be done and why.
  if (failure.kind == FailureKind::Other || what.empty()) {
    orvo_log::warn("printing failure", {{"kind", std::string(orvo_runtime::to_string(failure.kind))},
                                        {"error", failure.text}});
    return plain_failure(failure);
  }
  return failure_sentence(what, failure);
}

void PrintersPane::end_operation(PaneOutcome outcome) {
  awaiting_ = Awaiting::Nothing;
  operations_.finish(std::move(outcome));
}

// --- workers ---

void PrintersPane::start_status_refresh() {
  if (status_rx_) return;
  auto [sender, receiver] = orvo_runtime::make_channel<StatusMessage>(1);
  auto started = services_.start_worker(
      std::string(kStatusThread), [backend = services_.backend, sender = std::move(sender)]() mutable {
        printer_status_worker(std::move(backend), std::move(sender), orvo_ui::WakeHandle{});
      });
  if (!started) {
    orvo_log::warn("printer status worker could not start", {{"error", started.error()}});
    refreshing_ = false;
    // The periodic reading tries again after the usual interval, not at every frame.
    last_status_at_ = services_.now();
    const std::string notice =
        fmt::format("Could not start printer status worker: {}", plain_failure(Failure(started.error())));
    reading_problems_ = notice;
    update_notice();
    // Nothing will be read: what waits for a reading gets this instead.
    queues_error_ = notice;
    jobs_error_ = notice;
    if (awaiting_ == Awaiting::Status) end_operation(PaneOutcome::failure(notice));
    if (awaiting_ == Awaiting::FirstStatus) carry_out_operation();
    return;
  }
  status_rx_.emplace(std::move(receiver));
  refreshing_ = true;
  mark_structure_dirty();
}

void PrintersPane::start_discovery() {
  if (discovery_rx_) return;  // one search at a time; a request meanwhile is dropped
  auto [sender, receiver] = orvo_runtime::make_channel<DiscoveryMessage>(1);
  auto started = services_.start_worker(
      std::string(kDiscoveryThread), [backend = services_.backend, sender = std::move(sender)]() mutable {
        printer_discovery_worker(std::move(backend), std::move(sender), orvo_ui::WakeHandle{});
      });
  if (!started) {
    orvo_log::warn("printer discovery could not start", {{"error", started.error()}});
    discovering_ = false;
    const std::string notice =
        fmt::format("Could not start printer discovery: {}", plain_failure(Failure(started.error())));
    discovery_failure_ = notice;
    update_notice();
    if (awaiting_ == Awaiting::Discovery) end_operation(PaneOutcome::failure(notice));
    return;
  }
  discovery_rx_.emplace(std::move(receiver));
  discovering_ = true;
  mark_structure_dirty();
}

void PrintersPane::start_action(std::function<ActionResult()> action, bool for_operation, std::string what,
                                ChangedRow row) {
  if (for_operation) awaiting_ = Awaiting::Action;
  ActionMessage message{{}, for_operation, what, row};
  auto started = services_.start_worker(
      std::string(kActionThread),
      [action = std::move(action), message = std::move(message), sender = *action_tx_]() mutable {
        printer_action_worker(std::move(action), std::move(message), std::move(sender), orvo_ui::WakeHandle{});
      });
  if (!started) {
    orvo_log::warn("printer action could not start", {{"error", started.error()}});
    finish_action(std::unexpected(Failure(fmt::format("Could not start printer action: {}", started.error()))),
                  for_operation, what, row);
    return;
  }
  ++actions_running_;
}

void PrintersPane::finish_action(const ActionResult& result, bool for_operation, std::string_view what,
                                 const ChangedRow& row) {
  // The row the person acted on says what became of it, and rests until Refresh; one whose change
  // failed is live again, the failure in the attention card. A success said on its row adds no line
  // above the rows (nor takes one away), so nothing moves under the pointer.
  bool said_on_row = false;
  RestedRows* rests = row.kind == ChangedRow::Kind::Queue ? &queue_rests_
                      : row.kind == ChangedRow::Kind::Job ? &job_rests_
                                                          : nullptr;
  if (rests) {
    if (auto rest = rests->find(row.name); rest != rests->end()) {
      if (result) {
        rest->second.said = row.kind == ChangedRow::Kind::Queue ? kRemovedRow : kCanceledRow;
        said_on_row = true;
      } else if (rest->second.gone) {
        rest->second.said = kGoneRow;
      } else {
        rests->erase(rest);
      }
    }
  }
  const std::optional<std::string> failure =
      result ? std::nullopt : std::optional<std::string>(worded(result.error(), what));
  if (for_operation && awaiting_ == Awaiting::Action) {
    end_operation(failure ? PaneOutcome::failure(*failure) : PaneOutcome::success(std::string(kCompleted)));
  }
  // A print service that is not there is the page's caption, not a printer's own failure.
  action_failure_ = presence_.missing() ? std::nullopt : failure;
  if (!said_on_row) {
    action_success_ = result ? std::optional<std::string>(kCompleted) : std::nullopt;
    action_row_ = result ? row : ChangedRow{};
  }
  update_notice();
  start_status_refresh();
}

// --- messages ---

void PrintersPane::take_status() {
  if (!status_rx_) return;
  auto received = status_rx_->try_recv();
  if (nothing_yet(received)) return;
  status_rx_.reset();
  refreshing_ = false;
  // The page's first reading and the person's own Refresh show the service's order; the page's own
  // readings and a Refresh another program asks for keep what is shown in its place, so that no row
  // closes up under a pointer resting on the page.
  const RowOrder order = !first_status_in_ || refresh_pressed_ ? RowOrder::Service : RowOrder::Kept;
  first_status_in_ = true;
  last_status_at_ = services_.now();
  std::vector<std::string> problems;
  queues_error_.reset();
  jobs_error_.reset();
  if (auto* message = std::get_if<StatusMessage>(&received)) {
    // The queues tell whether the print service is there; while it is not, the caption says so and
    // a reading problem that only repeats it is left out.
    presence_.observe(message->queues);
    const auto problem = [&](std::string_view list, const printing::Failure& error) -> std::optional<std::string> {
      const std::string words = worded(error);
      if (words == presence_.sentence()) return std::nullopt;
      return fmt::format("{}: {}", list, words);
    };
    std::optional<std::vector<printing::PrinterQueue>> queues_read;
    std::optional<std::vector<printing::PrintJob>> jobs_read;
    if (message->queues) {
      queues_read = std::move(*message->queues);
    } else {
      queues_error_ = presence_.sentence();
      if (auto said = problem("Printers", message->queues.error())) queues_error_ = problems.emplace_back(*said);
    }
    if (message->jobs) {
      jobs_read = std::move(*message->jobs);
    } else {
      jobs_error_ = presence_.sentence();
      if (auto said = problem("Jobs", message->jobs.error())) jobs_error_ = problems.emplace_back(*said);
    }
    if (message->scanners) {
      scanners_ = std::move(*message->scanners);
    } else if (auto said = problem("Scanners", message->scanners.error())) {
      problems.push_back(*said);
    }
    place_rows(std::move(queues_read), std::move(jobs_read), order);
    if (presence_.missing()) {
      // Without the service the page knows no queue or job: none is shown or acted on.
      action_failure_.reset();
      queues_.clear();
      jobs_.clear();
      queue_rests_.clear();
      job_rests_.clear();
    }
  } else {
    queues_error_ = problems.emplace_back("Printers: the status reading stopped");
    jobs_error_ = queues_error_;
  }
  if (pending_removal_ && !listed_queue(*pending_removal_)) pending_removal_.reset();
  reading_problems_ =
      problems.empty() ? std::nullopt : std::optional<std::string>(fmt::format("{}", fmt::join(problems, " · ")));
  // A pressed Refresh says what it found; the problems, when there are any, say it already. The
  // caption above says the service is missing; beside the button, that it still is.
  if (std::exchange(refresh_pressed_, false)) {
    if (presence_.missing()) {
      refresh_answer_ = presence_.still_missing();
    } else if (!reading_problems_) {
      refresh_answer_ = std::string(kPrintersRefreshed);
    }
  } else if (!presence_.missing()) {
    refresh_answer_.reset();
  }
  update_notice();
  if (awaiting_ == Awaiting::Status) {
    if (presence_.missing()) {
      end_operation(PaneOutcome::failure(presence_.sentence()));
    } else {
      end_operation(reading_problems_ ? PaneOutcome::failure(*reading_problems_)
                                      : PaneOutcome::success(std::string(kCompleted)));
    }
  } else if (awaiting_ == Awaiting::FirstStatus) {
    carry_out_operation();
  }
}

namespace {

// `read` in the places of `shown` (see RowOrder); a list that could not be read stays as shown.
template <typename Row, typename Name>
void place(std::vector<Row>& shown, RestedRows& rests, std::optional<std::vector<Row>> read, RowOrder order,
           Name name) {
  if (!read) return;
  if (order == RowOrder::Service) {
    shown = std::move(*read);
    rests.clear();
    return;
  }
  const auto listed = names_of(*read, name);
  shown = keep_places(shown, std::move(*read), name, [&](const Row& row) { note_gone(rests, listed, name(row)); });
  // A row at rest that is listed again stays at rest, but can be asked for from outside.
  for (auto& [key, rest] : rests) rest.gone = !listed.contains(key);
}

}  // namespace

void PrintersPane::place_rows(std::optional<std::vector<printing::PrinterQueue>> queues,
                              std::optional<std::vector<printing::PrintJob>> jobs, RowOrder order) {
  place(queues_, queue_rests_, std::move(queues), order, [](const printing::PrinterQueue& queue) { return queue.name; });
  place(jobs_, job_rests_, std::move(jobs), order, [](const printing::PrintJob& job) { return job.id; });
}

void PrintersPane::take_discovery() {
  if (!discovery_rx_) return;
  auto received = discovery_rx_->try_recv();
  if (nothing_yet(received)) return;
  discovery_rx_.reset();
  discovering_ = false;
  std::optional<std::string> failure;
  if (auto* message = std::get_if<DiscoveryMessage>(&received)) {
    if (*message) driverless_ = std::move(**message);
    else failure = failure_sentence("", message->error());
  } else {
    failure = "the printer search stopped";
  }
  discovery_failure_ = failure;
  update_notice();
  if (awaiting_ == Awaiting::Discovery) {
    end_operation(failure ? PaneOutcome::failure(*failure) : PaneOutcome::success(std::string(kCompleted)));
  }
}

void PrintersPane::take_actions() {
  while (actions_running_ > 0) {
    auto received = action_rx_->try_recv();
    auto* message = std::get_if<ActionMessage>(&received);
    if (!message) return;
    --actions_running_;
    finish_action(message->result, message->for_operation, message->what, message->row);
  }
}

// --- operations ---

void PrintersPane::take_operation() {
  const auto* taken = operations_.take(
      [](const panes::PaneOperation& operation) { return std::holds_alternative<Op>(operation); });
  if (!taken) return;
  const auto& operation = std::get<Op>(*taken);
  if (std::holds_alternative<Op::Refresh>(operation)) {
    // A reading already under way answers it.
    awaiting_ = Awaiting::Status;
    start_status_refresh();
  } else if ((!first_status_in_ && status_rx_) || presence_.missing()) {
    // The page has not read the queues yet, or last found no print service, which may be back: the
    // operation waits for a reading rather than refusing from what the page last knew.
    awaiting_ = Awaiting::FirstStatus;
    start_status_refresh();
  } else {
    carry_out_operation();
  }
}

void PrintersPane::carry_out_operation() {
  awaiting_ = Awaiting::Nothing;
  const auto* in_hand = operations_.in_hand();
  if (!in_hand) return;
  const auto* operation = std::get_if<Op>(&in_hand->operation());
  if (!operation) return;
  const auto backend = services_.backend;
  auto queue_missing = [&] { end_operation(PaneOutcome::failure(queues_error_.value_or(std::string(kQueueGone)))); };
  auto job_missing = [&] { end_operation(PaneOutcome::failure(jobs_error_.value_or(std::string(kJobGone)))); };
  std::visit(
      [&](const auto& op) {
        using T = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<T, Op::Discover>) {
          // Without the print service the page rests Find printers, and says why: so does the answer.
          if (presence_.missing()) return end_operation(PaneOutcome::failure(presence_.sentence()));
          awaiting_ = Awaiting::Discovery;
          start_discovery();
        } else if constexpr (std::is_same_v<T, Op::SetDefault>) {
          if (!listed_queue(op.name)) return queue_missing();
          start_action([backend, name = op.name] { return backend->set_default(name); }, true,
                       std::string(kCouldNotSetDefault));
        } else if constexpr (std::is_same_v<T, Op::SetEnabled>) {
          const auto* queue = listed_queue(op.name);
          if (!queue) return queue_missing();
          const bool paused = queue->state == printing::QueueState::Paused;
          if (op.enabled != paused) return end_operation(PaneOutcome::success(std::string(kCompleted)));
          start_action([backend, name = op.name, enabled = op.enabled] { return backend->set_enabled(name, enabled); },
                       true, std::string(op.enabled ? kCouldNotResume : kCouldNotPause));
        } else if constexpr (std::is_same_v<T, Op::Remove>) {
          // As the row's "Remove…": the queue is marked, and only its confirmation removes it.
          if (!listed_queue(op.name)) return queue_missing();
          pending_removal_ = op.name;
          mark_structure_dirty();
          end_operation(PaneOutcome::success(fmt::format(fmt::runtime(kRemovalAsked), op.name)));
        } else if constexpr (std::is_same_v<T, Op::ConfirmRemove>) {
          // As the row's "Remove printer": only the queue that is marked is removed.
          if (!listed_queue(op.name)) return queue_missing();
          if (pending_removal_ != op.name) {
            return end_operation(PaneOutcome::failure(fmt::format(fmt::runtime(kNotMarked), op.name)));
          }
          pending_removal_.reset();
          mark_structure_dirty();
          start_action([backend, name = op.name] { return backend->remove_queue(name); }, true,
                       std::string(kCouldNotRemove));
        } else if constexpr (std::is_same_v<T, Op::CancelJob>) {
          if (!listed_job(op.id)) return job_missing();
          start_action([backend, id = op.id] { return backend->cancel_job(id); }, true, std::string(kCouldNotCancel));
        } else if constexpr (std::is_same_v<T, Op::RetryJob>) {
          if (!listed_job(op.id)) return job_missing();
          start_action([backend, id = op.id] { return backend->retry_job(id); }, true, std::string(kCouldNotRetry));
        } else {
          // Refresh never waits for the first reading.
        }
      },
      static_cast<const Op::variant&>(*operation));
}

// --- presses ---

void PrintersPane::handle_presses(orvo_doc::Document& document) {
  if (services_.now() - last_status_at_ >= kRefreshInterval) start_status_refresh();
  if (take_press(document, object_, kRefreshKey)) {
    refresh_pressed_ = true;
    refresh_answer_.reset();
    start_status_refresh();
  }
  if (take_press(document, object_, kDiscoverKey)) start_discovery();
  const auto backend = services_.backend;
  const std::vector<std::string> identifiers = printer_identifiers(driverless_);
  const std::vector<std::string> names = queue_names(queues_);
  const std::vector<std::string> ids = job_ids(jobs_);
  for (const auto& printer : std::vector(driverless_)) {
    if (take_press(document, object_, printer_queue_key("add", printer.identifier, identifiers))) {
      start_action([backend, printer] { return backend->add_driverless(printer); }, false, std::string(kCouldNotAdd));
    }
  }
  for (const auto& queue : std::vector(queues_)) {
    const std::string& name = queue.name;
    const auto key = [&](std::string_view word) { return printer_queue_key(word, name, names); };
    if (queue_rests_.contains(name)) {
      drop_presses(document, {key("default"), key("enabled"), key("remove"), key("keep"), key("confirm_remove")});
      continue;
    }
    if (take_press(document, object_, printer_queue_key("default", name, names))) {
      start_action([backend, name] { return backend->set_default(name); }, false, std::string(kCouldNotSetDefault),
                   ChangedRow{ChangedRow::Kind::Queue, name});
    }
    if (take_press(document, object_, printer_queue_key("enabled", name, names))) {
      const bool resume = queue.state == printing::QueueState::Paused;
      start_action([backend, name, resume] { return backend->set_enabled(name, resume); }, false,
                   std::string(resume ? kCouldNotResume : kCouldNotPause), ChangedRow{ChangedRow::Kind::Queue, name});
    }
    if (take_press(document, object_, printer_queue_key("remove", name, names))) {
      pending_removal_ = name;
      mark_structure_dirty();
    }
    if (take_press(document, object_, printer_queue_key("keep", name, names)) && pending_removal_ == name) {
      pending_removal_.reset();
      mark_structure_dirty();
    }
    if (take_press(document, object_, printer_queue_key("confirm_remove", name, names))) {
      // The row keeps its place and its removal step, at rest, while the queue is removed and after.
      pending_removal_.reset();
      queue_rests_[name] = RestedRow{std::string(kRemovingRow), false, std::nullopt, true};
      mark_structure_dirty();
      start_action([backend, name] { return backend->remove_queue(name); }, false, std::string(kCouldNotRemove),
                   ChangedRow{ChangedRow::Kind::Queue, name});
    }
  }
  for (const auto& job : std::vector(jobs_)) {
    const std::string& id = job.id;
    if (job_rests_.contains(id)) {
      drop_presses(document, {print_job_key("cancel", id, ids), print_job_key("retry", id, ids)});
      continue;
    }
    if (take_press(document, object_, print_job_key("cancel", id, ids))) {
      // The job keeps its place and its buttons, at rest, whether the service lists it after or not.
      job_rests_[id] = RestedRow{std::string(kCancelingRow), false, job.state, false};
      mark_structure_dirty();
      start_action([backend, id] { return backend->cancel_job(id); }, false, std::string(kCouldNotCancel),
                   ChangedRow{ChangedRow::Kind::Job, id});
      continue;
    }
    if (take_press(document, object_, print_job_key("retry", id, ids))) {
      start_action([backend, id] { return backend->retry_job(id); }, false, std::string(kCouldNotRetry),
                   ChangedRow{ChangedRow::Kind::Job, id});
    }
  }
}

void PrintersPane::drop_presses(orvo_doc::Document& document, std::initializer_list<std::string> keys) {
  for (const std::string& key : keys) (void)take_press(document, object_, key);
}

void PrintersPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  take_operation();
  take_status();
  take_discovery();
  take_actions();
  if (document) handle_presses(*document);
  operations_.settle(awaiting_ != Awaiting::Nothing, PaneOutcome::failure(std::string(kNotCarriedOut)));
}

std::unique_ptr<orvo_ui::Widget> printers_pane(const panes::PaneInputs& inputs) {
  return std::make_unique<PrintersPane>(
      PrintersPane().with_pane_operation(inputs.pane_operation).with_operation_status(inputs.operation_status));
}

}  // namespace settings::panes::printers
