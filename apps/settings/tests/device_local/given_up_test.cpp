// A caller that gives up on a device-local operation hears "cancelled" only when no page had taken
// it (it leaves its cell and nothing is done); one its page has taken goes on, on the page's worker,
// and the caller hears that it may still be applied. Either way the runner is free for the next.
#include <gtest/gtest.h>

#include "actions/device_local_operation.h"
#include "panes/taken_operation.h"
#include "root_fixture.h"

namespace settings::settings_app {
namespace {

using namespace orvo_ui;
using device_local::testing::request;

constexpr std::string_view kTakenGoesOn = "its page has taken the change, which may still be applied";

class GivenUp : public device_local::testing::RootFixture {
 protected:
  StartAnswer start(std::uint8_t n, std::string_view kind, std::string_view payload) {
    return app_.start_resource_operation_with_document(request(n), OperationClass::Effect, kind, payload, nullptr);
  }
};

TEST_F(GivenUp, CancelledOnlyWhereNoPageTookIt) {
  struct Case {
    const char* name;
    std::string_view kind;
    std::string_view payload;
    bool taken;
    completion::Cancelled answer;
  };
  const Case cases[] = {
      {"still in its cell", "settings.bluetooth-operation", R"({"SetPowered":{"enabled":true}})", false,
       {"operation cancelled", false}},
      {"pairing taken by its page", "settings.bluetooth-operation", R"({"Pair":{"path":"/bt/new"}})",
       true, {std::string(kTakenGoesOn), true}},
      {"network switch taken by its page", "settings.network-operation", R"({"SetWifiEnabled":{"enabled":false}})",
       true, {std::string(kTakenGoesOn), true}},
      {"mesh change taken by its page", "settings.device-mesh-operation", R"({"SetWorkspace":{"id":7,"enabled":true}})",
       true, {std::string(kTakenGoesOn), true}},
  };
  std::uint8_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;
    ASSERT_EQ(start(n, c.kind, c.payload), StartAnswer(start::InFlight{}));
    const std::string key = *app_.pending_operation_key();
    // Its page takes it as every page does: from the cell, under the runner's status.
    panes::PaneOperations<panes::PaneOperation> page;
    panes::PaneOperations<actions::DeviceMeshOperation> mesh_page;
    page.attach_operation_cell(app_.pane_operation());
    page.attach_status_cell(app_.operation_status());
    mesh_page.attach_operation_cell(app_.device_mesh_operation());
    mesh_page.attach_status_cell(app_.operation_status());
    if (c.taken) {
      ASSERT_TRUE(page.take([](const auto&) { return true; }) || mesh_page.take([](const auto&) { return true; }));
    }

    EXPECT_EQ(app_.poll_operation_results(request(n), true), std::optional<OperationCompletion>(c.answer));
    EXPECT_FALSE(app_.operation_running());
    EXPECT_EQ(app_.pane_operation().snapshot(), std::nullopt) << "a cancelled operation was left for a page";
    EXPECT_EQ(app_.device_mesh_operation().snapshot(), std::nullopt) << "a cancelled operation was left for a page";
    // The page's worker ends later: its outcome has no one to go to and lands on no other status.
    page.finish(panes::PaneOutcome::success("done"));
    mesh_page.finish(panes::PaneOutcome::success("done"));
    EXPECT_EQ(app_.operation_status().snapshot(), panes::OperationStatus(panes::OperationStatus::Idle{}));
    EXPECT_EQ(app_.poll_operation_results(request(n), false), std::nullopt);
  }
}

}  // namespace
}  // namespace settings::settings_app
