// The application started offscreen against a stand-in time service: the user opens Time & date
// from the search field, moves on the map with the keyboard and applies a zone.
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "../harness/freeze_watch.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_testing/wait.h"
#include "os_actions/time.h"
#include "panes/time_date/zone_data.h"

namespace settings::panes::time_date {
namespace {

// Time & date found by search, the map reached with the keyboard once the facts are read, and one
// zone to the right chosen.
constexpr std::string_view kToTheMapAndOneZoneRight =
    "click 130 26\ntext time zone\nframes 2\nclick 100 99\nwait time.timezone-map\n"
    "key tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab\n"
    "key right\nkey enter\n";
// The page takes the change in the next frames and rests its zone controls until the service has
// answered: the script ends once the zone list takes input again.
constexpr std::string_view kUntilTheServiceAnswered = "frames 2\nwait time.timezone\n";

TEST(TimeDateEndToEnd, ArrowKeyAndEnterOnTheMapChangeTheZone) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/zone1970.tab")) GTEST_SKIP() << "no tzdata installed";
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", "timedated", "--parameters",
                     R"({"Timezone": "Europe/Paris"})");
  door_tests::OffscreenApp app("{}");
  // The facts are read on a worker: the script waits for the map, which comes with them. Then Tab
  // moves through the window's controls before the page (the search field and the others of the
  // window's tab order) and the Clock card's three controls to the map. The change is made on a
  // worker too: the last lines wait for the service's answer.
  ASSERT_EQ(app.run_script(std::string(kToTheMapAndOneZoneRight) + std::string(kUntilTheServiceAnswered)), 0)
      << app.process().err();

  const auto zone = os_actions::time::get_time_sync_status().zone;
  ASSERT_TRUE(zone.has_value());
  EXPECT_NE(*zone, "Europe/Paris") << app.process().err();
  const auto zones = os_actions::time::list_timezones();
  ASSERT_TRUE(zones.has_value());
  EXPECT_FALSE(read_zone_table({*zone}).empty()) << *zone << " is not a mapped zone";
}

// The process serving an application's door: the application itself.
std::optional<pid_t> door_owner(const std::filesystem::path& socket) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  std::optional<pid_t> pid;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) {
    pid = peer.pid;
  }
  ::close(fd);
  return pid;
}

// The window is left while the time service still holds the change (the user has not answered the
// password prompt): the application ends at once and cleanly, and its change worker, still waiting
// for the answer, reaches nothing that the ending tears down.
TEST(TimeDateEndToEnd, LeavingWhileTheTimeServiceHoldsAChangeEndsCleanly) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/zone1970.tab")) GTEST_SKIP() << "no tzdata installed";
  ORVO_STAND_IN_BUS(bus);
  panes::testing::HeldCall held;
  std::string parameters = held.parameters();
  // Held until the test ends, however slowly the frames run.
  parameters.insert(parameters.size() - 1, R"(, "Timezone": "Europe/Paris", "hold_seconds": 120)");
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template",
                     std::string(ORVO_SOURCE_DIR) + "/apps/settings/tests/panes/time_date/fixtures/time_service.py",
                     "--parameters", parameters);
  door_tests::OffscreenApp app("{}");
  // The window stays open until the change has reached the service; then the session ends it.
  std::optional<int> status;
  std::thread window([&] { status = app.run_script(std::string(kToTheMapAndOneZoneRight) + "sleep 600000\n"); });
  const bool entered = orvo_testing::wait_until([&] { return held.entered(); });
  EXPECT_TRUE(entered) << "the change never reached the time service";
  const auto pid = door_owner(app.runtime() / "so.orvo.settings.actions.sock");
  EXPECT_TRUE(pid.has_value()) << "the application's door is not open";
  if (pid) ::kill(*pid, SIGTERM);
  window.join();
  ASSERT_EQ(status, 0) << app.process().err();
  EXPECT_FALSE(held.answered()) << "the application waited for the held change";
}

}  // namespace
}  // namespace settings::panes::time_date
