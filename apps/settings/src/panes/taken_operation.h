#pragma once
// Operations a pane takes from the shell and the outcomes it reports.
//
// The shell publishes a checked operation into a shared cell (the `PaneOperation` cell, or the
// `DeviceMeshOperation` cell) and then Running with the operation's key into the shared status.
// The pane whose operation it is takes it (a snapshot, then none is published; an operation that
// is not the pane's stays in the cell), carries it out, and reports Succeeded or Failed only while
// the status still holds Running with exactly that key: a later operation, or one the runner has
// already cancelled, is never written over.
//
// Every operation a pane takes ends. `PaneOperations` keeps the one in hand: at the end of a pass
// with nothing pending for it, it ends with the sentence its pane gives (`settle`), and a pane
// dropped with one in hand ends it Failed with `kInterruptedSentence`.
//
// A pane whose change waits for a slow service may park the operation in hand (`park`): it goes
// into the shell's parked list under an identity of its own, the runner lets other operations run
// meanwhile, and the pane ends it later by that identity (`finish_parked`) through that list, or
// through the status while the runner has not yet claimed it. Two requests for the same change are
// two operations, each parked and ended as itself. A dropped pane ends its parked operations as it
// ends the one in hand.
//
// Interface thread only; the cells carry their own locking.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/account_operations.h"
#include "orvo_ui/published_cell.h"
#include "panes/operation_status.h"
#include "panes/pane_operation.h"

namespace settings::panes {

using StatusCell = orvo_ui::PublishedCell<panes::OperationStatus>;
using ParkedCell = orvo_ui::PublishedCell<panes::ParkedOperations>;

inline constexpr std::string_view kInterruptedSentence = "The page was closed before this finished; its result is not known.";

// The operation key, as the runner forms it: the operation's kind, ":", its compact JSON.
std::string handed_operation_key(const panes::PaneOperation& operation);
std::string handed_operation_key(const actions::DeviceMeshOperation& operation);

// The identity of a parked operation: unique in the process.
using ParkedId = std::uint64_t;
ParkedId next_parked_id();

// How an operation ended: a whole sentence either way.
struct PaneOutcome {
  bool succeeded = false;
  std::string message;

  static PaneOutcome success(std::string message) { return {true, std::move(message)}; }
  static PaneOutcome failure(std::string message) { return {false, std::move(message)}; }
};

// One operation taken from its cell, with the key it runs under.
template <typename Handed>
class TakenOperation {
 public:
  using Cell = orvo_ui::PublishedCell<std::optional<Handed>>;

  explicit TakenOperation(Handed operation) : operation_(std::move(operation)), key_(handed_operation_key(operation_)) {}

  // Takes the operation waiting in `cell` when `mine(operation)` says it is the pane's.
  template <typename Mine>
  static std::optional<TakenOperation> take(const Cell& cell, Mine&& mine) {
    std::optional<Handed> waiting = cell.snapshot();
    if (!waiting || !mine(*waiting)) return std::nullopt;
    (void)cell.publish(std::nullopt);
    return TakenOperation(std::move(*waiting));
  }

  const Handed& operation() const { return operation_; }
  const std::string& key() const { return key_; }
  bool finished() const { return finished_; }
  // The identity it was parked under (`PaneOperations::park`); none while it is not parked.
  std::optional<ParkedId> parked_id() const { return parked_id_; }
  void mark_parked(ParkedId id) { parked_id_ = id; }

  // Publishes the outcome while the status holds Running with exactly this key; answers whether it
  // did. An operation finishes once.
  bool finish(const StatusCell& status, PaneOutcome outcome) {
    if (finished_ || !status.snapshot().is_running(key_)) return false;
    finished_ = status.publish(ended(std::move(outcome))).has_value();
    return finished_;
  }

  // The same for an operation the runner has parked: the outcome goes into its own entry of the
  // parked list while the entry is there (a caller that gave up took it out).
  bool finish_parked(const ParkedCell& parked, PaneOutcome outcome) {
    if (finished_ || !parked_id_) return false;
    panes::ParkedOperations list = parked.snapshot();
    for (auto& entry : list) {
      if (entry.id != *parked_id_ || entry.ended) continue;
      entry.ended = ended(std::move(outcome));
      finished_ = parked.publish(std::move(list)).has_value();
      return finished_;
    }
    return false;
  }

 private:
  panes::OperationStatus ended(PaneOutcome outcome) const {
    if (outcome.succeeded) return panes::OperationStatus::Succeeded{key_, std::move(outcome.message)};
    return panes::OperationStatus::Failed{key_, std::move(outcome.message)};
  }

  Handed operation_;
  std::string key_;
  std::optional<ParkedId> parked_id_;
  bool finished_ = false;
};

// What a pane keeps of the shell's cells and the operation in hand.
template <typename Handed>
class PaneOperations {
 public:
  using Cell = typename TakenOperation<Handed>::Cell;

  PaneOperations() = default;
  PaneOperations(PaneOperations&& other) noexcept
      : cell_(std::move(other.cell_)),
        status_(std::move(other.status_)),
        parked_cell_(std::move(other.parked_cell_)),
        in_hand_(std::exchange(other.in_hand_, std::nullopt)),
        parked_(std::exchange(other.parked_, {})) {}
  PaneOperations& operator=(PaneOperations&& other) noexcept {
    if (this != &other) {
      interrupt();
      cell_ = std::move(other.cell_);
      status_ = std::move(other.status_);
      parked_cell_ = std::move(other.parked_cell_);
      in_hand_ = std::exchange(other.in_hand_, std::nullopt);
      parked_ = std::exchange(other.parked_, {});
    }
    return *this;
  }
  PaneOperations(const PaneOperations&) = delete;
  PaneOperations& operator=(const PaneOperations&) = delete;
  ~PaneOperations() { interrupt(); }

