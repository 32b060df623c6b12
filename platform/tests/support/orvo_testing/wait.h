#pragma once
// Waiting in a test for what it tests (a control, a worker's answer, a process's file), never for a
// count of frames or a fixed time: a loaded machine may take much longer than an idle one, so the
// limit is generous and only a fault reaches it.
#include <chrono>
#include <functional>
#include <thread>

namespace orvo_testing {

// How long a test waits for something that is bound to come.
inline constexpr std::chrono::milliseconds kPatience{std::chrono::seconds(30)};

// Asks `done` again and again, with a short rest between, until it holds (true) or `limit` has
// passed (false). `done` may do a step of work itself first (run a frame, pass a pane).
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace orvo_testing
