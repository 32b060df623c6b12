// The application quits while the time service still holds a time-zone change asked for from
// outside: the caller hears that the outcome is not known, since the service may still apply it.
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "../harness/freeze_watch.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_testing/wait.h"

namespace settings::panes::time_date {
namespace {

TEST(QuitWithAChangeInFlight, TheCallerHearsThatTheOutcomeIsNotKnown) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/zone1970.tab")) GTEST_SKIP() << "no tzdata installed";
  ORVO_STAND_IN_BUS(bus);
  panes::testing::HeldCall held;
  std::string parameters = held.parameters();
  parameters.insert(parameters.size() - 1, R"(, "Timezone": "Europe/Paris", "hold_seconds": 60)");
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template",
                     std::string(ORVO_SOURCE_DIR) + "/apps/settings/tests/panes/time_date/fixtures/time_service.py",
                     "--parameters", parameters);
  door_tests::OffscreenApp app("{}");
  ASSERT_TRUE(app.start()) << app.process().err();

  door_tests::ToolRun run;
  std::thread caller([&] {
    run = app.tool(
        {"--timeout", "60", "invoke", "settings.section:time_date", "timezone", R"({"choice":"Europe/Oslo"})"});
  });
  const bool entered = orvo_testing::wait_until([&] { return held.entered(); });
  EXPECT_TRUE(entered) << "the change never reached the time service";
  EXPECT_EQ(app.stop(), 0) << app.process().err();
  if (!entered) held.release();
  caller.join();

  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.err, "The application quit before the time service answered; the change may still be applied.\n");
  EXPECT_FALSE(held.answered()) << "the answer came before the service had answered";
}

}  // namespace
}  // namespace settings::panes::time_date
