// Every zone of the installed time-zone database can be chosen from outside, also those that share
// another zone's clocks since 1970 (Europe/Oslo) and the aliases (Etc/UTC): the application started
// offscreen against a stand-in time service, driven by the client tool.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "os_actions/time.h"

namespace settings::panes::time_date {
namespace {

// The zones the stand-in was asked to set, in order (dbusmock's own call log).
std::vector<std::string> zones_asked() {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return {"<no bus>"};
  using Call = sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>;
  auto calls = bus->call<std::vector<Call>>({"org.freedesktop.timedate1", "/org/freedesktop/timedate1"},
                                            "org.freedesktop.DBus.Mock", "GetCalls", std::chrono::seconds(5));
  if (!calls) return {"<" + calls.error().text() + ">"};
  std::vector<std::string> zones;
  for (const auto& call : std::get<0>(*calls)) {
    if (call.get<1>() == "SetTimezone") zones.push_back(call.get<2>().at(0).get<std::string>());
  }
  return zones;
}

TEST(TimeZoneFromOutside, ZonesBeyondTheMappedTableAreAccepted) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/tzdata.zi")) GTEST_SKIP() << "no tz database installed";
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", "timedated", "--parameters",
                     R"({"Timezone": "Europe/Paris"})");
  door_tests::OffscreenApp app("{}");
  ASSERT_TRUE(app.start()) << app.process().err();

  for (const std::string zone : {"Europe/Oslo", "Etc/UTC"}) {
    auto run = app.tool({"--timeout", "30", "invoke", "settings.section:time_date", "timezone",
                         R"({"choice":")" + zone + R"("})"});
    EXPECT_EQ(run.status, 0) << zone << ": " << run.out << run.err;
    EXPECT_EQ(run.out, "time zone updated\n") << run.err;
    EXPECT_EQ(os_actions::time::get_time_sync_status().zone, zone);
  }
  EXPECT_EQ(zones_asked(), (std::vector<std::string>{"Europe/Oslo", "Etc/UTC"}));
  app.process().signal(SIGTERM);
  EXPECT_EQ(app.process().wait(), 0) << app.process().err();
}

}  // namespace
}  // namespace settings::panes::time_date
