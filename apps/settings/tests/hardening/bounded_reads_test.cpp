// Files the application reads but does not own, each replaced by what a damaged system or another
// program of the user can put there: a FIFO with no writer, a link to /dev/zero, a 100 MiB file and
// a folder. Every reader answers at once that it cannot know, holds no more than its cap, and says
// why in the log; none blocks or grows with the file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../device_local/temp_home.h"
#include "catalogues/queries/assistive_programs.h"
#include "orvo_log/log.h"
#include "orvo_testing/scoped_env.h"
#include "orvo_ui/launch.h"
#include "os_actions/battery.h"
#include "os_actions/os_release.h"
#include "os_actions/time.h"
#include "panes/time_date/zone_data.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using settings::device_local::testing::TempHome;

constexpr std::string_view kUnreadable = "a file could not be read and is treated as unreadable";
// A reader that blocked would never answer; one that answers at all answers in milliseconds.
constexpr auto kHangBound = 10s;

enum class Fault { Fifo, LinkToZero, HugeFile, Folder };

std::string name_of(Fault fault) {
  switch (fault) {
    case Fault::Fifo: return "Fifo";
    case Fault::LinkToZero: return "LinkToDevZero";
    case Fault::HugeFile: return "HundredMiBFile";
    case Fault::Folder: return "Folder";
  }
  return "?";
}

void place_fault(Fault fault, const fs::path& path) {
  fs::create_directories(path.parent_path());
  switch (fault) {
    case Fault::Fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case Fault::LinkToZero:
      fs::create_symlink("/dev/zero", path);
      break;
    case Fault::HugeFile: {
      // Sparse: 100 MiB to read, nothing on the disk.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::ftruncate(fd, 100L * 1024 * 1024), 0);
      ::close(fd);
      break;
    }
    case Fault::Folder:
      fs::create_directories(path);
      break;
  }
}

long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One reader: where its file lives under the temporary root (and what else must be there for it to
// look at that file), and how it answers. `ask` answers "" when it said it cannot know, else what it
// wrongly made of the file.
struct Reader {
  const char* name;
  std::function<fs::path(const TempHome&)> prepare;
  std::function<std::string()> ask;
  // Whether it names the file in the log (the UI script's failure goes to standard error instead).
  bool logs = true;
};

const Reader kReaders[] = {
    {"OnScreenKeyboardEntry",
     [](const TempHome& home) { return home.root() / "data/applications/so.orvo.osk.desktop"; },
     [] {
       const std::vector<fs::path> dirs{system_paths::system_path("/data")};
       return settings::catalogues::queries::assistive::on_screen_keyboard_installed({}, dirs) ? "installed" : "";
     }},
    {"ZoneTable",
     [](const TempHome& home) {
       place_fault(Fault::Folder, home.root() / "usr/share/zoneinfo/zone.tab");
       return home.root() / "usr/share/zoneinfo/zone1970.tab";
     },
     [] { return settings::panes::time_date::read_zone_table_text() ? "a table" : ""; }},
    {"ZoneDatabase", [](const TempHome& home) { return home.root() / "usr/share/zoneinfo/tzdata.zi"; },
     [] {
       auto zones = os_actions::time::list_timezones();
       return zones ? std::to_string(zones->size()) + " zones" : "";
     }},
    {"TimeZoneName", [](const TempHome& home) { return home.root() / "etc/timezone"; },
     [] { return settings::panes::time_date::zone_from_system_files().value_or(""); }},
    {"OsRelease", [](const TempHome& home) { return home.root() / "etc/os-release"; },
     [] {
       return os_actions::os_release::read_pretty_name(os_actions::os_release::NameSearch::FirstNonEmpty)
           .value_or("");
     }},
    {"PowerSupplyValue",
     [](const TempHome& home) {
       home.write("sys/class/power_supply/BAT0/type", "Battery\n");
       return home.root() / "sys/class/power_supply/BAT0/charge_control_end_threshold";
     },
     [] {
       auto capability = os_actions::battery::charge_capability();
       return capability ? "a charge cap" : "";
     }},
    {"UiScript", [](const TempHome& home) { return home.root() / "script"; },
     [] {
       auto options = orvo_ui::launch::options_from_environment();
       if (options) return std::string("a script");
       return options.error().exit_status == 2 && options.error().message.find("ORVO_UI_SCRIPT") != std::string::npos
                  ? std::string()
                  : options.error().message;
     },
     false},
};

struct Case {
  const Reader* reader;
  Fault fault;
};

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const auto& reader : kReaders) {
    for (Fault fault : {Fault::Fifo, Fault::LinkToZero, Fault::HugeFile, Fault::Folder}) cases.push_back({&reader, fault});
  }
  return cases;
}

class BoundedReads : public ::testing::TestWithParam<Case> {};

TEST_P(BoundedReads, TheReaderAnswersAtOnceThatItCannotKnow) {
  const auto& [reader, fault] = GetParam();
  TempHome home;
  const fs::path file = reader->prepare(home);
  place_fault(fault, file);
  orvo_testing::ScopedEnv backend("ORVO_UI_BACKEND", "offscreen");
  orvo_testing::ScopedEnv script("ORVO_UI_SCRIPT", (home.root() / "script").native());
  orvo_log::CaptureScope log;
  const long peak_before = peak_rss_kib();

  // Asked on a thread of its own, so that a reader that blocks fails the test instead of holding it.
  auto answer = std::make_shared<std::promise<std::string>>();
  auto answered = answer->get_future();
  std::thread([answer, ask = reader->ask] { answer->set_value(ask()); }).detach();
  if (answered.wait_for(kHangBound) != std::future_status::ready) {
    // Let a reader caught in opening the FIFO go before failing.
    if (fault == Fault::Fifo) ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    FAIL() << reader->name << " did not answer: it waits on the file";
  }
  EXPECT_EQ(answered.get(), "") << reader->name << " made something of the file";
  EXPECT_LT(peak_rss_kib() - peak_before, 32 * 1024) << "the reader held the file";
  if (reader->logs) {
    EXPECT_GE(log.count(kUnreadable), 1u) << "the log does not say why";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, BoundedReads, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.reader->name) + "_" + name_of(info.param.fault);
                         });

}  // namespace
