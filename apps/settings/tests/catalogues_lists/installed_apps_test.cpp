/*
 * Checks the application lists built from desktop entries alone: which entries count, how their
 * kinds are normalised and sorted, which ids a notification list accepts, and how an app known
 * only from a rule is named.
 */
#include <gtest/gtest.h>

#include "services/installed_apps.h"

namespace settings::services {
namespace {

using desktop_entry::DesktopEntry;

DesktopEntry entry(std::string id, std::string name, std::vector<std::string> types = {}, bool no_display = false) {
  return DesktopEntry{std::move(id), std::move(name), std::move(types), no_display, false};
}

// helper is hidden, so three remain, and the two named Viewer are ordered by id. z.Viewer's five
// types give two kinds: the repeated image/png counts once, HTTP is lower-cased, and the empty
// scheme and bogus are dropped.
TEST(InstalledGuiApps, MenuApplicationsWithTheirKindsSortedByNameThenId) {
  const std::vector<DesktopEntry> entries{
      entry("z.Viewer", "Viewer", {"image/png", "x-scheme-handler/HTTP", "image/png", "x-scheme-handler/", "bogus"}),
      entry("a.Viewer", "Viewer"),
      entry("helper", "Helper", {"text/plain"}, true),
      entry("b.Editor", "Editor", {"text/plain"}),
  };
  const auto apps = installed_gui_apps({}, entries);
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(apps[0].id, "b.Editor");
  EXPECT_EQ(apps[1].id, "a.Viewer");
  EXPECT_EQ(apps[2].id, "z.Viewer");
  EXPECT_EQ(apps[2].handles, (std::vector<std::string>{"mime:image/png", "scheme:http"}));
}

TEST(NotificationApps, InstalledThenRuleOnlyApplicationsWithValidIds) {
  std::map<std::string, settings_store::notification_policy::AppNotificationRule> per_app;
  per_app["org.example.Chat"] = {};          // installed: keeps the installed name
  per_app["org.example.mail_client"] = {};   // uninstalled: named after its id
  per_app["bad/id"] = {};
  const std::vector<DesktopEntry> entries{entry("org.example.Chat", "Chat"), entry("has space", "Invalid"),
                                          entry("helper", "Helper", {}, true), entry("com.b.Zed", "Chat")};
  // Sorted by name then id: both Chat entries come before Mail client, and com.b.Zed precedes
  // org.example.Chat. has space, bad/id and the hidden helper are left out.
  const auto apps = notification_apps(per_app, {}, entries);
  EXPECT_EQ(apps, (std::vector<NotificationApp>{
                      {"com.b.Zed", "Chat"}, {"org.example.Chat", "Chat"}, {"org.example.mail_client", "Mail client"}}));
}

TEST(NotificationApps, IdValidity) {
  EXPECT_TRUE(is_valid_notification_app_id("org.example-app_2"));
  // 160 characters is the longest id accepted; one more is refused.
  EXPECT_TRUE(is_valid_notification_app_id(std::string(160, 'a')));
  EXPECT_FALSE(is_valid_notification_app_id(std::string(161, 'a')));
  EXPECT_FALSE(is_valid_notification_app_id(""));
  EXPECT_FALSE(is_valid_notification_app_id("a:b"));
}

}  // namespace
}  // namespace settings::services
