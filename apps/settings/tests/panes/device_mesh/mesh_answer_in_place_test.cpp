// The answers of the Devices & Sync page stand on or beside the control that asked them, so nothing
// the person did not touch moves: the pairing buttons' sentences, and the master Continuity switch,
// whose change re-states every facet, in a narrow window too. After a role change the administrator
// refused, choosing the role that holds again in the window says it is saved, as the same request
// from outside does.
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../../settings_app/root_support.h"
#include "device_mesh/mesh_env.h"
#include "device_mesh/peers_fixture.h"
#include "harness/pane_harness.h"
#include "harness/stub_programs.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/device_mesh/device_mesh_pane.h"

namespace settings::panes::device_mesh::answer_in_place {
namespace {

using panes::testing::answered_beside;
using panes::testing::find_widget;
using panes::testing::PlacesBelow;
using panes::testing::shows_text;
using panes::testing::texts_of;
using sections::SettingsSection;

std::string click_at(const orvo_ui::Rect& rect) {
  const auto at = rect.center();
  return fmt::format("click {} {}", static_cast<int>(at.x), static_cast<int>(at.y));
}

TEST(MeshAnswerInPlace, APairingButtonsSentenceMovesNoControlBelowIt) {
  for (const char* id : {"device_mesh.approve_personal_device", "device_mesh.approve_enrollment"}) {
    SCOPED_TRACE(id);
    testing::PeersFixture fixture;
    fixture.two_workspaces();
    auto pane = fixture.attached_pane();
    panes::testing::PaneInALoop ui(pane, 1280, 2400);
    ui.frame();
    orvo_ui::Widget* button = find_widget(pane, id);
    ASSERT_NE(button, nullptr);
    const orvo_ui::Rect pressed = button->get_rect();
    // (The home server card has no control under it when the device serves nothing.)
    const PlacesBelow below(pane, id);

    ui.click(*button);
    const std::string missing = "Could not start nearby discovery: the program orvo-enroll is not installed";
    ASSERT_TRUE(ui.frames_until([&] { return shows_text(pane, missing); }));
    ui.frame();
    EXPECT_TRUE(answered_beside(pane, id, missing));
    EXPECT_EQ(find_widget(pane, id)->get_rect(), pressed);
    EXPECT_TRUE(below.unmoved(pane));
  }
}

constexpr const char* kFacets[] = {"clipboard",     "notifications",     "wifi_settings",
                                   "media",         "display_input",     "file_transfer",
                                   "realtime_sessions", "typed_gamepad", "app_continuations"};

// Every facet on and the master switch off: flipping it turns each facet's "Prepared, but stopped"
// into "Active for …", which wraps otherwise in a narrow window.
TEST(MeshAnswerInPlace, TheMasterSwitchMovesNoFacetBelowIt) {
  constexpr std::string_view kMaster = "device_mesh.continuity.enabled";
  for (const std::uint32_t width : {700u, 1280u}) {
    SCOPED_TRACE(width);
    testing::MeshEnv home;
    std::string section = R"({"continuity": {"enabled": false)";
    for (const char* facet : kFacets) section += fmt::format(R"(, "{}": true)", facet);
    home.write("config/orvo/settings.json", section + "}}");
    settings_app::testing::RootInALoop loop(width, 800);
    loop.frame();
    loop.run(loop.click_row(SettingsSection::DevicesSync));
    loop.run("frames 2");
    orvo_ui::Widget* master = find_widget(loop.root(), kMaster);
    ASSERT_NE(master, nullptr);
    std::vector<std::pair<std::string, orvo_ui::Rect>> facets;
    for (const char* facet : kFacets) {
      const std::string id = fmt::format("device_mesh.continuity.{}", facet);
      ASSERT_NE(find_widget(loop.root(), id), nullptr) << id;
      facets.emplace_back(id, find_widget(loop.root(), id)->get_rect());
    }

    loop.run(click_at(master->get_rect()));
    ASSERT_TRUE(loop.frames_until([&] {
      auto* toggle = dynamic_cast<orvo_ui::Toggle*>(find_widget(loop.root(), kMaster));
      return toggle && toggle->value() && shows_text(loop.root(), kContinuitySaved);
    }));
    loop.run("frames 2");
    for (const auto& [id, rect] : facets) EXPECT_EQ(find_widget(loop.root(), id)->get_rect(), rect) << id;
  }
}

TEST(MeshAnswerInPlace, TheRoleThatHoldsChosenAgainInTheWindowIsSaved) {
  testing::MeshEnv home;
  panes::testing::StubPrograms stubs(home.root() / "stubs");
  stubs.answer("pkexec", "", 126, "Request dismissed");
  settings_app::testing::RootInALoop loop(1280, 800);
  loop.frame();
  loop.run(loop.click_row(SettingsSection::DevicesSync));
  const auto role_box = [&] { return dynamic_cast<orvo_ui::Dropdown*>(find_widget(loop.root(), "device_mesh.role")); };
  ASSERT_TRUE(loop.frames_until([&] { return role_box() != nullptr; }));
  for (int turn = 0; turn < 100 && role_box()->get_rect().y1 > 700; ++turn) loop.run("scroll 700 400 40");
  ASSERT_LE(role_box()->get_rect().y1, 700);

  const auto choose = [&](std::size_t entry) {
    loop.run(click_at(role_box()->get_rect()));
    ASSERT_TRUE(role_box()->is_open());
    loop.run(click_at(role_box()->entry_rect(entry)));
  };
  choose(2);
  ASSERT_TRUE(loop.frames_until([&] {
    return answered_beside(loop.root(), "device_mesh.role", "Not saved: Request dismissed") &&
           role_box()->cell().snapshot() == "Personal device";
  }));
  choose(0);
  ASSERT_TRUE(loop.frames_until([&] { return answered_beside(loop.root(), "device_mesh.role", "Saved"); }));
  for (const auto& text : texts_of(loop.root())) EXPECT_FALSE(text.starts_with("Not saved")) << text;
  EXPECT_EQ(stubs.log().size(), 1u) << "the role that holds asks the administrator nothing";
}

}  // namespace
}  // namespace settings::panes::device_mesh::answer_in_place
