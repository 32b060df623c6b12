/*
 * Checks PublishedCell's versioning: each accepted publish raises the version by one and returns
 * the new version, and copies share one value. A publish refused after wake::shut_down changes
 * neither the value nor the version, and concurrent publishes from several threads are each
 * counted.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "orvo_ui/published_cell.h"
#include "orvo_ui/wake.h"

namespace orvo_ui {
namespace {

TEST(PublishedCell, PublicationsRaiseTheVersionByOne) {
  wake::install(nullptr);  // no loop, even when another test of this program ran one
  PublishedCell<std::string> cell("");
  EXPECT_EQ(cell.version(), 0u);
  EXPECT_EQ(cell.publish("a"), 1u);
  EXPECT_EQ(cell.publish("b"), 2u);
  EXPECT_EQ(cell.snapshot(), "b");
  // The copy shares state with the original rather than holding its own value, so publishing
  // through copy changes what cell reads.
  PublishedCell<std::string> copy = cell;
  EXPECT_TRUE(copy.shares_with(cell));
  copy.publish("c");
  EXPECT_EQ(cell.snapshot(), "c");
}

TEST(PublishedCell, RefusedPublicationLeavesValueAndVersion) {
  PublishedCell<int> cell(7);
  wake::shut_down();  // the loop has ended: nothing more is authorised
  EXPECT_FALSE(cell.publish(8));
  // Reinstalls the no-loop state so that later tests in the program can publish again.
  wake::install(nullptr);
  EXPECT_EQ(cell.snapshot(), 7);
  EXPECT_EQ(cell.version(), 0u);
}

TEST(PublishedCell, ConcurrentPublicationsAreAllCounted) {
  PublishedCell<std::optional<int>> cell;
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::jthread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        cell.publish(t * kEach + i);
        (void)cell.snapshot();
      }
    });
  }
  // Clearing the vector joins every jthread, so the version is read only after all 4 × 2000 = 8000
  // publishes.
  threads.clear();
  EXPECT_EQ(cell.version(), static_cast<std::uint64_t>(kThreads * kEach));
}

}  // namespace
}  // namespace orvo_ui
