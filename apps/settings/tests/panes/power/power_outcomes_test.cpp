// The Power page behind the root's runner while the power-profile service holds a change: the same
// change asked again meanwhile is an operation of its own, which waits for the same call and ends
// with its answer, while other operations run; each request ends with its own outcome.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "harness/freeze_watch.h"
#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "os_actions/power.h"
#include "panes/power/power_pane.h"
#include "power_stand_in.h"

namespace settings::panes::power::own_outcomes {
namespace {

using namespace std::chrono_literals;
using panes::testing::HeldCall;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;

using stand_in::hold_changes;
using stand_in::kService;
constexpr std::string_view kPowerKind = "settings.power-operation";

orvo_ui::RequestId request(std::uint8_t n) {
  orvo_ui::RequestId id{};
  id[0] = n;
  return id;
}

TEST(PowerSameChangeTwice, BothRequestsEndWithTheirOwnOutcomeWhileOthersRun) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kService, "--template", "power_profiles_daemon");
  PaneHarness harness;
  settings_app::SettingsApp& app = harness.app();
  // A limit no loaded machine reaches before the test lets the call go.
  PowerPane pane = PowerPane::load()
                       .with_pane_operation(harness.operation_cell())
                       .with_operation_status(harness.status_cell())
                       .with_parked_operations(app.parked_operations())
                       .with_profile_answer_limit(5min);
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return pane.facts_ready() && pane.facts().available_profiles.size() == 3; }));
  HeldCall held;
  ASSERT_TRUE(hold_changes(held));

  std::optional<orvo_ui::OperationCompletion> ended[4];
  const auto start = [&](std::uint8_t n, std::string_view payload) {
    return app.start_resource_operation_with_document(request(n), orvo_ui::OperationClass::Effect, kPowerKind, payload,
                                                      nullptr);
  };
  // A frame, as the window runs it: the page's pass, then the toolkit's poll of every request.
  const auto polled = [&](const std::function<bool()>& done) {
    return loop.frames_until([&] {
      for (std::uint8_t n = 1; n <= 3; ++n) {
        if (!ended[n]) ended[n] = app.poll_operation_results(request(n), false);
      }
      return done();
    });
  };
  constexpr std::string_view kPerformance = R"({"SetProfile":{"profile":"Performance"}})";

  ASSERT_EQ(start(1, kPerformance), orvo_ui::StartAnswer(orvo_ui::start::InFlight{}));
  ASSERT_TRUE(polled([&] { return held.entered() && !app.operation_running(); }))
      << "the first change was not set aside while its service works";
  ASSERT_EQ(start(2, kPerformance), orvo_ui::StartAnswer(orvo_ui::start::InFlight{}));
  ASSERT_TRUE(polled([&] { return !app.operation_running(); })) << "the same change asked again holds the runner";
  EXPECT_EQ(app.parked_operations().snapshot().size(), 2u);

  // The page's other changes run meanwhile.
  ASSERT_EQ(start(3, R"({"SetLockTimeout":{"label":"10 minutes"}})"), orvo_ui::StartAnswer(orvo_ui::start::InFlight{}));
  ASSERT_TRUE(polled([&] { return ended[3].has_value(); }));
  EXPECT_EQ(*ended[3], orvo_ui::OperationCompletion(orvo_ui::completion::Succeeded{"Automatic lock timeout saved."}));
  EXPECT_FALSE(held.answered());
  EXPECT_FALSE(ended[1] || ended[2]) << "a change ended before its service answered";

  held.release();
  ASSERT_TRUE(polled([&] { return ended[1] && ended[2]; })) << "a request never heard how its change ended";
  for (std::uint8_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(*ended[n], orvo_ui::OperationCompletion(orvo_ui::completion::Succeeded{"Performance is now active."})) << n;
  }
  EXPECT_TRUE(app.parked_operations().snapshot().empty());
  EXPECT_EQ(pane.active_profile(), os_actions::power::kPerformance);
}

}  // namespace
}  // namespace settings::panes::power::own_outcomes
