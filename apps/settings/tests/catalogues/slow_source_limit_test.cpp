// A slow source that does not answer (the printing library waiting on the system's user lookup)
// holds a request only up to the limit: the request goes on with what the last finished read kept,
// the source is not asked again while its read is out, and its answer is kept once it comes.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <mutex>

#include <gtest/gtest.h>

#include "catalogues/queries/list_queries.h"
#include "catalogues/queries/query_cache.h"
#include "catalogues/section_inputs.h"

namespace settings::catalogues {
namespace {

using namespace std::chrono_literals;
using os_actions::printing::PrinterQueue;
using sections::SettingsSection;

// Print queues that answer the name the test set, or wait until the test lets them go.
struct HangingPrinters final : queries::ListQueries {
  mutable std::mutex mutex;
  std::string name = "Office";
  std::latch* hold = nullptr;
  mutable std::atomic<int> reads{0};

  void set(std::string next, std::latch* next_hold) {
    std::lock_guard lock(mutex);
    name = std::move(next);
    hold = next_hold;
  }
  std::vector<PrinterQueue> printer_queues() const override {
    ++reads;
    std::latch* waiting = nullptr;
    std::string answer;
    {
      std::lock_guard lock(mutex);
      waiting = hold;
      answer = name;
    }
    if (waiting) waiting->wait();
    PrinterQueue queue;
    queue.name = answer;
    return {queue};
  }
};

std::string kept_queue(const queries::QueryCache& cache) {
  const auto queues = cache.queries().lists.printer_queues();
  return queues.empty() ? "" : queues.front().name;
}

// Waits (at most 20 s) until the cache keeps the queue named so.
bool keeps(const queries::QueryCache& cache, std::string_view name) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (kept_queue(cache) != name) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(SlowSourceLimit, ARequestGoesOnWithWhatIsKnownWhileASourceHangs) {
  HangingPrinters printers;
  const CatalogueQueries& offline = offline_queries();
  const CatalogueQueries source{offline.devices, offline.media, offline.input, printers, offline.mesh};
  std::latch release(1);
  bool released = false;
  auto let_go = [&] {
    if (!std::exchange(released, true)) release.count_down();
  };
  {
    queries::QueryCache cache(source, 20ms);
    // Before the cache goes, which waits for the read out, however the test ends.
    struct LetGo {
      std::function<void()> run;
      ~LetGo() { run(); }
    } guard{let_go};
    EXPECT_EQ(kept_queue(cache), "") << "nothing known before a read";
    cache.refresh(SettingsSection::Printers);
    ASSERT_TRUE(keeps(cache, "Office"));

    // The source now hangs: each refresh still returns, the catalogues seeing the last value kept,
    // and the one read out is not joined by another.
    printers.set("Lab", &release);
    for (int request = 0; request < 3; ++request) {
      auto refreshed = std::async(std::launch::async, [&] { cache.refresh(std::nullopt); });
      ASSERT_EQ(refreshed.wait_for(20s), std::future_status::ready) << "the request waited for the hanging source";
      EXPECT_EQ(kept_queue(cache), "Office");
    }
    EXPECT_EQ(printers.reads, 2);

    // Once it answers, its value is kept for the next request.
    let_go();
    EXPECT_TRUE(keeps(cache, "Lab"));
  }
}

}  // namespace
}  // namespace settings::catalogues
