// The Power page left open while the power-profile service starts and stops on a private bus: it
// follows with no input, within two seconds each way, and claims no profile while the service is
// missing, from the window or from outside.
#include <chrono>
#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "panes/power/power_pane.h"
#include "panes/service_presence.h"
#include "power_stand_in.h"

namespace settings::panes::power {
namespace {

using namespace std::chrono_literals;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::OperationStatus;

using stand_in::kService;
constexpr std::string_view kCaption =
    "The power-profile service is not running, so power profiles cannot be changed here.";


TEST(PowerPageFollowsItsService, AServiceThatStartsIsReadAndOneThatStopsBringsTheCaptionBack) {
  PaneHarness harness;
  ORVO_STAND_IN_BUS(bus);
  PowerPane pane = PowerPane::load().with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell());
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return pane.facts_ready() && pane.facts().profile_presence.missing(); }, 5s))
      << "opens with the caption";
  EXPECT_EQ(find_widget(pane, kProfileKey), nullptr) << "no profile choice without the service";

  // Balanced is what the page's document holds: without the service that claims nothing.
  const std::string key = harness.hand_over(panes::PaneOperation(PowerOperation::SetProfile{"Balanced"}));
  ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(key); }, 5s));
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Failed{key, std::string(kCaption)}));

  ORVO_STAND_IN_MOCK(bus, kService, "--template", "power_profiles_daemon");
  EXPECT_TRUE(loop.frames_until([&] { return pane.facts_ready() && pane.facts().available_profiles.size() == 3; }, 2s))
      << "read within two seconds of the service starting, with no input";
  loop.frame();
  EXPECT_FALSE(pane.facts().profile_presence.missing());
  EXPECT_EQ(find_widget(pane, kServiceMissingId), nullptr);
  auto* profile = find_widget(pane, kProfileKey);
  ASSERT_NE(profile, nullptr);
  EXPECT_TRUE(profile->is_enabled()) << "the profile choice is live";

  bus.stop_mock(kService);
  EXPECT_TRUE(loop.frames_until([&] { return pane.facts().profile_presence.missing(); }, 2s))
      << "the caption is back within two seconds of the service stopping";
  ASSERT_TRUE(loop.frames_until([&] { return pane.facts_ready(); }, 2s));
  loop.frame();
  EXPECT_NE(find_widget(pane, kServiceMissingId), nullptr);
  EXPECT_TRUE(pane.facts().available_profiles.empty()) << "no profiles the page can no longer know";
  EXPECT_EQ(find_widget(pane, kProfileKey), nullptr);
}

TEST(PowerPageFollowsItsService, AProfileAskedForFromOutsideWithoutTheServiceFailsWithTheCaption) {
  ORVO_STAND_IN_BUS(bus);
  door_tests::OffscreenApp app("{}");
  ASSERT_TRUE(app.start()) << app.process().err();
  const std::vector<std::string> balanced = {"--timeout", "20", "invoke", "settings.section:power", "profile",
                                             R"({"choice":"Balanced"})"};
  const door_tests::ToolRun refused = app.tool(balanced);
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_EQ(refused.err, std::string(kCaption) + "\n");

  ORVO_STAND_IN_MOCK(bus, kService, "--template", "power_profiles_daemon");
  // A request does not make the page look for the service: it is refused with the caption until the
  // page has followed the service on its own.
  door_tests::ToolRun done;
  const auto until = std::chrono::steady_clock::now() + 20s;
  do {
    done = app.tool(balanced);
  } while (done.status != 0 && done.err == refused.err && std::chrono::steady_clock::now() < until);
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "Balanced is now active.\n") << done.err;

  app.process().signal(SIGTERM);
  EXPECT_EQ(app.process().wait(), 0) << app.process().err();
}

}  // namespace
}  // namespace settings::panes::power
