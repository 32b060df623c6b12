#pragma once
// One reading a page hands to a worker: what it needs is read from files other programs write (the
// installed applications, the keyboard layout rules, /proc), which may be a FIFO or a huge file, so
// the page is built at once with what it knows and takes the answer at a later pass. The worker
// wakes the window when it has answered. A worker that cannot start is logged and the reading is
// not made inline. A change asked of a service is carried the same way (ChangeInFlight).
//
// Interface thread only, apart from the worker, which owns its reader and a sender.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "orvo_log/log.h"
#include "orvo_runtime/channel.h"
#include "orvo_ui/wake.h"
#include "panes/gathered_page.h"

namespace settings::panes {

// The reading ended without an answer (its worker could not start, or went away).
struct Unread {};

template <typename T>
class WorkerRead {
 public:
  // Starts `read` on a worker named `thread`; answers whether it started.
  bool start(const StartWorker& start_worker, std::string_view thread, std::function<T()> read) {
    auto [sender, receiver] = orvo_runtime::make_channel<T>(1);
    auto started = start_worker(std::string(thread), [sender = std::move(sender), read = std::move(read)]() mutable {
      (void)sender.send(read());
      orvo_ui::WakeHandle{}.wake();
    });
    if (!started) {
      orvo_log::warn("could not start a page worker", {{"thread", std::string(thread)}, {"error", started.error()}});
      return false;
    }
    receiver_.emplace(std::move(receiver));
    return true;
  }

  bool running() const { return receiver_.has_value(); }

  // The end of the reading once it came (taken once): the value, or Unread when the worker ended
  // without one. None while it runs, or when none was started.
  std::optional<std::expected<T, Unread>> take() {
    if (!receiver_) return std::nullopt;
    auto received = receiver_->try_recv();
    if (auto* value = std::get_if<T>(&received)) {
      std::expected<T, Unread> answer(std::move(*value));
      receiver_.reset();
      return answer;
    }
    if (std::get<orvo_runtime::TryRecvError>(received) == orvo_runtime::TryRecvError::Empty) return std::nullopt;
    receiver_.reset();
    return std::expected<T, Unread>(std::unexpect);
  }

 private:
  std::optional<orvo_runtime::Receiver<T>> receiver_;
};

}  // namespace settings::panes
