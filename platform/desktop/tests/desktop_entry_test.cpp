/*
 * Tests the desktop entry reader. The tests cover parsing one entry, turning relative file paths
 * into ids, scanning several application directories in order, and deriving those directories from
 * the XDG variables. They also check that the cached scan reads again after files are added,
 * removed or edited.
 */
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop_entry/desktop_entry.h"
#include "orvo_testing/scoped_env.h"
#include "orvo_testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using desktop_entry::DesktopEntry;
using orvo_testing::ScopedEnv;
using orvo_testing::TempDir;

// Builds a minimal entry that parse accepts; extra is appended after the Exec line and must bring
// its own line ends.
std::string app(std::string_view name, std::string_view extra = "") {
  return "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=true\n" + std::string(extra);
}

TEST(DesktopEntryParse, ReadsTheApplicationGroupOnly) {
  // CRLF line ends, spaces around the equals sign, a localized Name and a repeated Name are all
  // part of what is checked here.
  const auto entry = desktop_entry::parse(
      "# comment\r\n"
      "[Desktop Entry]\r\n"
      "Type = Application\r\n"
      "Name[de]=Textbearbeitung\r\n"
      "Name=Text\\sEditor\r\n"
      "Name=Second name\r\n"
      "MimeType=text/plain;x-scheme-handler/ed\\;it;;text/x-c;\r\n"
      "NoDisplay=true\r\n"
      "[Desktop Action new]\r\n"
      "Name=New window\r\n"
      "Hidden=true\r\n",
      "org.example.Editor");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->id, "org.example.Editor");
  // The \s escape becomes a space, the localized Name[de] is not used, and the second plain Name
  // does not replace the first.
  EXPECT_EQ(entry->name, "Text Editor");
  // Items are split on semicolons, an escaped \; stays inside its item, and the empty item between
  // ;; is dropped.
  EXPECT_EQ(entry->mime_types, (std::vector<std::string>{"text/plain", "x-scheme-handler/ed;it", "text/x-c"}));
  EXPECT_TRUE(entry->no_display);
  EXPECT_FALSE(entry->hidden);  // the key sat in another group
}

TEST(DesktopEntryParse, RefusesWhatIsNotANamedApplication) {
  // Each case lacks one thing: any text, the Application type, a Name, a non-empty Name, an
  // unlocalized Name, the right group, or any group.
  const char* cases[] = {
      "",
      "[Desktop Entry]\nType=Link\nName=Docs\n",
      "[Desktop Entry]\nType=Application\n",
      "[Desktop Entry]\nType=Application\nName=\n",
      "[Desktop Entry]\nType=Application\nName[fr]=Seulement\n",
      "[Other]\nType=Application\nName=Elsewhere\n",
      "Type=Application\nName=No group\n",
  };
  for (const char* text : cases) EXPECT_FALSE(desktop_entry::parse(text, "x").has_value()) << text;
}

TEST(DesktopEntryFileId, TurnsSubfoldersIntoDashes) {
  EXPECT_EQ(desktop_entry::file_id("org.example.App.desktop"), "org.example.App");
  // The separator of the relative path becomes a dash.
  EXPECT_EQ(desktop_entry::file_id("kde/konsole.desktop"), "kde-konsole");
  // A name that is only the suffix, or a file without that suffix, has no id.
  EXPECT_EQ(desktop_entry::file_id(".desktop"), std::nullopt);
  EXPECT_EQ(desktop_entry::file_id("readme.txt"), std::nullopt);
}

TEST(DesktopEntryScan, EarlierDirectoryWinsAndHiddenMasks) {
  TempDir tree;
  const auto user = tree.root() / "user" / "applications";
  const auto system = tree.root() / "system" / "applications";
  tree.write("system/applications/viewer.desktop", app("System Viewer", "MimeType=image/png;\n"));
  tree.write("user/applications/viewer.desktop", app("My Viewer"));
  tree.write("system/applications/removed.desktop", app("Removed"));
  tree.write("user/applications/removed.desktop", "[Desktop Entry]\nType=Application\nName=Removed\nHidden=true\n");
  tree.write("system/applications/helper.desktop", app("Helper", "NoDisplay=true\n"));
  tree.write("system/applications/vendor/tool.desktop", app("Tool"));
  tree.write("system/applications/notes.txt", app("Not a desktop file"));
  tree.write("system/applications/broken.desktop", "[Desktop Entry]\nName=No type\n");

  // The missing directory sits in the middle of the list to show that an absent directory does not
  // stop the scan.
  const auto entries = desktop_entry::scan({user, tree.root() / "missing", system});
  // removed is masked by the user's Hidden copy, while notes.txt and the entry without a Type
  // yield nothing; the rest is sorted by id.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, "helper");
  // NoDisplay entries are still listed, only flagged.
  EXPECT_TRUE(entries[0].no_display);
  EXPECT_EQ(entries[1].id, "vendor-tool");
  EXPECT_EQ(entries[2].id, "viewer");
  EXPECT_EQ(entries[2].name, "My Viewer");
  // The user's viewer is taken whole: the system copy's MimeType is not merged into it.
  EXPECT_TRUE(entries[2].mime_types.empty());
}