  // The shell's cells replace the pane's own (`with_pane_operation`, `with_operation_status`).
  void attach_operation_cell(Cell cell) { cell_ = std::move(cell); }
  void attach_status_cell(StatusCell status) { status_ = std::move(status); }
  // The shell's parked list; without it nothing is parked and an operation in hand holds the runner
  // until it ends.
  void attach_parked_cell(ParkedCell parked) { parked_cell_ = std::move(parked); }
  const Cell& operation_cell() const { return cell_; }
  const StatusCell& status_cell() const { return status_; }

  // Takes the waiting operation when it is the pane's; the operation stays in hand until it ends.
  // An operation still in hand is not replaced (the runner hands over one at a time).
  template <typename Mine>
  const Handed* take(Mine&& mine) {
    if (in_hand_) return nullptr;
    in_hand_ = TakenOperation<Handed>::take(cell_, std::forward<Mine>(mine));
    return in_hand_ ? &in_hand_->operation() : nullptr;
  }

  // As `take`, for a pane whose work for the operation in hand goes on after its caller gave up (a
  // pairing on its worker): the runner hands over one operation at a time, so a new one for the pane
  // means the runner let the one in hand go. That one has no caller left and the status is the new
  // one's: it goes without an outcome, and the new one is taken.
  template <typename Mine>
  const Handed* take_next(Mine&& mine) {
    if (in_hand_) {
      const std::optional<Handed> waiting = cell_.snapshot();
      if (!waiting || !mine(*waiting)) return nullptr;
      in_hand_.reset();
    }
    return take(std::forward<Mine>(mine));
  }

  const TakenOperation<Handed>* in_hand() const { return in_hand_ ? &*in_hand_ : nullptr; }

  // Reports the outcome of the operation in hand (under its exact key) and lets it go.
  void finish(PaneOutcome outcome) {
    if (!in_hand_) return;
    in_hand_->finish(status_, std::move(outcome));
    in_hand_.reset();
  }

  // End of a pass: with nothing pending for it, the operation in hand ends with `settled` (the
  // "already so" sentence as a success, or the "cannot" sentence as a failure).
  void settle(bool pending, PaneOutcome settled) {
    if (in_hand_ && !pending) finish(std::move(settled));
  }

  // Parks the operation in hand, which is running under the shell's status, so that the runner lets
  // others run while its change waits; answers the identity it is parked under (none without the
  // shell's list, or with nothing running).
  std::optional<ParkedId> park() {
    if (!parked_cell_ || !in_hand_ || !status_.snapshot().is_running(in_hand_->key())) return std::nullopt;
    const ParkedId id = next_parked_id();
    panes::ParkedOperations list = parked_cell_->snapshot();
    list.push_back({in_hand_->key(), std::nullopt, id, false});
    if (!parked_cell_->publish(std::move(list))) return std::nullopt;
    in_hand_->mark_parked(id);
    parked_.push_back(std::move(*in_hand_));
    in_hand_.reset();
    return id;
  }

  // Ends the parked operation `id` with the outcome: under the status while the runner has not yet
  // claimed it, else through the parked list; answers whether it was parked.
  bool finish_parked(ParkedId id, PaneOutcome outcome) {
    const auto it = std::find_if(parked_.begin(), parked_.end(),
                                 [id](const TakenOperation<Handed>& parked) { return parked.parked_id() == id; });
    if (it == parked_.end()) return false;
    end_parked(it, std::move(outcome));
    return true;
  }

  // The same for the first parked operation that carries `operation`, for a pane whose parked
  // operations wait for one outcome together, whatever their identity.
  bool finish_parked(const Handed& operation, PaneOutcome outcome) {
    for (auto it = parked_.begin(); it != parked_.end(); ++it) {
      if (!(it->operation() == operation)) continue;
      end_parked(it, std::move(outcome));
      return true;
    }
    return false;
  }

 private:
  void interrupt() {
    if (in_hand_) finish(PaneOutcome::failure(std::string(kInterruptedSentence)));
    while (!parked_.empty()) end_parked(parked_.begin(), PaneOutcome::failure(std::string(kInterruptedSentence)));
  }

  // An entry the runner has not claimed is the operation the status still runs (a Running under the
  // same key after a claim is another request's, which must not hear this outcome).
  void end_parked(typename std::vector<TakenOperation<Handed>>::iterator it, PaneOutcome outcome) {
    const panes::ParkedOperations list = parked_cell_->snapshot();
    const auto entry = std::find_if(list.begin(), list.end(),
                                    [&it](const panes::ParkedOperation& parked) { return parked.id == it->parked_id(); });
    if (entry != list.end() && !entry->claimed && status_.snapshot().is_running(it->key())) {
      withdraw_parked(entry->id);
      it->finish(status_, std::move(outcome));
    } else {
      it->finish_parked(*parked_cell_, std::move(outcome));
    }
    parked_.erase(it);
  }

  // Takes the entry out of the parked list: the operation ends under the status instead.
  void withdraw_parked(ParkedId id) {
    panes::ParkedOperations list = parked_cell_->snapshot();
    std::erase_if(list, [id](const panes::ParkedOperation& entry) { return entry.id == id; });
    (void)parked_cell_->publish(std::move(list));
  }

  Cell cell_;
  StatusCell status_;
  std::optional<ParkedCell> parked_cell_;
  std::optional<TakenOperation<Handed>> in_hand_;
  std::vector<TakenOperation<Handed>> parked_;
};

}  // namespace settings::panes
