// The installed applications as the interface thread's catalogues see them: read by a refresh of a
// section that lists them (on the door's thread), never by the catalogues' own reads, which walk
// every desktop entry and package folder to see whether anything changed.
#include <atomic>

#include <gtest/gtest.h>

#include "catalogues/queries/input_queries.h"
#include "catalogues/queries/list_queries.h"
#include "catalogues/queries/query_cache.h"

namespace settings::catalogues {
namespace {

using sections::SettingsSection;

struct CountingApplications {
  struct Lists final : queries::ListQueries {
    mutable std::atomic<int> reads{0};
    std::vector<desktop_entry::DesktopEntry> desktop_apps() const override {
      ++reads;
      return {desktop_entry::DesktopEntry{"org.example.Editor", "Editor", {"text/plain"}, false, false}};
    }
    std::vector<launcher::registry::InstalledPackage> launcher_packages() const override {
      ++reads;
      return {launcher::registry::InstalledPackage{"org.example.Chat", "/packages/chat", {}}};
    }
  } lists;
  struct Input final : queries::InputQueries {
    mutable std::atomic<int> reads{0};
    bool on_screen_keyboard_installed() const override {
      ++reads;
      return true;
    }
  } input;
  const CatalogueQueries& offline = offline_queries();
  CatalogueQueries queries{offline.devices, offline.media, input, lists, offline.mesh};
};

TEST(ApplicationListsCache, OnlyARefreshOfASectionThatListsThemReadsTheApplications) {
  CountingApplications source;
  queries::QueryCache cache(source.queries);
  const auto& kept = cache.queries();

  EXPECT_TRUE(kept.lists.desktop_apps().empty());
  EXPECT_TRUE(kept.lists.launcher_packages().empty());
  EXPECT_FALSE(kept.input.on_screen_keyboard_installed());
  cache.refresh(SettingsSection::Network);
  EXPECT_EQ(source.lists.reads + source.input.reads, 0);

  cache.refresh(SettingsSection::DefaultApps);
  EXPECT_EQ(source.lists.reads, 2);
  cache.refresh(SettingsSection::Notifications);
  EXPECT_EQ(source.lists.reads, 4);
  EXPECT_EQ(source.input.reads, 0);
  cache.refresh(SettingsSection::Accessibility);
  EXPECT_EQ(source.input.reads, 1);

  ASSERT_EQ(kept.lists.desktop_apps().size(), 1u);
  EXPECT_EQ(kept.lists.desktop_apps()[0].id, "org.example.Editor");
  ASSERT_EQ(kept.lists.launcher_packages().size(), 1u);
  EXPECT_TRUE(kept.input.on_screen_keyboard_installed());
  EXPECT_EQ(source.lists.reads, 4) << "the catalogues read what the refreshes kept";
  EXPECT_EQ(source.input.reads, 1);
}

}  // namespace
}  // namespace settings::catalogues
