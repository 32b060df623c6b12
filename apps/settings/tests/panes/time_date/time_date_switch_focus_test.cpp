// The 24-hour switch in the whole window: the shell saves the clock format and builds the page
// anew, and the switch keeps the focus through it, so the next Space flips it back. Run by the
// window's own script runner, in real time, with nothing settled first.
#include <string>

#include <gtest/gtest.h>

#include "../../settings_app/root_support.h"
#include "harness/pane_harness.h"
#include "harness/second_click.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/launch.h"
#include "orvo_ui/widgets/toggle.h"

namespace settings::panes::time_date {
namespace {

constexpr std::string_view kHourCycle = "time.h24";

TEST(HourCycleSwitchInTheWindow, KeepsTheFocusWhenThePageIsBuiltAnewAndTakesTheNextSpace) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", "timedated", "--parameters",
                     R"({"Timezone": "Europe/Paris"})");
  testing::PaneHome home;
  settings_app::testing::RootInALoop ui;
  ui.frame();
  ui.root().select_section(sections::SettingsSection::TimeDate);
  const auto toggle = [&] { return dynamic_cast<orvo_ui::Toggle*>(testing::find_widget(ui.root(), kHourCycle)); };
  ASSERT_TRUE(ui.frames_until([&] { return toggle() && toggle()->is_enabled(); }))
      << ui.state()["selected_category"] << " toggle " << (toggle() != nullptr);
  ui.run("frames 2");
  const auto script = [&](const std::string& lines) {
    auto steps = orvo_ui::launch::parse_script(lines);
    ASSERT_TRUE(steps.has_value()) << steps.error();
    const auto ran = ui.loop().run_script(*steps, ui.backend());
    ASSERT_TRUE(ran.has_value()) << ran.error();
  };
  const auto focused_id = [&] {
    const orvo_ui::Widget* focused = ui.loop().focused();
    return focused ? focused->widget_id().value_or("") : std::string("(none)");
  };
  const bool before = toggle()->value();

  script(testing::click_line(toggle()->get_rect().center()) + "\nsleep 300\n");
  ASSERT_NE(toggle(), nullptr);
  EXPECT_EQ(toggle()->value(), !before);
  EXPECT_EQ(focused_id(), kHourCycle);

  script("sleep 1200\nkey space\nsleep 300\n");
  ASSERT_NE(toggle(), nullptr);
  EXPECT_EQ(toggle()->value(), before);
  EXPECT_EQ(focused_id(), kHourCycle);
}

}  // namespace
}  // namespace settings::panes::time_date
