// The Agent Models page without its manager works out its verdict from the system's memory facts:
// read by the snapshot's worker, never by the page itself, and a FIFO in their place is no fact.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "harness/stub_programs.h"
#include "panes/agent_models/agent_models_pane.h"
#include "panes/workers/worker_start.h"
#include "services/model_manager.h"

namespace settings::panes::agent_models {
namespace {

using testing::PaneHarness;

void settle_reads(AgentModelsPane& pane) {
  PaneHarness::pass(pane);
  for (int i = 0; i < 1000 && pane.busy(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PaneHarness::pass(pane);
  }
  ASSERT_FALSE(pane.busy());
}

TEST(AgentModelsPageReads, TheMemoryFactsAreReadByTheSnapshotWorkerOnly) {
  PaneHarness harness;
  harness.home().write("proc/meminfo", "MemTotal:       25165824 kB\n");
  testing::StubPrograms no_programs(harness.home().root() / "stubs");
  {
    // Without a worker the page assumes the usual memory rather than reading the facts itself.
    workers::testing::RefuseStarts refused;
    auto pane = AgentModelsPane::with_backend(std::make_shared<services::SystemModelManager>());
    EXPECT_TRUE(pane.loaded());
    EXPECT_EQ(pane.snapshot().hardware.memory_gib, 8);
  }
  {
    auto pane = AgentModelsPane::with_backend(std::make_shared<services::SystemModelManager>());
    settle_reads(pane);
    EXPECT_EQ(pane.snapshot().hardware.memory_gib, 24);
  }
  const auto meminfo = harness.home().system("/proc/meminfo");
  std::filesystem::remove(meminfo);
  ASSERT_EQ(::mkfifo(meminfo.c_str(), 0600), 0);
  auto pane = AgentModelsPane::with_backend(std::make_shared<services::SystemModelManager>());
  settle_reads(pane);
  EXPECT_TRUE(pane.loaded());
  EXPECT_EQ(pane.snapshot().hardware.memory_gib, 8);
}

}  // namespace
}  // namespace settings::panes::agent_models
