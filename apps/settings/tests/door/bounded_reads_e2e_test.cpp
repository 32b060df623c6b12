// The whole application with special files where it reads another program's file: a FIFO for the
// on-screen keyboard's desktop entry holds neither the tree nor the quit, and a script that is no
// file stops the start with one line.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "offscreen_app.h"
#include "orvo_testing/scoped_env.h"

namespace settings::door_tests {
namespace {

using namespace std::chrono_literals;

TEST(BoundedReadsFromOutside, AFifoForTheKeyboardEntryHoldsNeitherTheTreeNorTheQuit) {
  OffscreenApp app;
  const auto data = app.home() / "data";
  std::filesystem::create_directories(data / "applications");
  ASSERT_EQ(::mkfifo((data / "applications/so.orvo.osk.desktop").c_str(), 0600), 0);
  orvo_testing::ScopedEnv data_home("XDG_DATA_HOME", data.native());
  ASSERT_TRUE(app.start()) << app.process().err();

  // A window that opened the FIFO would wait on it for ever: the tree and the quit have only to end.
  // The tool gives up on the tree after 30 s, and the quit is waited for a minute.
  const ToolRun tree = app.tool({"tree"});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_NE(tree.out.find("settings.section:accessibility"), std::string::npos);

  EXPECT_EQ(app.stop(), 0) << app.process().err();
}

TEST(BoundedReadsFromOutside, AScriptThatIsNoFileStopsTheStartWithOneLine) {
  OffscreenApp app;
  std::filesystem::create_directories(app.home() / "run");
  ChildProcess run(ORVO_SETTINGS, {},
                   environment_with({{"ORVO_UI_BACKEND", "offscreen"},
                                     {"ORVO_UI_SCRIPT", "/dev/zero"},
                                     {"XDG_RUNTIME_DIR", app.runtime().native()},
                                     {"XDG_CONFIG_HOME", app.config().native()},
                                     {"HOME", app.home().native()}}),
                   app.home() / "run");
  const auto status = run.wait({}, 30s);
  ASSERT_TRUE(status.has_value()) << "the start waits on the script";
  EXPECT_EQ(*status, 2);
  const std::string err = run.err();
  EXPECT_NE(err.find("ORVO_UI_SCRIPT file /dev/zero"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

}  // namespace
}  // namespace settings::door_tests
