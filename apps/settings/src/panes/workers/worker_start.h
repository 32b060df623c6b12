#pragma once
// Starting a pane's worker: a named thread that runs on its own and is never joined, so a pane (or
// the root) that goes away while the job runs never waits for it; the job's channel tells the job
// that nobody listens any more. A thread the system refuses to start is a failure text. Each
// worker counts as detached work while it runs (see orvo_runtime::running_detached).
#include <atomic>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "orvo_runtime/named_thread.h"

namespace settings::panes::workers {

namespace testing {
// What a refused start answers while RefuseStarts lives: the system's text for a thread it will
// not make.
inline constexpr std::string_view kRefused = "Resource temporarily unavailable";
inline std::atomic<int> g_refusing{0};
// While one lives, every worker start is refused as the system refuses a thread.
struct RefuseStarts {
  RefuseStarts() { ++g_refusing; }
  ~RefuseStarts() { --g_refusing; }
  RefuseStarts(const RefuseStarts&) = delete;
  RefuseStarts& operator=(const RefuseStarts&) = delete;
};
}  // namespace testing

template <typename Work>
std::expected<void, std::string> start_worker(std::string name, Work&& work) {
  if (testing::g_refusing.load() > 0) return std::unexpected(std::string(testing::kRefused));
  try {
    orvo_runtime::spawn_named(std::move(name), [work = std::forward<Work>(work),
                                                 counted = orvo_runtime::DetachedWork()]() mutable { work(); })
        .detach();
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return {};
}

}  // namespace settings::panes::workers
