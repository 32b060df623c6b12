// The Apps & Files page opened while an application entry is a FIFO: the page is built at once and
// says it is looking for the applications; their choices come with the worker's answer.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "harness/frame_pane.h"
#include "harness/held_workers.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "orvo_testing/scoped_env.h"
#include "panes/personal_apps/personal_apps_pane.h"

namespace settings::panes::personal_apps {
namespace {

using orvo_doc::ScalarValue;
using orvo_testing::ScopedEnv;

TEST(DefaultAppsPageReads, TheCandidatesArriveFromTheWorkerAndTheirChoicesArePublishedThen) {
  testing::FramePane<PersonalAppsPane> f;
  f.harness.home().write("config/orvo/personal-defaults.json", R"({"mime:text/plain": "org.example.Editor"})");
  f.harness.home().write("xdg-data/applications/org.example.Editor.desktop",
                         "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nMimeType=text/plain;\n");
  // A FIFO entry would block whoever opens it for reading until a writer appears; no writer ever
  // does.
  ASSERT_EQ(::mkfifo((f.harness.home().root() / "xdg-data/applications/org.example.Stuck.desktop").c_str(), 0600),
            0);
  ScopedEnv data("XDG_DATA_HOME", (f.harness.home().root() / "xdg-data").string());
  ScopedEnv dirs("XDG_DATA_DIRS", (f.harness.home().root() / "no-system-data").string());
  testing::HeldWorkers workers;
  // The starter hands the work to HeldWorkers, which keeps it from running until run_all.
  f.pane = PersonalAppsPane::load(
      [&](std::string name, std::function<void()> work) { return workers.start(std::move(name), std::move(work)); });
  const auto shows = [&](std::string_view text) {
    testing::PaneInALoop ui(*f.pane, 1280, 800);
    const auto texts = testing::texts_of(*f.pane);
    return std::ranges::find(texts, text) != texts.end();
  };

  // The first pass starts the candidate reader under kCandidatesThread and builds the page without
  // waiting for it.
  f.pass();
  EXPECT_EQ(workers.names(), std::vector<std::string>{std::string(kCandidatesThread)});
  EXPECT_TRUE(f.pane->reading_candidates());
  EXPECT_TRUE(shows(kReadingCandidates));
  // No kinds exist until the worker has answered.
  EXPECT_TRUE(f.pane->kinds().empty());

  // The FIFO is passed over; the readable entry is offered for its type, and its choice published.
  EXPECT_EQ(workers.run_all(), 1);
  // The pass after the worker finishes is the one that takes its candidates and publishes the
  // stored choice.
  f.pass();
  EXPECT_EQ(f.pane->kinds(), std::vector<std::string>{"mime:text/plain"});
  EXPECT_EQ(f.get("default_apps.mime.text/plain"), ScalarValue::str("Editor \u2014 org.example.Editor"));
  EXPECT_FALSE(shows(kReadingCandidates));
  EXPECT_NE(testing::find_widget(*f.pane, "personal-default.mime:text/plain"), nullptr);
}

TEST(DefaultAppsPageReads, AReaderThatCannotStartIsSaid) {
  testing::FramePane<PersonalAppsPane> f;
  testing::HeldWorkers workers;
  // refuse makes starting a worker under that name fail.
  workers.refuse(std::string(kCandidatesThread));
  f.pane = PersonalAppsPane::load(
      [&](std::string name, std::function<void()> work) { return workers.start(std::move(name), std::move(work)); });
  f.pass();
  testing::PaneInALoop ui(*f.pane, 1280, 800);
  const auto texts = testing::texts_of(*f.pane);
  // A reader that never started is reported with the kCandidatesUnread text.
  EXPECT_NE(std::ranges::find(texts, kCandidatesUnread), texts.end());
}

}  // namespace
}  // namespace settings::panes::personal_apps
