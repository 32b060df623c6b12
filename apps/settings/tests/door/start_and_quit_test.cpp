// Starting and quitting the whole application: it shows its window on a machine without a session
// bus, and it quits at once while a call to a slow service is in flight, with its files written.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "offscreen_app.h"

namespace settings::door_tests {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Sets or removes environment variables for the life of the object (children inherit them).
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
    for (const auto& [name, value] : changes) {
      const char* before = std::getenv(name.c_str());
      saved_[name] = before ? std::optional<std::string>(before) : std::nullopt;
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The model service as a program that takes 30 s to answer; it leaves a mark when it is called (with
// the shell's own redirection, so the mark's time is the call's).
class SlowModelService {
 public:
  explicit SlowModelService(const std::filesystem::path& dir) : bin_(dir / "bin"), mark_(dir / "called") {
    std::filesystem::create_directories(bin_);
    const auto program = bin_ / "orvo-model-manager";
    std::ofstream(program) << "#!/bin/sh\n: > '" << mark_.native() << "'\nsleep 30\n";
    ::chmod(program.c_str(), 0755);
  }
  std::string path_with_it() const { return bin_.native() + ":" + std::getenv("PATH"); }
  bool called() const { return std::filesystem::exists(mark_); }
  const std::filesystem::path& mark() const { return mark_; }
  // When the program was started (the mark's time).
  std::chrono::system_clock::time_point called_at() const {
    return std::chrono::file_clock::to_sys(std::filesystem::last_write_time(mark_));
  }

 private:
  std::filesystem::path bin_;
  std::filesystem::path mark_;
};

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(StartWithoutSessionBus, ThirtyStartsInARowEachShowTheWindow) {
  // No session bus and no display, so nothing can start one through X11 either.
  ScopedEnvironment no_bus({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                            {"DISPLAY", std::nullopt},
                            {"WAYLAND_DISPLAY", std::nullopt}});
  // Thirty starts where the machine gives them time; a busy one, where a start under the sanitizers
  // may take half a minute, runs as many as fit in two and a half minutes and five at least, so the
  // run stays within the test's limit.
  constexpr int kStarts = 30;
  constexpr int kStartsAtLeast = 5;
  constexpr auto kStartsTime = 150s;
  const auto first = Clock::now();
  for (int start = 1; start <= kStarts; ++start) {
    if (start > kStartsAtLeast && Clock::now() - first > kStartsTime) break;
    SCOPED_TRACE(start);
    OffscreenApp app;
    app.keep_last_frame();
    // A start that hangs is still running when the run's wait of a minute ends.
    ASSERT_EQ(app.run_script("frames 2\n"), 0) << app.process().err();
    EXPECT_TRUE(std::filesystem::exists(app.last_frame()));
    EXPECT_TRUE(std::filesystem::exists(app.home() / "state.json"));
  }
}

TEST(QuitWhileACallIsInFlight, ASignalEndsTheRunAtOnceWithItsFilesWritten) {
  OffscreenApp app;
  SlowModelService service(app.home());
  ScopedEnvironment path({{"PATH", service.path_with_it()}});
  ASSERT_TRUE(app.start()) << app.process().err();
  // Listing the actions reads the model service first, on the door's thread of the request.
  std::filesystem::create_directories(app.home() / "tree");
  ChildProcess tree(ORVO_SETTINGS_ACTIONS, {"tree"},
                    environment_with({{"XDG_RUNTIME_DIR", app.runtime().native()}}), app.home() / "tree");
  // A busy machine may take a while to start the tool and the program.
  ASSERT_TRUE(wait_until([&] { return service.called(); }, 60s))
      << "the model service was never asked; the tool said: " << tree.err();

  app.process().signal(SIGTERM);
  EXPECT_EQ(app.process().wait({}, 60s), 0) << app.process().err();
  // The time is taken from the call: a quit that waited for it would end no sooner than the read's
  // ten-second limit on it, while one that did not has only its own quitting to do.
  EXPECT_LT(std::chrono::system_clock::now() - service.called_at(), 10s) << "the quit waited for the service";
  EXPECT_TRUE(std::filesystem::exists(app.home() / "state.json"));
}

TEST(QuitWhileACallIsInFlight, CtrlQEndsTheRunAtOnceWithItsFilesWritten) {
  OffscreenApp app;
  app.keep_last_frame();
  SlowModelService service(app.home());
  ScopedEnvironment path({{"PATH", service.path_with_it()}});
  // The models page asks the model service as it opens (its worker starts the program in the frame
  // that opens it); Ctrl+Q comes once the program has left its mark, so the call is out. The time is
  // taken from the call: a quit that waited for it would end no sooner than the page's ten-second
  // limit on it.
  ASSERT_TRUE(app.start_script("click 130 26\ntext agent models\nkey enter\nwait-file " + service.mark().native() +
                               " 120\nkey ctrl+q\nframes 1\n"))
      << app.process().err();
  const std::optional<int> status = app.process().wait({}, 150s);
  const auto ended = std::chrono::system_clock::now();
  EXPECT_EQ(status, 0) << app.process().err();
  ASSERT_TRUE(service.called()) << "the model service was never asked";
  EXPECT_LT(service.called_at(), ended) << "the call was not out while the window ran";
  EXPECT_LT(ended - service.called_at(), 10s) << "the run waited for the service";
  EXPECT_TRUE(std::filesystem::exists(app.last_frame()));
  EXPECT_TRUE(std::filesystem::exists(app.home() / "state.json"));
}

}  // namespace
}  // namespace settings::door_tests
