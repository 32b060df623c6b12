// The application offscreen with an older WebDAV account file: adding a WebDAV account from outside
// builds the accounts page, whose first open imports the older account, and opens the form.
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "accounts/secret_vault.h"
#include "child_process.h"
#include "entry.h"

namespace {

using settings::door_tests::ChildProcess;
using settings::door_tests::environment_with;

// Each test gets its own temporary directory, which holds the runtime, config, state and tool
// directories and the picture, and is deleted after the test.
class AccountsPaneEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the array must be writable.
    char pattern[] = "/tmp/orvo-accounts-e2e-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(runtime());
    // The runtime directory is restricted to its owner before the application puts its socket
    // there.
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path runtime() const { return dir_ / "runtime"; }
  std::filesystem::path config() const { return dir_ / "config"; }
  std::filesystem::path picture() const { return dir_ / "accounts.png"; }

  // Points the child processes at the offscreen backend, a PNG output path and the temporary
  // directories for HOME and the XDG paths, with a session bus path that does not exist; DISPLAY,
  // WAYLAND_DISPLAY and ORVO_UI_SCRIPT are given no value.
  std::vector<std::string> environment() const {
    return environment_with({{"ORVO_UI_BACKEND", "offscreen"},
                             {"ORVO_UI_PNG", picture().native()},
                             {"XDG_RUNTIME_DIR", runtime().native()},
                             {"XDG_CONFIG_HOME", config().native()},
                             {"HOME", dir_.native()},
                             {"XDG_STATE_HOME", (dir_ / "state").native()},
                             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                             {"ORVO_UI_SCRIPT", std::nullopt},
                             {"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", std::nullopt}});
  }

  struct Run {
    std::optional<int> status;
    std::string out, err;
  };
  // Runs the actions tool with the given arguments in its own working directory and returns its
  // exit status and both outputs once it has ended.
  Run tool(std::vector<std::string> args) const {
    std::filesystem::create_directories(dir_ / "tool");
    ChildProcess process(ORVO_SETTINGS_ACTIONS, args, environment(), dir_ / "tool");
    Run run{process.wait(), "", ""};
    run.out = process.out();
    run.err = process.err();
    return run;
  }

  std::filesystem::path dir_;
};

// The older account file is written before the application starts, so there is something for the
// first open of the page to import.
TEST_F(AccountsPaneEndToEnd, AddFromOutsideImportsTheOlderAccountAndOpensTheForm) {
  std::filesystem::create_directories(config() / "orvo" / "files");
  std::ofstream(config() / "orvo" / "files" / "accounts.json")
      << R"({"version":1,"accounts":[{"id":"w1","label":"Old files","base_url":"https://files.example.org/dav","username":"o"}]})";

  std::filesystem::create_directories(dir_ / "app");
  ChildProcess app(ORVO_SETTINGS, {}, environment(), dir_ / "app");
  ASSERT_TRUE(app.started());
  // The application is ready for the tool once its actions socket appears in the runtime
  // directory.
  const auto socket = runtime() / (std::string(settings::kAppId) + ".actions.sock");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline) {
    // A zero-millisecond wait returns a status only if the application has already ended, which
    // stops the loop early with its error output.
    ASSERT_FALSE(app.wait({}, std::chrono::milliseconds(0))) << "the application ended early: " << app.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(socket)) << app.err();

  // The add request is sent to the accounts section, which builds the page.
  const Run added = tool({"invoke", "settings.section:external_accounts", "add-webdav"});
  EXPECT_EQ(added.status, 0) << added.out << added.err;

  // The page's first open imports the older account; the root then lists it.
  Run tree;
  // Polls the tool's tree up to 100 times, 50 ms apart (about five seconds), until the imported
  // account is listed.
  for (int i = 0; i < 100; ++i) {
    tree = tool({"tree"});
    if (tree.out.find("settings.account:w1") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_NE(tree.out.find("settings.account:w1"), std::string::npos) << tree.out;
  // The import leaves this marker file behind in the accounts config directory.
  EXPECT_TRUE(std::filesystem::exists(config() / "orvo" / "accounts" / "legacy-settings-import-v1"));

  // SIGTERM must end the application with status 0, and the offscreen backend must have written
  // its picture by then.
  app.signal(SIGTERM);
  EXPECT_EQ(app.wait(), 0) << app.err();
  EXPECT_TRUE(std::filesystem::exists(picture()));
  // When ORVO_KEEP_PNG is set, the picture is copied to that path so it survives the temporary
  // directory's removal.
  if (const char* keep = std::getenv("ORVO_KEEP_PNG")) std::filesystem::copy_file(picture(), keep,
                                                                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
