// The window left alone for 10 s, in two ways. Under tree requests: another program asks the outside
// door for the action tree 20 times a second; each request wakes the frame loop, and nothing on the
// screen changes. Alone: nothing asks, and the page's watches of its services (and its periodic
// reads) are all that may wake it. Prints the wakes of the loop, the frames it recorded and
// presented, and the CPU time the process used meanwhile, in all and per answered request.
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <benchmark/benchmark.h>

#include "entry.h"
#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_ui/action_door_client.h"
#include "orvo_ui/app.h"
#include "orvo_ui/wake.h"

namespace {

using namespace orvo_ui;
using namespace std::chrono_literals;

double process_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void idle_window(benchmark::State& state, bool ask_for_tree) {
  char pattern[] = "/tmp/orvo-idle-bench-XXXXXX";
  const std::filesystem::path home = ::mkdtemp(pattern);
  const std::filesystem::path socket = home / "door.sock";
  for (auto _ : state) {
    OffscreenBackend backend(1280, 800);
    App app;
    settings::register_actions(app);
    auto root = settings::build_root_widget();
    FrameLoop loop(backend, *root, app, TextRenderer::Metrics::Fonts);
    if (auto opened = loop.open_action_door(socket); !opened) {
      state.SkipWithError(opened.error().c_str());
      break;
    }
    std::atomic<bool> asking{ask_for_tree};
    std::atomic<int> answered{0};
    std::thread client([&] {
      auto next = std::chrono::steady_clock::now();
      while (asking) {
        if (door::exchange(socket, R"({"request":"tree"})", 5s)) ++answered;
        next += 50ms;
        std::this_thread::sleep_until(next);
      }
    });
    // The first page settles (its first readings arrive) before the 10 s are measured.
    const auto measure_from = std::chrono::steady_clock::now() + 2s;
    std::optional<std::uint64_t> presented_before;
    std::uint64_t recorded_before = 0;
    std::uint64_t wakes_before = 0;
    int answered_before = 0;
    double cpu_before = 0;
    loop.set_on_idle([&](std::uint64_t) {
      if (presented_before || std::chrono::steady_clock::now() < measure_from) return;
      presented_before = loop.presented();
      recorded_before = loop.recorded();
      wakes_before = loop.frames();
      answered_before = answered.load();
      cpu_before = process_cpu_ms();
    });
    std::thread timer([&] {
      // Wakes the loop once when the measure starts, so that it takes its counts then even when
      // nothing else wakes it.
      std::this_thread::sleep_until(measure_from);
      WakeHandle().wake();
      std::this_thread::sleep_until(measure_from + 10s);
      FrameLoop::request_quit();
    });
    loop.run_until_quit();
    timer.join();
    const double cpu_ms = process_cpu_ms() - cpu_before;
    const std::uint64_t presented = loop.presented() - presented_before.value_or(0);
    const std::uint64_t recorded = loop.recorded() - recorded_before;
    const std::uint64_t wakes = loop.frames() - wakes_before;
    const int answers = answered.load() - answered_before;
    asking = false;
    client.join();
    state.counters["wakes"] = static_cast<double>(wakes);
    state.counters["frames_recorded"] = static_cast<double>(recorded);
    state.counters["frames_presented"] = static_cast<double>(presented);
    state.counters["tree_answers"] = answers;
    state.counters["cpu_ms"] = cpu_ms;
    state.counters["cpu_ms_per_wake"] = answers > 0 ? cpu_ms / answers : 0;
  }
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}
void BM_IdleWindowUnderTreeRequests(benchmark::State& state) { idle_window(state, true); }
void BM_IdleWindowAlone(benchmark::State& state) { idle_window(state, false); }
BENCHMARK(BM_IdleWindowUnderTreeRequests)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWindowAlone)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
