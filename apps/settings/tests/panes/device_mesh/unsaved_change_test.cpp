// A change the system setup does not take leaves shown what holds: the role the device had before
// (or what the last setup that succeeded handed over), with the reason beside the role. A Continuity
// switch is saved by the page itself: what became of that save is said beside the switch.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device_mesh/mesh_pane_fixture.h"
#include "harness/pane_harness.h"
#include "orvo_ui/widgets/dropdown.h"
#include "panes/device_mesh/continuity.h"
#include "panes/device_mesh/device_mesh_pane.h"
#include "settings_app/settings_app.h"
#include "settings_store/settings_path.h"

namespace settings::panes::device_mesh {
namespace {

using namespace std::chrono_literals;
using orvo_relay_protocol::config::DeviceRole;
using panes::OperationStatus;
using panes::testing::answered_beside;
using panes::testing::find_widget;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;
using testing::MeshPaneFixture;
using SetRole = DeviceMeshOperation::SetRole;
using SetService = DeviceMeshOperation::SetService;

// Tall enough for the whole page, as the window's page area scrolls to show it.
constexpr std::uint32_t kWholePage = 3200;
constexpr std::string_view kRoleControl = "device_mesh.role";
constexpr std::string_view kNoPkexec = "Not saved: could not start system setup: program \"pkexec\" was not found";
constexpr std::string_view kRefused = "Not saved: Request dismissed";
constexpr std::string_view kPersonalCaption = "Choose Always-on server to make this device your always-on sync home.";
constexpr std::string_view kServerCaption =
    "Open workspaces, app progress, and full file copies stay available from this device.";

std::string role_shown(orvo_ui::Widget& pane) {
  auto* role = dynamic_cast<orvo_ui::Dropdown*>(find_widget(pane, kRoleControl));
  return role ? role->cell().snapshot() : "(no role control)";
}

TEST(UnsavedChange, ARoleTheSetupDoesNotTakeLeavesTheRoleThatHoldsShown) {
  const struct {
    const char* name;
    std::vector<int> statuses;         // of the setup's calls, in order
    std::vector<std::string> roles;    // chosen one after the other
    bool while_running;                // each next role is chosen while the first setup still runs
    std::string_view shown;            // the role shown at the end
    std::string_view sentence;         // beside it
    std::string_view caption;
  } cases[] = {
      {"no pkexec", {}, {"Always-on server"}, false, "Personal device", kNoPkexec, kPersonalCaption},
      {"the administrator refuses", {126}, {"Always-on server"}, false, "Personal device", kRefused, kPersonalCaption},
      {"a saved role holds when the next is refused", {0, 126}, {"Always-on server", "Available while active"}, false,
       "Always-on server", kRefused, kServerCaption},
      {"a saved role holds when the change made meanwhile is refused", {0, 126},
       {"Always-on server", "Available while active"}, true, "Always-on server", kRefused, kServerCaption},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshPaneFixture fixture;
    fixture.two_workspaces();
    if (c.statuses.empty()) {
      fixture.stubs().remove("pkexec");
    } else {
      fixture.hold_pkexec(c.statuses);
    }
    auto pane = fixture.attached_pane();
    PaneInALoop loop(pane, 1280, kWholePage);
    std::string key;
    for (std::size_t n = 1; n <= c.roles.size(); ++n) {
      key = fixture.hand_over(SetRole{c.roles[n - 1]});
      if (c.while_running) {
        // Taken while the first setup is still out: it waits for the next one.
        ASSERT_TRUE(loop.frames_until([&] { return !fixture.harness().app().device_mesh_operation().snapshot(); }));
        ASSERT_TRUE(pane.policy_running());
        EXPECT_EQ(pane.reapply_pending(), n > 1);
      } else {
        if (!c.statuses.empty()) fixture.release_pkexec(n);
        ASSERT_TRUE(loop.frames_until([&] { return !fixture.harness().status().is_running(key); }));
        ASSERT_TRUE(loop.frames_until([&] { return !pane.policy_running(); }));
      }
    }
    if (c.while_running) {
      for (std::size_t n = 1; n <= c.roles.size(); ++n) fixture.release_pkexec(n);
    }
    ASSERT_TRUE(loop.frames_until([&] { return !pane.policy_running() && role_shown(pane) == c.shown; }))
        << role_shown(pane);
    EXPECT_EQ(fixture.pkexec_calls().size(), c.statuses.empty() ? 0u : c.roles.size());
    EXPECT_EQ(pane.relay_config(), pane.held_config());
    EXPECT_EQ(pane.status_message(), c.sentence);
    EXPECT_TRUE(answered_beside(pane, kRoleControl, c.sentence));
    EXPECT_TRUE(shows_text(pane, c.caption));
    // Only a server shows its home peer state.
    EXPECT_EQ(shows_text(pane, "Home peer"), c.shown != "Personal device");
    // The change not saved has failed, and says why.
    EXPECT_EQ(fixture.harness().status(), OperationStatus(OperationStatus::Failed{key, std::string(c.sentence)}));
    if (c.statuses.empty()) {
      EXPECT_TRUE(pane.relay_config().workspaces.empty()) << "the server's bindings stayed";
    }
  }
}

TEST(UnsavedChange, AnOutsideChangeEndsWhenItsSetupEnds) {
  using namespace orvo_ui;
  const struct {
    const char* name;
    int status;  // of the setup
    OperationCompletion ended;
    std::string_view shown;
  } cases[] = {
      {"the administrator refuses", 126, completion::Failed{"device_local_operation_failed", std::string(kRefused)},
       "Personal device"},
      {"the setup applies", 0, completion::Succeeded{std::string(kOperationSucceeded)}, "Always-on server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshPaneFixture fixture;
    fixture.two_workspaces();
    fixture.hold_pkexec({c.status});
    auto pane = fixture.attached_pane();
    PaneInALoop loop(pane, 1280, kWholePage);
    settings_app::SettingsApp& app = fixture.harness().app();
    const RequestId role{1};
    ASSERT_EQ(app.start_resource_operation_with_document(role, OperationClass::Effect, DeviceMeshOperation::kKind,
                                                         R"({"SetRole":{"role":"Always-on server"}})", nullptr),
              StartAnswer(start::InFlight{}));

    // While the administrator is asked the caller has no answer, and the runner is free for others.
    std::optional<OperationCompletion> ended;
    ASSERT_TRUE(loop.frames_until([&] {
      ended = app.poll_operation_results(role, false);
      return ended || (!fixture.pkexec_calls().empty() && !app.operation_running());
    }));
    ASSERT_EQ(ended, std::nullopt) << "answered before the setup ended";
    loop.frame();
    EXPECT_EQ(app.poll_operation_results(role, false), std::nullopt);
    EXPECT_TRUE(pane.policy_running());

    fixture.release_pkexec(1);
    ASSERT_TRUE(loop.frames_until([&] { return (ended = app.poll_operation_results(role, false)).has_value(); }));
    EXPECT_EQ(*ended, c.ended);
    EXPECT_FALSE(pane.policy_running()) << "ended before its setup";
    EXPECT_TRUE(loop.frames_until([&] { return role_shown(pane) == c.shown; })) << role_shown(pane);
    EXPECT_TRUE(app.parked_operations().snapshot().empty());
  }
}

TEST(UnsavedChange, AContinuitySwitchSaysBesideItWhetherItsChoiceWasSaved) {
  const struct {
    const char* name;
    bool settings_writable;
    std::string service;
    std::string_view control;
  } cases[] = {
      {"saved, with no system setup to start", true, "continuity.enabled", "device_mesh.continuity.enabled"},
      {"not saved", false, "continuity.clipboard", "device_mesh.continuity.clipboard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshPaneFixture fixture;
    fixture.stubs().remove("pkexec");
    const auto settings = settings_store::settings_path();
    ASSERT_TRUE(settings.has_value());
    if (!c.settings_writable) std::filesystem::create_directories(*settings);
    auto pane = fixture.attached_pane();
    PaneInALoop loop(pane, 1280, kWholePage);

    const std::string key = fixture.hand_over(SetService{c.service, true});
    ASSERT_TRUE(loop.frames_until([&] { return !fixture.harness().status().is_running(key); }));
    loop.frame();
    if (c.settings_writable) {
      EXPECT_TRUE(load_continuity().enabled) << "the switch's choice is in the settings file";
      EXPECT_EQ(fixture.harness().status(),
                OperationStatus(OperationStatus::Succeeded{key, std::string(kOperationSucceeded)}));
      EXPECT_TRUE(answered_beside(pane, c.control, kContinuitySaved));
    } else {
      ASSERT_TRUE(pane.continuity_error().has_value());
      const std::string& error = *pane.continuity_error();
      EXPECT_TRUE(error.starts_with("Continuity choices were not saved: ")) << error;
      EXPECT_EQ(fixture.harness().status(), OperationStatus(OperationStatus::Failed{key, error}));
      EXPECT_TRUE(answered_beside(pane, c.control, error));
      EXPECT_FALSE(answered_beside(pane, "device_mesh.continuity.enabled", error));
    }
    // The policy does not carry Continuity: no system setup was started, and nothing is said of one.
    EXPECT_FALSE(pane.policy_running());
    EXPECT_FALSE(answered_beside(pane, kRoleControl, kNoPkexec));
    EXPECT_NE(pane.status_message(), kNoPkexec);
  }
}

}  // namespace
}  // namespace settings::panes::device_mesh
