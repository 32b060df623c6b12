// Automatic brightness on a device with a light sensor but no backlight: nothing would follow the
// sensor, so the switch rests with the brightness slider's sentence, and a request from outside
// fails with that sentence and saves nothing, also when it arrives before the page has probed the
// device. The application started offscreen answers the same to the tool.
#include <csignal>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "display_fixture.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "os_actions/display.h"
#include "settings_store/settings_path.h"

namespace settings::panes::display::testing {
namespace {

using panes::testing::answered_beside;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;

constexpr std::string_view kSwitch = "settings.display.auto_brightness";

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AutomaticBrightnessWithoutABacklight, RestsWithTheBrightnessSentenceAndIsRefusedSavingNothing) {
  PaneHarness harness;
  write_snapshot(kTwoOutputs);
  auto machine = std::make_shared<FakeMachine>();
  machine->sensor = true;
  machine->backlight = false;
  // The probe waits until the test lets it run; every other worker starts as usual.
  auto probes = std::make_shared<std::deque<std::function<void()>>>();
  DisplayServices services = fake_services(machine);
  services.start_worker = [probes, start = real_display_services().start_worker](std::string name,
                                                                                  std::function<void()> job) {
    if (name == kProbeThread) {
      probes->push_back(std::move(job));
      return std::expected<void, std::string>();
    }
    return start(std::move(name), std::move(job));
  };
  DisplayPane pane = DisplayPane(std::move(services))
                         .with_pane_operation(harness.operation_cell())
                         .with_operation_status(harness.status_cell());
  const auto preferences = settings_store::settings_path().value();
  const std::string saved_before = contents(preferences);

  // Asked for from outside before the page knows the device: it waits for the probe, then fails.
  const std::string key = harness.hand_over(panes::PaneOperation(actions::DisplayOperation::SetAutoBrightness{true}));
  PaneHarness::pass(pane);
  PaneHarness::pass(pane);
  EXPECT_TRUE(harness.status().is_running(key)) << "answered before the device was known";
  ASSERT_EQ(probes->size(), 1u);
  probes->front()();
  PaneHarness::pass(pane);
  EXPECT_EQ(harness.status(), ended(false, key, std::string(kNoBacklightSentence)));
  EXPECT_FALSE(pane.display_preferences().auto_brightness);
  EXPECT_EQ(lib::read_bool(*pane.own_document(), orvo_doc::kRoot, kAutoBrightnessKey), false);
  EXPECT_EQ(contents(preferences), saved_before) << "the preferences were written";

  // On the page the switch rests, the sentence under it and the slider.
  PaneInALoop window(pane, 1280, 2400);
  window.frame();
  orvo_ui::Widget* automatic = find_widget(pane, kSwitch);
  ASSERT_NE(automatic, nullptr);
  EXPECT_FALSE(automatic->is_enabled());
  EXPECT_FALSE(find_widget(pane, "settings.display.brightness")->is_enabled());
  EXPECT_TRUE(answered_beside(pane, kSwitch, kNoBacklightSentence, 96));

  // Turning it off asks nothing of the sensor and is the usual preference.
  const std::string off = harness.hand_over(panes::PaneOperation(actions::DisplayOperation::SetAutoBrightness{false}));
  window.frame();
  EXPECT_EQ(harness.status(), ended(true, off, "Automatic brightness disabled."));
}

// The tool asks the application, whose device has the light sensor of the stand-in sensor service
// and no backlight.
TEST(AutomaticBrightnessWithoutABacklight, TheToolIsAnsweredWithTheBrightnessSentence) {
  if (os_actions::display::has_backlight()) GTEST_SKIP() << "this machine has a backlight";
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "net.hadess.SensorProxy", "--template", "iio-sensors-proxy", "--parameters",
                     R"({"has_ambient_light": true})");
  door_tests::OffscreenApp app("{}");
  ASSERT_TRUE(app.start()) << app.process().err();
  const std::string saved_before = contents(app.settings_file());

  const door_tests::ToolRun refused =
      app.tool({"--timeout", "20", "invoke", "settings.section:displays", "auto_brightness", R"({"value":true})"});
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_EQ(refused.err, std::string(kNoBacklightSentence) + "\n");
  EXPECT_EQ(contents(app.settings_file()), saved_before) << "the preferences were written";

  app.process().signal(SIGTERM);
  EXPECT_EQ(app.process().wait(), 0) << app.process().err();
}

}  // namespace
}  // namespace settings::panes::display::testing
