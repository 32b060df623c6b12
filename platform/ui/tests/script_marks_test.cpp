// A script that a program driving the window from outside steps along by marks: it waits for a file
// the driver (or a stand-in it started) makes, and leaves files of its own when it gets somewhere.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_testing/wait.h"
#include "orvo_ui/app.h"
#include "orvo_ui/launch.h"
#include "test_widget.h"

namespace orvo_ui {
namespace {

class MarksDir {
 public:
  MarksDir() {
    char pattern[] = "/tmp/orvo-script-marks-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    dir_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path() / "orvo-script-marks";
  }
  ~MarksDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string operator/(const char* name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

TEST(ScriptMarks, AScriptWaitsForTheDriversMarkAndLeavesItsOwn) {
  MarksDir marks;
  OffscreenBackend backend(200, 100);
  testing::TestWidget root;
  App app;
  FrameLoop loop(backend, root, app, TextRenderer::Metrics::Fixed);
  // The driver goes on once the script has reached its first mark, and lets it go on by its own.
  bool waited = false;
  std::jthread driver([&] {
    const bool reached = orvo_testing::wait_until([&] { return std::filesystem::exists(marks / "reached"); });
    waited = reached && !std::filesystem::exists(marks / "went-on");
    std::ofstream(marks / "go").put('\n');
  });
  const auto ran = loop.run_script(
      *launch::parse_script("touch " + (marks / "reached") + "\nwait-file " + (marks / "go") + " 600\ntouch " +
                            (marks / "went-on") + "\n"),
      backend);
  driver.join();
  EXPECT_TRUE(ran) << ran.error();
  EXPECT_TRUE(waited) << "the script went on before the driver's mark";
  EXPECT_TRUE(std::filesystem::exists(marks / "went-on"));

  const auto never = loop.run_script(*launch::parse_script("wait-file " + (marks / "never") + " 1\n"), backend);
  ASSERT_FALSE(never);
  EXPECT_EQ(never.error(), "the file " + (marks / "never") + " did not appear within 1 s");
  const auto nowhere = loop.run_script(*launch::parse_script("touch " + (marks / "no/such/folder") + "\n"), backend);
  ASSERT_FALSE(nowhere);
  EXPECT_TRUE(nowhere.error().starts_with("could not create the file " + (marks / "no/such/folder") + ": "))
      << nowhere.error();
}

TEST(ScriptMarks, MarkLinesParseOrNameTheLine) {
  const auto steps = launch::parse_script("wait-file /tmp/a\nwait-file /tmp/b 5\ntouch /tmp/c\n");
  ASSERT_TRUE(steps) << steps.error();
  ASSERT_EQ(steps->size(), 3u);
  const auto& first = std::get<launch::step::WaitFile>((*steps)[0]);
  EXPECT_EQ(first.path, "/tmp/a");
  EXPECT_EQ(first.seconds, 30u);
  EXPECT_EQ(std::get<launch::step::WaitFile>((*steps)[1]).seconds, 5u);
  EXPECT_EQ(std::get<launch::step::Touch>((*steps)[2]).path, "/tmp/c");

  for (const char* line : {"wait-file", "wait-file /tmp/a 0", "wait-file /tmp/a 601", "wait-file /tmp/a soon", "touch",
                           "touch /tmp/a /tmp/b"}) {
    const auto parsed = launch::parse_script(line);
    ASSERT_FALSE(parsed) << line;
    EXPECT_EQ(parsed.error(), std::string("malformed script line 1: ") + line);
  }
}

}  // namespace
}  // namespace orvo_ui
