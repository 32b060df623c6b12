// The Power page while the power-profile service takes its time over a change: the profile shows
// as asked for and rests, the page says it waits for the service instead of the previous outcome,
// and once the service answers the page shows the new outcome and takes input again.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "harness/freeze_watch.h"
#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/widgets/dropdown.h"
#include "panes/power/power_pane.h"
#include "power_stand_in.h"

namespace settings::panes::power {
namespace {

using namespace std::chrono_literals;
using panes::OperationStatus;
using panes::testing::find_widget;
using panes::testing::HeldCall;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;

using stand_in::hold_changes;
using stand_in::kService;
const std::string kWaiting = "Waiting for the power-profile service to apply the change\u2026";

TEST(PowerProfileChangeInFlight, ThePageSaysItWaitsForTheServiceUntilItAnswers) {
  PaneHarness harness;
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kService, "--template", "power_profiles_daemon");
  PowerPane pane = PowerPane::load().with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell());
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return pane.facts_ready() && pane.facts().available_profiles.size() == 3; }, 5s));

  // A change the service makes at once: its outcome is the page's sentence.
  const std::string first = harness.hand_over(panes::PaneOperation(PowerOperation::SetProfile{"Power Saver"}));
  ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(first); }, 10s));
  ASSERT_EQ(harness.status(), OperationStatus(OperationStatus::Succeeded{first, "Power Saver is now active."}));
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Power Saver is now active."); }, 2s));

  // From now on the service holds each change until it is let go.
  HeldCall held;
  ASSERT_TRUE(hold_changes(held));

  const std::string second = harness.hand_over(panes::PaneOperation(PowerOperation::SetProfile{"Performance"}));
  ASSERT_TRUE(loop.frames_until([&] { return held.entered() && shows_text(pane, kWaiting); }, 10s))
      << "the page never said that it waits for the service";
  EXPECT_FALSE(held.answered());
  EXPECT_FALSE(shows_text(pane, "Power Saver is now active.")) << "the previous outcome is still shown";
  auto* profile = dynamic_cast<orvo_ui::Dropdown*>(find_widget(pane, kProfileKey));
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->cell().snapshot(), "Performance") << "the profile shows as asked for";
  EXPECT_FALSE(profile->is_enabled()) << "the profile rests while the service works";
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Running{second}));

  held.release();
  ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(second); }, 10s));
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Succeeded{second, "Performance is now active."}));
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Performance is now active."); }, 2s));
  EXPECT_FALSE(shows_text(pane, kWaiting));
  profile = dynamic_cast<orvo_ui::Dropdown*>(find_widget(pane, kProfileKey));
  ASSERT_NE(profile, nullptr);
  EXPECT_TRUE(profile->is_enabled());
  EXPECT_EQ(profile->cell().snapshot(), "Performance");
}

}  // namespace
}  // namespace settings::panes::power
