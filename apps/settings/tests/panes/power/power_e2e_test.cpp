// The application started offscreen against the power-profile service's stand-in on a private bus,
// and driven from outside with the developer tool.
#include <chrono>
#include <csignal>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../door/offscreen_app.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "power_stand_in.h"

namespace settings::panes::power {
namespace {

using door_tests::ToolRun;
using namespace std::chrono_literals;

using stand_in::kObject;
using stand_in::kService;

TEST(PowerPaneEndToEnd, ProfileAndLockTimeoutFromOutside) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kService, "--template", "power_profiles_daemon");
  door_tests::OffscreenApp app("{}");
  ASSERT_TRUE(app.start()) << app.process().err();
  const std::vector<std::string> saver = {"--timeout", "20", "invoke", "settings.section:power", "profile",
                                          R"({"choice":"Power Saver"})"};

  const ToolRun first = app.tool(saver);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "Power Saver is now active.\n") << first.err;
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());
  auto active = client->property({kService, kObject}, kService, "ActiveProfile");
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(active->get<std::string>(), "power-saver");

  // The same change again ends by itself with its own sentence: a caller that gave up would be told
  // that instead, however long a busy machine took.
  const ToolRun again = app.tool(saver);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "Power Saver is now active.\n") << again.err;

  const ToolRun lock = app.tool({"--timeout", "20", "invoke", "settings.section:power", "lock-after",
                                 R"({"choice":"10 minutes"})"});
  EXPECT_EQ(lock.status, 0) << lock.err;
  EXPECT_EQ(lock.out, "Automatic lock timeout saved.\n") << lock.err;
  const auto saved = nlohmann::json::parse(std::ifstream(app.settings_file()), nullptr, false);
  ASSERT_TRUE(saved.is_object());
  EXPECT_EQ(saved["power"]["lock_minutes"], 10);

  app.process().signal(SIGTERM);
  EXPECT_EQ(app.process().wait(), 0) << app.process().err();
}

}  // namespace
}  // namespace settings::panes::power
