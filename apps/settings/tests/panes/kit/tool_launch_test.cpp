// Buttons that open a desktop tool: each page's button starts the tool's program off the interface
// thread and says under the button, in its card, that the tool opened or why it did not.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "harness/stub_programs.h"
#include "orvo_testing/scoped_env.h"
#include "orvo_testing/wait.h"
#include "orvo_ui/widgets/card.h"
#include "orvo_ui/widgets/text.h"
#include "panes/about/about_pane.h"
#include "panes/permissions/permissions_pane.h"
#include "panes/personal_apps/personal_apps_pane.h"
#include "panes/storage/storage_pane.h"
#include "panes/tool_launch.h"

namespace settings::panes {
namespace {

using testing::PaneHarness;
using testing::StubPrograms;

// Stands in for the worker starter that the About and Privacy pages take. It ignores the name,
// runs the work on the calling thread before it returns, and always reports that the worker
// started. So by the time the page's start call returns, the launch has already ended.
std::expected<void, std::string> run_inline(std::string, std::function<void()> work) {
  work();
  return {};
}

// One page that has a tool button. Each entry holds how to build the page from the harness, the
// button's widget id and the desktop id whose entry the test may write. It also holds the tool
// name that every expected sentence is built from.
struct Page {
  std::string name;
  std::function<std::unique_ptr<orvo_ui::Widget>(const PaneHarness&)> build;
  std::string button_id;
  std::string desktop_id;
  std::string tool;
  // The command line the tool's program is started with.
  std::string command_line;
};

// There are four pages. The About and Storage tools are started as plain "orvo-tool". The two
// Workspace Settings buttons add a --page argument (2 for Privacy, 3 for Apps & Files), and that
// argument must appear in the stub's log.
std::vector<Page> pages() {
  return {
      {"About",
       [](const PaneHarness&) { return about::make_about_page([] { return about::SystemFacts{}; }, run_inline); },
       std::string(about::kIdentityBackupButton), "so.orvo.IdentityBackup",
       "Identity Backup", "orvo-tool"},
      {"Privacy",
       [](const PaneHarness&) {
         // The Privacy page's reading has an empty first part, three status words, and a failure
         // in its last part. Only the launch button is looked at here.
         return permissions::make_permissions_page(
             [] {
               return permissions::PermissionsReading{{}, {"Encrypted", "Enabled", "Not active"},
                                                      std::unexpected(std::string("missing"))};
             },
             run_inline);
       },
       std::string(permissions::kOpenWorkspacePrivacyButton), "so.orvo.WorkspaceSettings", "Workspace Settings", "orvo-tool --page=2"},
      {"Apps & Files",
       [](const PaneHarness&) {
         // Apps & Files is built with no app candidates and empty personal defaults. Its button id
         // is written out as a literal, not taken from a named constant.
         return std::make_unique<personal_apps::PersonalAppsPane>(std::vector<desktop_policy::defaults::AppCandidate>{},
                                                                  desktop_policy::defaults::PersonalDefaults{});
       },
       "open-workspace-app-defaults", "so.orvo.WorkspaceSettings",
       "Workspace Settings", "orvo-tool --page=3"},
      {"Storage",
       [](const PaneHarness& harness) {
         // The storage roots have no first root, and point at the harness home's data and cache
         // directories.
         desktop_policy::storage::StorageRoots roots{std::nullopt, harness.home().data(), harness.home().cache()};
         return std::make_unique<storage::StoragePane>(std::move(roots), storage::StorageServices::system());
       },
       "storage.disks", "so.orvo.Disks", "Disks", "orvo-tool"},
  };
}

// Frames until the page shows `text`.
::testing::AssertionResult frames_until_shown(testing::PaneInALoop& ui, orvo_ui::Widget& page,
                                              const std::string& text) {
  // Counts exact matches among the page's texts, so a longer text that only contains `text` does
  // not count. The failure message names the sentence that never appeared.
  if (ui.frames_until([&] { return std::ranges::count(testing::texts_of(page), text) > 0; })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the page never showed \"" << text << "\"";
}

// Whether `widget` lies in the subtree of `root`.
bool holds(orvo_ui::Widget& root, const orvo_ui::Widget* widget) {
  // A depth-first search by pointer identity that includes the root itself. Nothing is compared by
  // value.
  if (&root == widget) return true;
  for (orvo_ui::Widget* child : root.children_mut()) {
    if (holds(*child, widget)) return true;
  }
  return false;
}

// The innermost card holding `widget`.
orvo_ui::Widget* card_of(orvo_ui::Widget& root, const orvo_ui::Widget* widget) {
  // Children are searched before the root is considered, so the deepest Card holding the widget
  // wins. For Card > Card > button this returns the inner card. The outer card is only returned
  // when no card inside it holds the widget.
  for (orvo_ui::Widget* child : root.children_mut()) {
    if (auto* found = card_of(*child, widget)) return found;
  }
  return dynamic_cast<orvo_ui::Card*>(&root) && holds(root, widget) ? &root : nullptr;
}

// A preorder search for a Text whose whole text equals `shown`. The root is checked before its
// children, so the first match in tree order is returned.
const orvo_ui::Text* text_widget(orvo_ui::Widget& root, std::string_view shown) {
  if (auto* text = dynamic_cast<orvo_ui::Text*>(&root); text && text->text() == shown) return text;
  for (orvo_ui::Widget* child : root.children_mut()) {
    if (const auto* found = text_widget(*child, shown)) return found;
  }
  return nullptr;
}

// The sentence sits beside the button (on its line, where it moves nothing below), in the button's
// card.
void expect_beside_button(orvo_ui::Widget& page, const std::string& button_id, const std::string& sentence) {
  // Each ASSERT here returns only from this helper, so the calling test keeps running after a
  // failure. The first two checks find the button and its innermost card. Both are needed before
  // the card can be searched for the sentence.
  const auto* button = testing::find_widget(page, button_id);
  ASSERT_NE(button, nullptr);
  orvo_ui::Widget* card = card_of(page, button);
  ASSERT_NE(card, nullptr);
  const auto* text = text_widget(*card, sentence);
  ASSERT_NE(text, nullptr) << "the sentence is not in the button's card";
  // Being in the card is not enough: the harness's answered_beside check must also hold for the
  // same button and sentence.
  EXPECT_TRUE(testing::answered_beside(page, button_id, sentence));
}

// Every page is run against every outcome, which makes twelve runs. Each run gets a fresh harness,
// fresh stub programs and its own scoped environment, so nothing carries over from one run to the
// next.
TEST(ToolLaunchButtons, SayThatTheToolOpenedOrWhyItDidNot) {
  for (const Page& page : pages()) {
    SCOPED_TRACE(page.name);
    struct Outcome {
      std::string name;
      bool entry;    // the tool's desktop entry is installed
      bool program;  // and its program
      std::string sentence;
    };
    // The three cases are: entry and program present, which opens the tool; neither present, which
    // is "not installed"; and an entry whose program is missing, which "could not be started". A
    // program without an entry is not one of the cases.
    const Outcome outcomes[] = {
        {"installed", true, true, "Opened " + page.tool + "."},
        {"not installed", false, false, page.tool + " is not installed on this device."},
        {"program missing", true, false, page.tool + " could not be started because its program is not installed."},
    };
    for (const Outcome& outcome : outcomes) {
      SCOPED_TRACE(outcome.name);
      PaneHarness harness;
      StubPrograms stubs(harness.home().root() / "stubs");
      // XDG_DATA_HOME points at the harness data directory and XDG_DATA_DIRS at a path the test
      // writes nothing into. So the only desktop entry that can be found is the one written just
      // below.
      orvo_testing::ScopedEnv data_home("XDG_DATA_HOME", harness.home().data().string());
      orvo_testing::ScopedEnv data_dirs("XDG_DATA_DIRS", (harness.home().root() / "none").string());
      if (outcome.entry) {
        // The entry is written as <desktop_id>.desktop under data/applications, with an Exec line
        // that names orvo-tool.
        harness.home().write("data/applications/" + page.desktop_id + ".desktop",
                             "[Desktop Entry]\nType=Application\nName=" + page.tool + "\nExec=orvo-tool %U\n");
      }
      // Only a registered stub counts as an installed program. It answers with empty output.
      if (outcome.program) stubs.answer("orvo-tool", "");

      auto widget = page.build(harness);
      testing::PaneInALoop ui(*widget, 1280, 2400);
      ui.frame();
      auto* button = testing::find_widget(*widget, page.button_id);
      ASSERT_NE(button, nullptr);
      // The sentence must be absent before the click, so that the later check cannot be met by
      // text the page showed when it was built.
      const auto before = testing::texts_of(*widget);
      EXPECT_EQ(std::count(before.begin(), before.end(), outcome.sentence), 0);

      ui.click(*button);
      EXPECT_TRUE(frames_until_shown(ui, *widget, outcome.sentence));
      expect_beside_button(*widget, page.button_id, outcome.sentence);
      if (outcome.program) {
        // The program is started off the interface thread, so the log is polled until it has an
        // entry. It must then hold exactly one line, equal to the page's command line.
        EXPECT_TRUE(orvo_testing::wait_until([&] { return !stubs.log().empty(); }));
        EXPECT_EQ(stubs.log(), std::vector<std::string>{page.command_line});
      }
    }
  }
}

// The worker starter here stores the work in `held` instead of running it. So the launch stays in
// progress until the test calls held() itself.
TEST(ToolLaunch, OneAttemptAtATimeAndAWorkerThatCannotStartIsASentence) {
  int opened = 0;
  std::function<void()> held;
  ToolLaunch launch("Disks", [&opened]() -> std::expected<void, std::string> {
    ++opened;
    return {};
  },
                    [&held](std::string, std::function<void()> work) -> std::expected<void, std::string> {
                      held = std::move(work);
                      return {};
                    });
  EXPECT_TRUE(launch.start());
  // While the first attempt is still held, a second start is refused and does not reach the
  // starter.
  EXPECT_FALSE(launch.start()) << "a press while the tool opens is ignored";
  // Before the held work runs, poll reports no end. After held() runs, it reports one, and the
  // tool has been opened exactly once.
  EXPECT_FALSE(launch.poll());
  held();
  EXPECT_TRUE(launch.poll());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(launch.take_ended(), (LaunchOutcome{true, "Opened Disks."}));
  // take_ended hands out an outcome a single time. last() keeps reporting it afterwards.
  EXPECT_FALSE(launch.take_ended()) << "taken once";
  EXPECT_EQ(launch.last(), (LaunchOutcome{true, "Opened Disks."}));

  // This starter refuses to start a worker at all. start() still accepts the press, and the
  // outcome is ready at once, without a poll.
  ToolLaunch refused("Backups", [] { return std::expected<void, std::string>(); },
                     [](std::string, std::function<void()>) -> std::expected<void, std::string> {
                       return std::unexpected(std::string("Resource temporarily unavailable"));
                     });
  EXPECT_TRUE(refused.start());
  const auto ended = refused.take_ended();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(ended->started);
  // The sentence must not contain the starter's own error text.
  EXPECT_EQ(ended->sentence.find("Resource temporarily"), std::string::npos) << ended->sentence;
}

}  // namespace
}  // namespace settings::panes
