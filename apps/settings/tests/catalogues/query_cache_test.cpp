// The cache the interface thread builds catalogues over: slow queries are read only by a refresh,
// on the refreshing thread; reads answer what it kept and never wait for the source.
#include <atomic>
#include <future>
#include <latch>

#include <gtest/gtest.h>

#include "catalogue_support.h"
#include "catalogues/queries/list_queries.h"
#include "catalogues/queries/media_queries.h"
#include "catalogues/queries/mesh_model_queries.h"
#include "catalogues/queries/query_cache.h"
#include "catalogues/resource_tree.h"

namespace settings::catalogues {
namespace {

using sections::SettingsSection;

// A source that counts its reads; the Bluetooth read can be held until the test lets it go.
struct CountingSource {
  // Each Bluetooth read is counted before it waits on the optional hold. A test can therefore spin
  // on reads to learn that a refresh is already inside the source, and the read still returns
  // whatever answer holds once the hold is released.
  struct Devices final : queries::DeviceQueries {
    std::vector<queries::BluetoothDeviceEntry> answer;
    mutable std::atomic<int> reads{0};
    std::latch* hold = nullptr;
    std::vector<queries::BluetoothDeviceEntry> bluetooth_devices() const override {
      ++reads;
      if (hold) hold->wait();
      return answer;
    }
  } devices;
  // Media reads are counted apart from the slow ones. The first test checks that a read through
  // the cache reaches this source even before any refresh.
  struct Media final : queries::MediaQueries {
    mutable std::atomic<int> reads{0};
    media::audio::AudioGraph audio_graph() const override {
      ++reads;
      return {};
    }
  } media;
  // Both printer_queues and print_jobs raise printer_reads, so one refresh that reads printers
  // adds 2 to that count.
  struct Lists final : queries::ListQueries {
    mutable std::atomic<int> printer_reads{0};
    mutable std::atomic<int> user_reads{0};
    std::vector<queries::LocalUser> local_users() const override {
      ++user_reads;
      return {};
    }
    std::vector<os_actions::printing::PrinterQueue> printer_queues() const override {
      ++printer_reads;
      return {};
    }
    std::vector<os_actions::printing::PrintJob> print_jobs() const override {
      ++printer_reads;
      return {};
    }
  } lists;
  struct Mesh final : queries::MeshModelQueries {
    mutable std::atomic<int> reads{0};
    // Always answers a snapshot, so a cache that answers none shows that nothing was kept yet, not
    // that the source had nothing.
    std::optional<queries::ModelSnapshot> model_snapshot() const override {
      ++reads;
      return queries::ModelSnapshot{};
    }
  } mesh;
  // Input comes from the offline queries and is not counted; only these four sources are watched.
  CatalogueQueries queries{devices, media, offline_queries().input, lists, mesh};

  // Media is left out of the sum, so a slow_reads of 0 proves no slow source was touched even
  // though media was read.
  int slow_reads() const { return devices.reads + lists.printer_reads + lists.user_reads + mesh.reads; }
};

TEST(QueryCache, SlowQueriesAreReadOnlyByARefreshOfTheSectionsThatUseThem) {
  CountingSource source;
  source.devices.answer = {{"/org/bluez/hci0/dev_AA", "Headset", true, false}};
  // A one-hour limit means no read in these tests is ever cut short by the cache.
  queries::QueryCache cache(source.queries, std::chrono::hours(1));

  // Before a refresh: nothing kept, nothing slow asked.
  EXPECT_TRUE(cache.queries().devices.bluetooth_devices().empty());
  // Empty here even though the source always answers a snapshot: the cache has kept nothing yet.
  EXPECT_FALSE(cache.queries().mesh.model_snapshot());
  (void)build_settings_actions(SettingsSection::Bluetooth, testing::Inputs(cache.queries().devices).get());
  (void)cache.queries().lists.local_users();
  (void)cache.queries().media.audio_graph();
  // Still 0 after building the Bluetooth catalogue and reading users, so those reads were answered
  // from the cache's empty store.
  EXPECT_EQ(source.slow_reads(), 0);
  EXPECT_EQ(source.media.reads, 1) << "the sound graph is kept current by its own reader";

  cache.refresh(SettingsSection::Bluetooth);
  EXPECT_EQ(source.devices.reads, 1);
  // Only the device read ran: 1 in total.
  EXPECT_EQ(source.slow_reads(), 1) << "only the section's own queries";
  const auto bluetooth = build_settings_actions(SettingsSection::Bluetooth, testing::Inputs(cache.queries().devices).get());
  EXPECT_EQ(bluetooth.children.size(), 1u) << "the catalogue finds the device the refresh read";

  // Clearing the source's answer leaves the kept list untouched, because only a refresh reads
  // again.
  source.devices.answer.clear();
  EXPECT_EQ(cache.queries().devices.bluetooth_devices().size(), 1u) << "kept until the next refresh";
  cache.refresh(SettingsSection::Network);
  EXPECT_EQ(source.slow_reads(), 1) << "a section without slow queries reads none";

  // The full refresh reads every slow query once more. The cleared device answer now empties the
  // kept list: devices 2, printers 2, users 1, mesh 1.
  cache.refresh(std::nullopt);
  EXPECT_TRUE(cache.queries().devices.bluetooth_devices().empty());
  EXPECT_EQ(source.devices.reads, 2);
  // The 2 includes the direct read made before any refresh.
  EXPECT_EQ(source.media.reads, 2) << "a refresh makes the source's first read";
  EXPECT_EQ(source.lists.printer_reads, 2) << "queues and jobs";
  EXPECT_EQ(source.lists.user_reads, 1);
  EXPECT_EQ(source.mesh.reads, 1);
  EXPECT_TRUE(cache.queries().mesh.model_snapshot());
}

TEST(QueryCache, AReadNeverWaitsForARefreshInProgress) {
  CountingSource source;
  source.devices.answer = {{"/org/bluez/hci0/dev_AA", "Headset", true, false}};
  std::latch release(1);
  // From here on each Bluetooth read blocks inside the source until release counts down.
  source.devices.hold = &release;
  queries::QueryCache cache(source.queries, std::chrono::hours(1));

  // The refresh runs on its own thread; the spin ends once the read is counted, which happens
  // before it blocks on the hold.
  auto refreshing = std::async(std::launch::async, [&] { cache.refresh(std::nullopt); });
  while (source.devices.reads == 0) std::this_thread::yield();
  // The refresh is now inside the source: the interface thread's reads answer at once, with what
  // was kept before.
  EXPECT_TRUE(cache.queries().devices.bluetooth_devices().empty());
  (void)cache.queries().mesh.model_snapshot();
  // Release first, then get(): get() waits for the refresh to finish and rethrows anything it
  // threw, so the next check sees the completed refresh.
  release.count_down();
  refreshing.get();
  EXPECT_EQ(cache.queries().devices.bluetooth_devices().size(), 1u);
}

}  // namespace
}  // namespace settings::catalogues
