// A measurement that ends while the window waits for input shows on the page by itself: the
// window is given no event, only the page's worker ends.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "panes/workers/worker_start.h"
#include "storage_page.h"

namespace settings::panes::storage {
namespace {

using namespace testing;
using panes::testing::shows_text;

// Holds the page's workers until it is opened.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

TEST(StorageWithoutInput, AMeasurementEndingWhileTheWindowWaitsShowsOnThePage) {
  PaneHarness harness;
  fs::create_directories(harness.home().data());
  std::ofstream(harness.home().data() / "report.bin") << std::string(3000, 'x');
  auto gate = std::make_shared<Gate>();
  StorageServices services;
  services.open_tool = [](os_actions::tool_intent::Tool) -> std::expected<void, std::string> { return {}; };
  services.start_worker = [gate](std::string name, std::function<void()> work) {
    return workers::start_worker(std::move(name), [gate, work = std::move(work)] {
      gate->pass();
      work();
    });
  };
  StoragePane pane = StoragePane({std::nullopt, harness.home().data(), harness.home().cache()}, std::move(services))
                         .with_pane_operation(harness.operation_cell())
                         .with_operation_status(harness.status_cell());
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(shows_text(pane, "Measuring…"));

  // The measurement ends once the window has drawn its first frame and sleeps.
  const auto measured = [&] {
    gate->open();
    const auto texts = texts_of(pane);
    return std::find(texts.begin(), texts.end(), "report.bin") != texts.end() &&
           std::find(texts.begin(), texts.end(), "Measuring…") == texts.end();
  };
  EXPECT_TRUE(loop.idles_until(measured)) << "the page still shows what it showed before the measurement ended";
  gate->open();
}

}  // namespace
}  // namespace settings::panes::storage
