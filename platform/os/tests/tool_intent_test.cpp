// Opening a tool through its desktop entry; the Wi-Fi continuity backend without a broker.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "desktop_entry/desktop_entry.h"
#include "orvo_testing/scoped_env.h"
#include "orvo_testing/wait.h"
#include "os_actions/tool_intent.h"
#include "os_actions/wifi_continuity.h"
#include "temp_tree.h"

namespace {

using namespace std::chrono_literals;
using namespace os_actions::tool_intent;
using orvo_testing::ScopedEnv;

// The scripts write to a .part file and rename it, so a read sees either nothing or the whole
// output. The loop waits for the closing <end> marker and returns an empty string if wait_until
// gives up.
std::string read_when_written(const std::filesystem::path& path) {
  std::string text;
  const bool whole = orvo_testing::wait_until([&] {
    std::ifstream in(path);
    std::stringstream read;
    read << in.rdbuf();
    text = read.str();
    return text.ends_with("<end>\n");
  });
  return whole ? text : std::string();
}

// Field codes are dropped, even inside a word ("--icon=%i" keeps "--icon="). Quotes group words
// and backslash escapes inside them, %% gives %, runs of spaces separate words and an empty quoted
// word is kept. An unclosed quote, an Exec holding only field codes, or an empty Exec gives
// nullopt.
TEST(ExecArguments, SplitAsTheDesktopEntryRulesSay) {
  struct Case {
    std::string exec;
    std::optional<std::vector<std::string>> arguments;
  };
  using V = std::vector<std::string>;
  const Case cases[] = {
      {"vpn-studio %U", V{"vpn-studio"}},
      {"vpn-studio --open %f --icon=%i", V{"vpn-studio", "--open", "--icon="}},
      {"\"/opt/VPN Studio/bin/studio\" \"a \\\"b\\\" \\$c\" 100%%", V{"/opt/VPN Studio/bin/studio", "a \"b\" $c", "100%"}},
      {"  studio   --x  ", V{"studio", "--x"}},
      {"studio \"\"", V{"studio", ""}},
      {"studio \"unclosed", std::nullopt},
      {"%U", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_entry::exec_arguments(c.exec), c.arguments) << c.exec;
}

// The script's name holds a space, so Exec quotes its path. XDG_DATA_DIRS points at a missing
// directory, so only entries under XDG_DATA_HOME are found.
TEST(OpenTool, StartsTheEntrysProgramWithTheProfileAsOneArgument) {
  os_actions_testing::TempTree tree;
  const auto out = tree.root() / "arguments.txt";
  const auto script = tree.write("bin/vpn studio",
                                 "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + out.string() +
                                     ".part'\necho '<end>' >> '" + out.string() + ".part'\nmv '" + out.string() +
                                     ".part' '" + out.string() + "'\n");
  ::chmod(script.c_str(), 0755);
  ScopedEnv home("XDG_DATA_HOME", (tree.root() / "data").string());
  ScopedEnv dirs("XDG_DATA_DIRS", (tree.root() / "none").string());

  // The sentence uses the display name from the tool table ("VPN Brellon"), not the entry's Name.
  EXPECT_EQ(open_tool({Tool::VpnStudio, std::nullopt}).error(), "VPN Brellon is not installed on this device.");

  tree.write("data/applications/so.orvo.VpnStudio.desktop",
             "[Desktop Entry]\nType=Application\nName=VPN Studio\nExec=\"" + script.string() + "\" --profile %U\n");
  // The quotes, semicolon and $HOME arrive untouched as one argument, which shows that no shell
  // takes part.
  const std::string profile = "Office \"HQ\" VPN; $HOME";
  ASSERT_TRUE(open_tool({Tool::VpnStudio, profile}).has_value());
  EXPECT_EQ(read_when_written(out), "[--profile]\n[" + profile + "]\n<end>\n");

  // Removing the output makes read_when_written wait for this second run's own file.
  std::filesystem::remove(out);
  ASSERT_TRUE(open_tool({Tool::VpnStudio, std::nullopt}).has_value());
  EXPECT_EQ(read_when_written(out), "[--profile]\n<end>\n");

  // Exec names an absolute path that is not executable, so resolve fails before anything is
  // started.
  tree.write("data/applications/so.orvo.VpnStudio.desktop",
             "[Desktop Entry]\nType=Application\nName=VPN Studio\nExec=/nonexistent/studio\n");
  EXPECT_EQ(open_tool({Tool::VpnStudio, std::nullopt}).error(),
            "VPN Brellon could not be started because its program is not installed.");
  // The expected sentence shows that an entry marked Hidden counts as no entry.
  tree.write("data/applications/so.orvo.VpnStudio.desktop",
             "[Desktop Entry]\nType=Application\nName=VPN Studio\nExec=studio\nHidden=true\n");
  EXPECT_EQ(open_tool({Tool::VpnStudio, std::nullopt}).error(), "VPN Brellon is not installed on this device.");
}

// workspace_page(3) adds "--page=3" after the Exec words; the %U field code itself is dropped.
TEST(OpenTool, OpensAWorkspacePageWithItsPageNumber) {
  os_actions_testing::TempTree tree;
  const auto out = tree.root() / "arguments.txt";
  const auto script = tree.write("bin/workspace", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" +
                                                      out.string() + ".part'\necho '<end>' >> '" + out.string() +
                                                      ".part'\nmv '" + out.string() + ".part' '" + out.string() + "'\n");
  ::chmod(script.c_str(), 0755);
  ScopedEnv home("XDG_DATA_HOME", (tree.root() / "data").string());
  ScopedEnv dirs("XDG_DATA_DIRS", (tree.root() / "none").string());
  EXPECT_EQ(open_tool(workspace_page(3)).error(), "Workspace Settings is not installed on this device.");
  tree.write("data/applications/so.orvo.WorkspaceSettings.desktop",
             "[Desktop Entry]\nType=Application\nName=Workspace Settings\nExec=" + script.string() + " %U\n");
  ASSERT_TRUE(open_tool(workspace_page(3)).has_value());
  EXPECT_EQ(read_when_written(out), "[--page=3]\n<end>\n");
}

// A default-built backend gives every request variant the same unavailable error rather than a
// reply.
TEST(WifiContinuity, WithoutABrokerEveryRequestAnswersUnavailable) {
  using namespace os_actions::continuity;
  const WifiContinuityBackend backend;
  const WifiContinuityRequest requests[] = {LookUp{"Home", 0}, Seal{"Home", orvo_secret::SecretString("pw"), 1},
                                            ShareProfile{"Home"}};
  for (const auto& request : requests) {
    const auto reply = backend.command(request);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), "Wi-Fi continuity service is unavailable");
  }
}

}  // namespace
