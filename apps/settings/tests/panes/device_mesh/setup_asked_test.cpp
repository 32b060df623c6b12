// The system setup (and with it the administrator's password) is asked for only by a change of what
// its policy carries: a Continuity switch and the role that already holds start none and end with
// their own outcome. After a role change the administrator refused, the role box opens at the first
// click, and the role that holds chosen again is said to be saved.
#include <string>

#include <gtest/gtest.h>

#include "../../settings_app/root_support.h"
#include "device_mesh/mesh_env.h"
#include "device_mesh/mesh_pane_fixture.h"
#include "harness/pane_harness.h"
#include "harness/stub_programs.h"
#include "orvo_ui/widgets/dropdown.h"
#include "panes/device_mesh/device_mesh_pane.h"

namespace settings::panes::device_mesh {
namespace {

using panes::OperationStatus;
using panes::testing::answered_beside;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::texts_of;
using testing::MeshPaneFixture;
using SetRole = DeviceMeshOperation::SetRole;
using SetService = DeviceMeshOperation::SetService;

OperationStatus ended_saved(const std::string& key) {
  return OperationStatus(OperationStatus::Succeeded{key, std::string(kOperationSucceeded)});
}

bool says_not_saved(orvo_ui::Widget& pane) {
  for (const auto& text : texts_of(pane)) {
    if (text.starts_with("Not saved")) return true;
  }
  return false;
}

TEST(SetupAsked, AContinuitySwitchStartsNoSetupWithOrWithoutTheSetupProgram) {
  for (const bool setup_program : {true, false}) {
    SCOPED_TRACE(setup_program ? "with the setup program" : "without it");
    MeshPaneFixture fixture;
    if (!setup_program) fixture.stubs().remove("pkexec");
    auto pane = fixture.attached_pane();
    PaneInALoop loop(pane, 1280, 3200);
    loop.frame();
    const std::string status_before = pane.status_message();
    for (const char* service : {"continuity.enabled", "continuity.media", "continuity.clipboard"}) {
      const std::string key = fixture.hand_over(SetService{service, true});
      ASSERT_TRUE(loop.frames_until([&] { return !fixture.harness().app().device_mesh_operation().snapshot(); }));
      EXPECT_EQ(fixture.harness().status(), ended_saved(key)) << service;
      EXPECT_FALSE(pane.policy_running()) << service;
    }
    loop.frame();
    EXPECT_TRUE(fixture.pkexec_calls().empty()) << "the administrator was asked for a Continuity choice";
    EXPECT_EQ(pane.status_message(), status_before);
    EXPECT_FALSE(says_not_saved(pane));
    EXPECT_TRUE(answered_beside(pane, "device_mesh.continuity.clipboard", kContinuitySaved));
    EXPECT_TRUE(pane.continuity().enabled && pane.continuity().clipboard && pane.continuity().media);
  }
}

TEST(SetupAsked, TheRoleThatHoldsStartsNoSetupAndOneBeingSavedEndsWithItsSetup) {
  MeshPaneFixture fixture;
  fixture.two_workspaces();
  fixture.hold_pkexec({0});
  auto pane = fixture.attached_pane();

  // The role the device has: nothing changes, nothing is asked.
  const std::string same = fixture.hand_over(SetRole{"Personal device"});
  PaneHarness::pass(pane);
  EXPECT_EQ(fixture.harness().status(), ended_saved(same));
  EXPECT_FALSE(pane.policy_running());

  // A change that leaves what is being saved as it is (a workspace the new role binds already), made
  // while the setup runs: no second setup; it ends with the first.
  const std::string server = fixture.hand_over(SetRole{"Always-on server"});
  PaneHarness::pass(pane);
  ASSERT_TRUE(pane.policy_running());
  const std::string again = fixture.hand_over(DeviceMeshOperation::SetWorkspace{4, true});
  PaneHarness::pass(pane);
  EXPECT_FALSE(pane.reapply_pending());
  EXPECT_EQ(fixture.parked().size(), 2u) << "both wait parked for the setup";
  EXPECT_EQ(fixture.harness().status(), OperationStatus(OperationStatus::Running{again}));
  fixture.release_pkexec(1);
  MeshPaneFixture::settle(pane);
  EXPECT_EQ(fixture.harness().status(), ended_saved(again));
  EXPECT_EQ(fixture.parked(), (panes::ParkedOperations{{server, ended_saved(server)}}));
  EXPECT_EQ(fixture.pkexec_calls().size(), 1u);
  EXPECT_EQ(pane.status_message(), "Saved");

  // The role that now holds, once more: answered at once, the setup's sentence stays.
  const std::string held = fixture.hand_over(SetRole{"Always-on server"});
  PaneHarness::pass(pane);
  EXPECT_EQ(fixture.harness().status(), ended_saved(held));
  EXPECT_FALSE(pane.policy_running());
  EXPECT_EQ(fixture.pkexec_calls().size(), 1u);
}

// After a role the administrator refused, choosing the role that holds starts no setup and the line
// beside the role says what holds, no longer that a change was not saved.
TEST(SetupAsked, TheRoleThatHoldsAfterARefusalIsSaidToBeSaved) {
  MeshPaneFixture fixture;
  fixture.two_workspaces();
  fixture.hold_pkexec({126});
  auto pane = fixture.attached_pane();
  PaneInALoop loop(pane, 1280, 3200);
  const std::string refused = fixture.hand_over(SetRole{"Always-on server"});
  fixture.release_pkexec(1);
  ASSERT_TRUE(loop.frames_until([&] { return !fixture.harness().status().is_running(refused) && !pane.policy_running(); }));
  ASSERT_TRUE(says_not_saved(pane));

  const std::string held = fixture.hand_over(SetRole{"Personal device"});
  ASSERT_TRUE(loop.frames_until([&] { return !fixture.harness().status().is_running(held); }));
  loop.frame();
  EXPECT_EQ(fixture.harness().status(), ended_saved(held));
  EXPECT_EQ(fixture.pkexec_calls().size(), 1u) << "nothing more was asked";
  EXPECT_FALSE(says_not_saved(pane));
  EXPECT_TRUE(answered_beside(pane, "device_mesh.role", "Saved"));
}

// Script line clicking the middle of a rectangle.
std::string click_at(const orvo_ui::Rect& rect) {
  const auto at = rect.center();
  return "click " + std::to_string(static_cast<int>(at.x)) + " " + std::to_string(static_cast<int>(at.y));
}

// In a window that scrolls to show the role box, as a laptop's does: a press on the box after the
// choice (which left the keyboard focus on it) opens it, rather than passing the focus to the page.
TEST(SetupAsked, TheRoleBoxOpensAtTheFirstClickAfterARefusal) {
  testing::MeshEnv home;
  panes::testing::StubPrograms stubs(home.root() / "stubs");
  stubs.answer("pkexec", "", 126, "Request dismissed");

  settings_app::testing::RootInALoop loop(1280, 800);
  loop.frame();
  loop.run(loop.click_row(sections::SettingsSection::DevicesSync));
  const auto role_box = [&] { return dynamic_cast<orvo_ui::Dropdown*>(find_widget(loop.root(), "device_mesh.role")); };
  ASSERT_TRUE(loop.frames_until([&] { return role_box() != nullptr; }));
  // The page scrolls (the role box is far down), until the box and its popup are in the window.
  for (int turn = 0; turn < 100 && role_box()->get_rect().y1 > 700; ++turn) loop.run("scroll 700 400 40");
  ASSERT_LE(role_box()->get_rect().y1, 700) << "the role box never came into view";

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    loop.run(click_at(role_box()->get_rect()));
    ASSERT_TRUE(role_box()->is_open()) << "the role box did not open";
    loop.run(click_at(role_box()->entry_rect(2)));
    ASSERT_FALSE(role_box()->is_open());
    ASSERT_TRUE(loop.frames_until([&] {
      return answered_beside(loop.root(), "device_mesh.role", "Not saved: Request dismissed") &&
             role_box()->cell().snapshot() == "Personal device";
    })) << "the refusal was not shown";
    EXPECT_EQ(stubs.log().size(), static_cast<std::size_t>(round));
    ASSERT_TRUE(role_box()->has_focus());

    loop.run(click_at(role_box()->get_rect()));
    EXPECT_TRUE(role_box()->is_open()) << "the first click after the refusal did not open the role box";
    EXPECT_TRUE(role_box()->has_focus());
    // Closed again as the person would, for the next round.
    if (role_box()->is_open()) loop.run("key escape");
  }
}

}  // namespace
}  // namespace settings::panes::device_mesh
