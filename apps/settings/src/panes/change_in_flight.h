#pragma once
// A change a page asked of its service, while the service carries it out. The call runs on a
// worker (the service may take seconds, or wait for a password prompt), and the page keeps what
// the change is for until the answer arrives in a later pass.
//
// Meanwhile the page shows the change as asked for and as not done yet: the control it came from
// rests (the value asked for, taking no input), the sentence under it says what the page waits for
// (`ServicePresence::waiting`), and the sentence of the previous outcome is gone. Once the answer
// is taken the page shows the new state, or the old one with the reason it was refused.
//
// Interface thread only, apart from the worker, which owns its call and a sender.
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "panes/gathered_page.h"
#include "panes/worker_read.h"

namespace settings::panes {

template <typename Change, typename Answer>
class ChangeInFlight {
 public:
  // What a change came to: what it was for, and the service's answer (Unread when the worker ended
  // without one).
  struct Answered {
    Change change;
    std::expected<Answer, Unread> answer;
  };

  // Starts `call` on a worker named `thread`, for `change`; answers whether it started (when it did
  // not, nothing waits and the call is never made). One change at a time: none is started while
  // one waits.
  bool start(const StartWorker& start_worker, std::string_view thread, Change change, std::function<Answer()> call) {
    if (change_) return false;
    if (!call_.start(start_worker, thread, std::move(call))) return false;
    change_.emplace(std::move(change));
    return true;
  }

  // Whether a change waits for its answer.
  bool waiting() const { return change_.has_value(); }
  // The change that waits, if any.
  const Change* waiting_for() const { return change_ ? &*change_ : nullptr; }

  // The change with its answer once it came (taken once); none while it waits, or when none waits.
  std::optional<Answered> take() {
    if (!change_) return std::nullopt;
    auto answer = call_.take();
    if (!answer) return std::nullopt;
    Answered answered{std::move(*change_), std::move(*answer)};
    change_.reset();
    return answered;
  }

 private:
  WorkerRead<Answer> call_;
  std::optional<Change> change_;
};

}  // namespace settings::panes
