#include <atomic>
#include <chrono>
#include <mutex>

#include "media/audio.h"
#include "orvo_log/log.h"
#include "orvo_runtime/bounded_command.h"
#include "orvo_runtime/named_thread.h"
#include "orvo_runtime/text.h"
#include "sound_failure.h"

namespace media::audio {
namespace {

using namespace std::chrono_literals;

// A busy desktop's dump runs to a few hundred KiB; this leaves room without holding unbounded text.
constexpr std::size_t kDumpLimit = 8 * 1024 * 1024;
constexpr auto kDumpTimeLimit = 5s;
// How often the reader looks whether its `pw-dump` has finished or it was asked to stop.
constexpr auto kPollInterval = 10ms;

constexpr std::string_view kWhat = "Could not read the audio graph: ";

std::expected<AudioGraph, orvo_runtime::Failure> graph_from(
    const std::expected<bounded_command::Output, bounded_command::Error>& output) {
  if (!output) return std::unexpected(tool_not_run(kWhat, output.error()));
  if (!output->status.success()) return std::unexpected(tool_failed(kWhat, "pw-dump", *output));
  if (output->standard_output_truncated) {
    return std::unexpected(orvo_runtime::other_failure(std::string(kWhat) + "the listing is larger than 8 MiB"));
  }
  auto graph = parse_pw_dump(output->standard_output);
  if (!graph) return std::unexpected(orvo_runtime::other_failure(std::string(kWhat) + graph.error()));
  return std::move(*graph);
}

std::atomic<std::uint64_t> g_changes{0};
std::mutex g_hook_mutex;
std::function<void()> g_hook;

void count_change() {
  ++g_changes;
  std::lock_guard lock(g_hook_mutex);
  if (g_hook) g_hook();
}

// One `pw-dump` run that gives up as soon as `stop` is requested; empty when it was.
std::optional<std::expected<AudioGraph, orvo_runtime::Failure>> read_graph_until(std::stop_token stop) {
  auto command = bounded_command::spawn_prepared({"pw-dump", {}}, std::nullopt, kDumpLimit, kDumpTimeLimit);
  if (!command) return graph_from(std::unexpected(command.error()));
  while (!stop.stop_requested()) {
    auto poll = command->try_wait();
    if (!poll) return graph_from(std::unexpected(poll.error()));
    if (auto* output = std::get_if<bounded_command::Output>(&*poll)) return graph_from(*output);
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::nullopt;
}

}  // namespace

std::expected<AudioGraph, orvo_runtime::Failure> read_graph() {
  return graph_from(bounded_command::run("pw-dump", {}, std::nullopt, kDumpLimit, kDumpTimeLimit));
}

GraphCache::GraphCache(Options options)
    : options_(options), reader_(orvo_runtime::spawn_named("audio-graph", [this](std::stop_token stop) { read_loop(stop); })) {}

GraphCache::~GraphCache() {
  reader_.request_stop();
  if (reader_.joinable()) reader_.join();
}

std::expected<AudioGraph, orvo_runtime::Failure> GraphCache::snapshot() {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, options_.first_read_limit, [this] { return first_read_done_; });
  return graph_;
}

void GraphCache::read_loop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    auto result = read_graph_until(stop);
    if (!result) return;
    bool changed = false;
    {
      std::lock_guard lock(mutex_);
      if (*result) {
        std::string signature = (*result)->topology_signature();
        changed = failing_ || !first_read_done_ || signature != signature_;
        signature_ = std::move(signature);
        graph_ = std::move(**result);
        failing_ = false;
      } else {
        changed = !failing_ || !graph_ || graph_.error().kind != result->error().kind;
        if (!failing_) {
          orvo_log::warn("audio graph read failed", {{"error", result->error().text},
                                                     {"kind", std::string(orvo_runtime::to_string(result->error().kind))}});
        }
        graph_ = std::unexpected(std::move(result->error()));
        failing_ = true;
      }
      first_read_done_ = true;
    }
    changed_.notify_all();
    if (changed) count_change();
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, stop, options_.period, [] { return false; });
  }
}

std::uint64_t graph_changes() { return g_changes.load(); }

void set_graph_change_hook(std::function<void()> hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = std::move(hook);
}

std::expected<AudioGraph, orvo_runtime::Failure> enumerate() {
  // Never destroyed, as the logger it reports to: a worker may still ask for a snapshot (and the
  // reader finish a read) while the program ends and its statics are torn down.
  static GraphCache& cache = *new GraphCache(GraphCache::Options{});
  return cache.snapshot();
}

}  // namespace media::audio
