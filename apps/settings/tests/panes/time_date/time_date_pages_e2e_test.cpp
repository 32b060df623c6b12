// The application started offscreen on a machine without a system bus: the Time & date page opens
// with the caption that says the time service is missing, and a time zone asked for from outside
// ends with that one-line sentence, never with the platform's raw words.
#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "orvo_testing/scoped_env.h"

namespace settings::panes::time_date {
namespace {

TEST(TimeDateWithoutASystemBus, AZoneFromOutsideEndsWithTheMissingServiceSentence) {
  door_tests::OffscreenApp app("{}");
  orvo_testing::ScopedEnv no_bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (app.home() / "no-bus").native());
  ASSERT_TRUE(app.start()) << app.process().err();

  auto run = app.tool({"--timeout", "30", "invoke", "settings.section:time_date", "timezone",
                       R"({"choice":"Europe/Oslo"})"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  const std::string said = run.out + run.err;
  EXPECT_NE(said.find("The time service is not running, so automatic time and the time zone cannot be changed here."),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  for (const char* raw : {"(no such file or directory)", "No such file", "PID 1", "org.freedesktop", "Host is down"}) {
    EXPECT_EQ(said.find(raw), std::string::npos) << raw << " in " << said;
  }
  app.process().signal(SIGTERM);
  EXPECT_EQ(app.process().wait(), 0) << app.process().err();
}

}  // namespace
}  // namespace settings::panes::time_date
