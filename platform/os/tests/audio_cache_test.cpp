/*
 * Tests GraphCache with pw-dump replaced by scripts in a temporary bin directory put on the search
 * path. The first snapshot waits for a read; later snapshots return the last result while the next
 * read runs. Failed reads come back as their failure, with one warning per run of failures, and a
 * missing program gives NotInstalled.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "media/audio.h"
#include "orvo_log/log.h"
#include "orvo_testing/wait.h"
#include "temp_tree.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using os_actions_testing::PathPrefix;
using os_actions_testing::TempTree;

const std::string kFixture = std::string(ORVO_OS_FIXTURES) + "/pw-dump.json";
// The log text counted through CaptureScope, to check that warnings are not repeated for each
// failed read.
constexpr const char* kWarning = "audio graph read failed";

using Snapshot = std::expected<media::audio::AudioGraph, orvo_runtime::Failure>;

// The outputs of a snapshot; none for a failed read.
std::size_t sinks(const Snapshot& snapshot) { return snapshot ? snapshot->sinks.size() : 0; }

// Asks the cache until `seen` holds for its snapshot.
bool eventually(media::audio::GraphCache& cache, const std::function<bool(const Snapshot&)>& seen) {
  return orvo_testing::wait_until([&] { return seen(cache.snapshot()); });
}

TEST(GraphCache, OnlyTheFirstSnapshotWaitsForTheReader) {
  TempTree tree;
  // Each read takes two seconds, so after the first snapshot, any snapshot that waited for a read
  // would break the 1s bound below.
  tree.script("bin/pw-dump", "/bin/sleep 2; exec /bin/cat '" + kFixture + "'");
  PathPrefix path(tree.root() / "bin", /*only=*/true);
  media::audio::GraphCache cache({.period = 100ms, .first_read_limit = 30s});

  EXPECT_EQ(sinks(cache.snapshot()), 2u);
  // The reader is busy with its next two-second read meanwhile; nobody waits for it: a snapshot
  // takes far less than the read, also on a loaded machine (what a snapshot costs is measured in
  // bench/audio_graph).
  for (int i = 0; i < 20; ++i) {
    const auto start = Clock::now();
    const auto graph = cache.snapshot();
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(sinks(graph), 2u);
    std::this_thread::sleep_for(50ms);
  }
}

TEST(GraphCache, FollowsAGraphThatChanges) {
  TempTree tree;
  const auto dump = tree.root() / "dump.json";
  std::filesystem::copy_file(kFixture, dump);
  tree.script("bin/pw-dump", "exec /bin/cat '" + dump.string() + "'");
  PathPrefix path(tree.root() / "bin", /*only=*/true);
  media::audio::GraphCache cache({.period = 100ms, .first_read_limit = 30s});
  ASSERT_EQ(sinks(cache.snapshot()), 2u);

  // Writing "[]" gives a graph with no sinks rather than a failure, so the check sees a fresh
  // read, not an error.
  tree.write("dump.json", "[]");
  EXPECT_TRUE(eventually(cache, [](const auto& graph) { return graph && graph->sinks.empty(); }));
}

TEST(GraphCache, FailedReadsGiveTheirFailureAndOneWarningUntilAReadSucceeds) {
  TempTree tree;
  const auto dump = tree.root() / "dump.json";
  tree.write("dump.json", "this is not JSON");
  tree.script("bin/pw-dump", "exec /bin/cat '" + dump.string() + "'");
  PathPrefix path(tree.root() / "bin", /*only=*/true);
  orvo_log::CaptureScope capture;
  media::audio::GraphCache cache({.period = 20ms, .first_read_limit = 30s});

  EXPECT_FALSE(cache.snapshot());
  // With a 20ms period, 400ms leaves room for many failed reads, yet only one warning is expected.
  std::this_thread::sleep_for(400ms);  // many failed reads
  EXPECT_EQ(capture.count(kWarning), 1u);

  // copy_file fails by default when the target exists, hence the remove first.
  std::filesystem::remove(dump);
  std::filesystem::copy_file(kFixture, dump);
  ASSERT_TRUE(eventually(cache, [](const auto& graph) { return sinks(graph) == 2; }));
  tree.write("dump.json", "still not JSON");
  ASSERT_TRUE(eventually(cache, [](const auto& graph) { return !graph; }));
  // The test waits for a second warning, then requires exactly two: a new run of failures after a
  // success warns once more.
  EXPECT_TRUE(orvo_testing::wait_until([&] { return capture.count(kWarning) >= 2; }));
  EXPECT_EQ(capture.count(kWarning), 2u);
}

TEST(GraphCache, AMissingReaderIsNotInstalled) {
  TempTree tree;
  PathPrefix path(tree.root() / "bin", /*only=*/true);
  orvo_log::CaptureScope capture;
  media::audio::GraphCache cache({.period = 20ms, .first_read_limit = 30s});
  const auto snapshot = cache.snapshot();
  ASSERT_FALSE(snapshot);
  // With no pw-dump on the path, the runner's not-found error keeps the NotInstalled kind, and the
  // warning is still logged once.
  EXPECT_EQ(snapshot.error().kind, orvo_runtime::FailureKind::NotInstalled);
  EXPECT_EQ(capture.count(kWarning), 1u);
}

}  // namespace
