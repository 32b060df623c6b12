// The Time & date page left open while the time service starts and stops on a private bus: it
// follows with no input, each way.
#include <functional>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "panes/service_presence.h"
#include "panes/time_date/time_date_pane.h"

namespace settings::panes::time_date {
namespace {

using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;

// One name serves both the watch and the service started and stopped below, so the page follows
// exactly that service.
constexpr const char* kTimeBusName = "org.freedesktop.timedate1";

TEST(TimeDatePageFollowsItsService, AServiceThatStartsIsReadAndOneThatStopsBringsTheCaptionBack) {
  PaneHarness harness;
  ORVO_STAND_IN_BUS(bus);
  LocalTimeFacts local;
  local.service_zones = {"Europe/Oslo", "Europe/Paris"};
  TimeServiceAccess access;
  // The pane follows this name on the system bus, and that is how it sees the service come and go
  // without any input.
  access.watch_service = [] { return ServiceWatch::on_bus(ServiceBus::System, kTimeBusName); };
  auto pane = TimeDatePane::reading(local, std::move(access));
  PaneInALoop loop(*pane, 1280, 800);
  // No service is running yet, so the facts arrive with presence reported missing.
  ASSERT_TRUE(loop.frames_until([&] { return pane->facts() && pane->presence().missing(); }))
      << "opens with the caption";

  // The timedated template runs with its defaults; no zone or NTP parameters are given.
  ORVO_STAND_IN_MOCK(bus, kTimeBusName, "--template", "timedated");
  // Presence alone is not enough: the facts must also be re-read and answered, so unanswered must
  // be empty.
  EXPECT_TRUE(loop.frames_until([&] { return !pane->presence().missing() && !pane->facts()->status.unanswered; }))
      << "read once the service has started, with no input";
  // One frame so the caption's removal reaches the widget tree before it is searched.
  loop.frame();
  EXPECT_EQ(find_widget(*pane, kServiceMissingId), nullptr);
  EXPECT_TRUE(pane->facts()->automatic) << "the stand-in synchronises the clock";

  bus.stop_mock(kTimeBusName);
  EXPECT_TRUE(loop.frames_until([&] { return pane->presence().missing(); }))
      << "the caption is back once the service has stopped, with no input";
  loop.frame();
  EXPECT_NE(find_widget(*pane, kServiceMissingId), nullptr);
  // Once the service is gone, automatic is read as off, just as for a service that does not
  // answer.
  EXPECT_FALSE(pane->facts()->automatic) << "automatic time is no longer claimed";
}

}  // namespace
}  // namespace settings::panes::time_date
