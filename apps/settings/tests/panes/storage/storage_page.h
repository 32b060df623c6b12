#pragma once
// The Storage page of a pane whose measurements are in, on the stand-in storage service, built by
// the offscreen frame loop.
#include <algorithm>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "orvo_ui/widgets/button.h"
#include "panes/storage/storage_pane.h"
#include "storage_stand_in.h"

namespace settings::panes::storage::testing {


using namespace std::chrono_literals;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::texts_of;
using testing::HeldWorkers;
using testing::StorageStandIn;
using Reply = StorageStandIn::Reply;
namespace fs = std::filesystem;

// One file, Documents/report.pdf with id f1 at revision 7, whose reclaimable_bytes equals the
// usage's safe_to_free; snapshot_json(2000, true) gives 2000 for both and "online":true.
inline std::string snapshot_json(std::uint64_t safe_to_free, bool online) {
  return R"({"files":[{"display_path":"Documents/report.pdf","reclaimable_bytes":)" + std::to_string(safe_to_free) +
         R"(,"state":{"id":"f1","revision":7}}],"usage":[{"total":9000,"local":5000,"remote_only":4000,"safe_to_free":)" +
         std::to_string(safe_to_free) + R"(}],"online":)" + (online ? "true" : "false") + "}";
}

class StoragePage : public ::testing::Test {
 public:
  // The page of a pane whose measurements are in.
  void open(std::optional<fs::path> installed = std::nullopt) {
    StorageServices services;
    services.socket = {socket, 5s};
    // A tool opens unless the test has set tool_error, whose text then becomes the failure.
    services.open_tool = [this](os_actions::tool_intent::Tool) -> std::expected<void, std::string> {
      if (tool_error) return std::unexpected(*tool_error);
      return {};
    };
    // The lambda holds its own share of the HeldWorkers, so work the pane starts can still be run
    // after the pane is gone.
    services.start_worker = [held = workers](std::string name, std::function<void()> work) {
      return held->start(std::move(name), std::move(work));
    };
    // The roots are the installed-apps path (none unless given), the data directory and the cache
    // directory.
    StoragePane made({installed, harness.home().data(), harness.home().cache()}, std::move(services));
    // The snapshot is asked for before the cells are attached; its reply waits in the held workers
    // until settle() runs them.
    made.load_synced_storage();
    pane = std::make_unique<StoragePane>(
        std::move(made).with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell()));
    loop = std::make_unique<PaneInALoop>(*pane, 1280, 800);
    settle();
  }
  void settle() {
    // At most 20 rounds, ending early once a round finds no held work; the frame after the loop
    // shows whatever the last work posted.
    for (int i = 0; i < 20; ++i) {
      loop->frame();
      if (workers->run_all() == 0) break;
    }
    loop->frame();
  }
  void data_file(const std::string& name, std::size_t bytes) {
    fs::create_directories(harness.home().data());
    std::ofstream(harness.home().data() / name) << std::string(bytes, 'x');
  }
  bool shows(std::string_view text) {
    const auto texts = texts_of(*pane);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The names of the largest-items rows, in page order.
  std::vector<std::string> item_rows() {
    std::vector<std::string> names;
    const auto texts = texts_of(*pane);
    // Stopping at size minus one keeps texts[i + 1] in range; a row's name is the text just before
    // one ending in " · App data".
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
      if (texts[i + 1].ends_with(" · App data")) names.push_back(texts[i]);
    }
    return names;
  }

  PaneHarness harness;
  fs::path socket = harness.home().system(workers::kStorageSocket);
  StorageStandIn service{socket};
  std::shared_ptr<HeldWorkers> workers = std::make_shared<HeldWorkers>();
  std::unique_ptr<StoragePane> pane;
  std::unique_ptr<PaneInALoop> loop;
  // Why a tool does not open; none: it opens.
  std::optional<std::string> tool_error;
};

}  // namespace settings::panes::storage::testing
