// A Continuity switch pressed on the page, in the running root at the standard window size, stays
// under the pointer while the page answers it: the master switch changes the descriptions of every
// facet it governs, and neither they nor its answer move it or bring another switch under the
// pointer.
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../settings_app/root_support.h"
#include "device_mesh/mesh_env.h"
#include "harness/pane_harness.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/device_mesh/device_mesh_pane.h"

namespace settings::panes::device_mesh::continuity_in_place_tests {
namespace {

using panes::testing::answered_beside;
using panes::testing::find_widget;
using panes::testing::shows_text;
using sections::SettingsSection;
using namespace std::chrono_literals;

constexpr std::string_view kMaster = "device_mesh.continuity.enabled";
constexpr std::string_view kClipboard = "device_mesh.continuity.clipboard";

std::string continuity_with(int facets_on) {
  static const char* const kFacets[] = {"clipboard",     "notifications",     "wifi_settings",
                                        "media",         "display_input",     "file_transfer",
                                        "realtime_sessions", "typed_gamepad", "app_continuations"};
  std::string section = R"({"input": {"tap_to_click": false}, "continuity": {"enabled": false)";
  for (int i = 0; i < 9; ++i) section += fmt::format(R"(, "{}": {})", kFacets[i], i < facets_on ? "true" : "false");
  return section + "}}";
}

TEST(ContinuityInPlace, AllowContinuityStaysUnderThePointerWhileThePageAnswers) {
  for (const int facets_on : {9, 8}) {
    SCOPED_TRACE(facets_on);
    testing::MeshEnv home;
    home.write("config/orvo/settings.json", continuity_with(facets_on));
    const auto settings = [&] {
      std::ifstream in(home.root() / "config/orvo/settings.json");
      return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
    };
    const auto audit = [&] {
      const auto json = settings();
      return json.is_object() && json.contains("continuity") ? json["continuity"].value("audit", nlohmann::json::array())
                                                             : nlohmann::json::array();
    };

    settings_app::testing::RootInALoop loop;
    loop.frame();
    loop.run(loop.click_row(SettingsSection::DevicesSync));
    loop.run("frames 2");
    orvo_ui::Widget* master = find_widget(loop.root(), kMaster);
    ASSERT_NE(master, nullptr);
    const orvo_ui::Rect master_before = master->get_rect();
    const orvo_ui::Rect clipboard_before = find_widget(loop.root(), kClipboard)->get_rect();
    const orvo_ui::Point at = master_before.center();
    const std::string click = fmt::format("click {} {}", static_cast<int>(at.x), static_cast<int>(at.y));
    loop.run(click);
    ASSERT_TRUE(loop.frames_until([&] {
      auto* toggle = dynamic_cast<orvo_ui::Toggle*>(find_widget(loop.root(), kMaster));
      return toggle && toggle->value() && shows_text(loop.root(), kContinuitySaved) && audit().size() == 1;
    }));
    loop.run("frames 3");

    // The same rectangles before and after: the page neither scrolled nor pushed the facets down.
    EXPECT_EQ(find_widget(loop.root(), kMaster)->get_rect(), master_before);
    EXPECT_EQ(find_widget(loop.root(), kClipboard)->get_rect(), clipboard_before);
    EXPECT_TRUE(answered_beside(loop.root(), kMaster, kContinuitySaved));

    // A second click at the same spot meets the master switch again (or nothing), never Clipboard.
    loop.run(click);
    (void)loop.frames_until([&] { return audit().size() >= 2; }, 2s);
    loop.run("frames 3");
    for (const auto& entry : audit()) EXPECT_TRUE(entry["capability"].is_null()) << entry.dump();
    EXPECT_EQ(settings()["continuity"]["clipboard"], true);
  }
}

}  // namespace
}  // namespace settings::panes::device_mesh::continuity_in_place_tests
