// The Notifications page opened while an application entry is a FIFO: the page is built at once
// and says it is looking for the applications; their cards and rules come with the worker's answer.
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
#include "panes/notifications/notifications_pane.h"

namespace settings::panes::notifications {
namespace {

using orvo_doc::ScalarValue;
using orvo_testing::ScopedEnv;

TEST(NotificationsPageReads, TheApplicationsArriveFromTheWorkerAndTheirRulesArePublishedThen) {
  testing::FramePane<NotificationsPane> f;
  f.harness.home().write("config/orvo/settings.json", R"({"notifications":{"show_banners":false}})");
  f.harness.home().write("xdg-data/applications/org.example.chat.desktop",
                         "[Desktop Entry]\nType=Application\nName=Chat\nExec=chat\n");
  ASSERT_EQ(::mkfifo((f.harness.home().root() / "xdg-data/applications/org.example.stuck.desktop").c_str(), 0600), 0);
  ScopedEnv data("XDG_DATA_HOME", (f.harness.home().root() / "xdg-data").string());
  ScopedEnv dirs("XDG_DATA_DIRS", (f.harness.home().root() / "no-system-data").string());
  testing::HeldWorkers workers;
  f.pane = NotificationsPane::load(
      [&](std::string name, std::function<void()> work) { return workers.start(std::move(name), std::move(work)); });
  const auto shows = [&](std::string_view text) {
    testing::PaneInALoop ui(*f.pane, 1280, 800);
    const auto texts = testing::texts_of(*f.pane);
    return std::ranges::find(texts, text) != texts.end();
  };

  f.pass();
  EXPECT_EQ(workers.names(), std::vector<std::string>{std::string(kAppsThread)});
  EXPECT_TRUE(f.pane->reading_apps());
  EXPECT_TRUE(shows(kReadingApps));
  EXPECT_EQ(f.get("notifications.app.org.example.chat.banners"), std::nullopt);

  // The FIFO is passed over; the readable entry is listed and its rule follows the global choice.
  EXPECT_EQ(workers.run_all(), 1);
  f.pass();
  ASSERT_EQ(f.pane->apps().size(), 1u);
  EXPECT_EQ(f.pane->apps()[0].id, "org.example.chat");
  EXPECT_EQ(f.get("notifications.app.org.example.chat.banners"), ScalarValue::boolean(false));
  EXPECT_FALSE(shows(kReadingApps));
  EXPECT_TRUE(shows("Chat"));
}

TEST(NotificationsPageReads, AReaderThatCannotStartIsSaid) {
  testing::FramePane<NotificationsPane> f;
  testing::HeldWorkers workers;
  workers.refuse(std::string(kAppsThread));
  f.pane = NotificationsPane::load(
      [&](std::string name, std::function<void()> work) { return workers.start(std::move(name), std::move(work)); });
  f.pass();
  testing::PaneInALoop ui(*f.pane, 1280, 800);
  const auto texts = testing::texts_of(*f.pane);
  EXPECT_NE(std::ranges::find(texts, kAppsUnread), texts.end());
}

}  // namespace
}  // namespace settings::panes::notifications