TEST(DesktopEntryScan, SkipsOversizedFiles) {
  TempDir tree;
  // The padding alone is kMaxDesktopFileBytes long, so with the header the file is over the limit.
  tree.write("applications/big.desktop", app("Big", std::string(desktop_entry::kMaxDesktopFileBytes, '#')));
  tree.write("applications/small.desktop", app("Small"));
  const auto entries = desktop_entry::scan({tree.root() / "applications"});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, "small");
}

TEST(DesktopEntryDirs, FollowTheXdgVariables) {
  {
    ScopedEnv home("XDG_DATA_HOME", "/home/u/data");
    // The relative entry and the repeated /opt/share are dropped, and each kept directory holds
    // its first place.
    ScopedEnv dirs("XDG_DATA_DIRS", "/opt/share:relative/share:/usr/share:/opt/share");
    EXPECT_EQ(desktop_entry::application_dirs(),
              (std::vector<fs::path>{"/home/u/data/applications", "/opt/share/applications",
                                     "/usr/share/applications"}));
  }
  {
    // A relative XDG_DATA_HOME is ignored in favour of HOME/.local/share, and an empty
    // XDG_DATA_DIRS gives the two default system directories.
    ScopedEnv home("XDG_DATA_HOME", "relative");
    ScopedEnv user_home("HOME", "/home/v");
    ScopedEnv dirs("XDG_DATA_DIRS", "");
    EXPECT_EQ(desktop_entry::application_dirs(),
              (std::vector<fs::path>{"/home/v/.local/share/applications", "/usr/local/share/applications",
                                     "/usr/share/applications"}));
  }
}

TEST(DesktopEntryCachedScan, ReadsAgainAfterAnInstall) {
  TempDir tree;
  // Both variables point into the tree, so cached_scan sees only these files.
  ScopedEnv home("XDG_DATA_HOME", (tree.root() / "home").string());
  ScopedEnv dirs("XDG_DATA_DIRS", (tree.root() / "system").string());
  tree.write("system/applications/first.desktop", app("First"));
  ASSERT_EQ(desktop_entry::cached_scan().size(), 1u);

  // A later install writes a new file, and the next scan sees it.
  tree.write("system/applications/second.desktop", app("Second"));
  const auto entries = desktop_entry::cached_scan();
  ASSERT_EQ(entries.size(), 2u);
  // Entries come back sorted by id, so the new file is second.
  EXPECT_EQ(entries[1].id, "second");

  fs::remove(tree.root() / "system/applications/first.desktop");
  EXPECT_EQ(desktop_entry::cached_scan().size(), 1u);

  // An edit in place, an entry in a folder made since, then an edit in that folder, and the user's
  // directory made after the first read: each is seen at the next read, and only then is the same
  // list kept.
  const auto names = [] {
    std::vector<std::string> seen;
    for (const auto& entry : desktop_entry::cached_scan()) seen.push_back(entry.id + "=" + entry.name);
    return seen;
  };
  // Each rewrite in this test also changes the file's length, not only its contents.
  std::ofstream(tree.root() / "system/applications/second.desktop", std::ios::trunc) << app("Renamed");
  EXPECT_EQ(names(), (std::vector<std::string>{"second=Renamed"}));
  tree.write("system/applications/vendor/third.desktop", app("Third"));
  EXPECT_EQ(names(), (std::vector<std::string>{"second=Renamed", "vendor-third=Third"}));
  std::ofstream(tree.root() / "system/applications/vendor/third.desktop", std::ios::trunc) << app("Third Again");
  EXPECT_EQ(names(), (std::vector<std::string>{"second=Renamed", "vendor-third=Third Again"}));
  tree.write("home/applications/mine.desktop", app("Mine"));
  // The user directory did not exist at the first read; its entry sorts first by id.
  EXPECT_EQ(names(), (std::vector<std::string>{"mine=Mine", "second=Renamed", "vendor-third=Third Again"}));
  // A second read with nothing changed gives the same list.
  EXPECT_EQ(names(), (std::vector<std::string>{"mine=Mine", "second=Renamed", "vendor-third=Third Again"}));
}

}  // namespace
