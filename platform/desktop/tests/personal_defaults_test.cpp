/*
 * Tests personal default applications. PersonalDefaults loads a JSON store, accepts kinds set to
 * candidate applications, and saves the store together with the [Default Applications] group of a
 * mimeapps.list file. DefaultAppResolver answers from the store. Each test gets a fresh temporary
 * directory and the same three candidates. The tests pin what a save keeps from the files on disk,
 * how it merges with another instance's changes, and that it writes nothing when either file
 * cannot be read.
 */
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "desktop_policy/personal_defaults.h"

namespace {

namespace fs = std::filesystem;
using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::DefaultAppResolver;
using desktop_policy::defaults::DefaultsPaths;
using desktop_policy::defaults::PersonalDefaults;

class PersonalDefaultsTest : public ::testing::Test {
 protected:
  PersonalDefaultsTest() {
    // mkdtemp fills in the Xs in place, so the pattern must be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/orvo-defaults-XXXXXX";
    root_ = ::mkdtemp(pattern);
    // The store's orvo folder does not exist yet, so the first save has to create it.
    paths_ = DefaultsPaths{root_ / "orvo" / "personal-defaults.json", root_ / "mimeapps.list"};
  }
  ~PersonalDefaultsTest() override { fs::remove_all(root_); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Pad opens only text/plain, so it cannot become the default for web pages, and no candidate is
  // called Gone.
  const std::vector<AppCandidate> candidates_{
      {"org.example.Editor", "Editor", {"ext:txt", "mime:text/plain"}},
      {"org.example.Pad", "Pad", {"mime:text/plain"}},
      {"org.example.Browser", "Browser", {"mime:text/html", "scheme:https"}},
  };
  fs::path root_;
  DefaultsPaths paths_;
};

TEST_F(PersonalDefaultsTest, RoundTripsAndWritesMimeTypesAndSchemesToMimeapps) {
  auto defaults = PersonalDefaults::load_at(paths_.store);
  ASSERT_TRUE(defaults.load_error().empty());
  EXPECT_TRUE(defaults.entries().empty());
  ASSERT_TRUE(defaults.set("mime:text/plain", "org.example.Pad", candidates_));
  ASSERT_TRUE(defaults.set("scheme:https", "org.example.Browser", candidates_));
  // The extension kind is kept in the store but gets no line in mimeapps.list, which receives only
  // MIME types and schemes.
  ASSERT_TRUE(defaults.set("ext:txt", "org.example.Editor", candidates_));
  ASSERT_TRUE(defaults.save_at(paths_));

  const auto loaded = PersonalDefaults::load_at(paths_.store);
  EXPECT_EQ(loaded.entries(), defaults.entries());
  EXPECT_EQ(loaded.get("mime:text/plain"), "org.example.Pad");
  // Schemes are written as x-scheme-handler/ types, and each application id gets the .desktop
  // suffix.
  EXPECT_EQ(read(paths_.mimeapps),
            "[Default Applications]\n"
            "text/plain=org.example.Pad.desktop\n"
            "x-scheme-handler/https=org.example.Browser.desktop\n");
  // The store is readable and writable by its owner only.
  EXPECT_EQ(fs::status(paths_.store).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PersonalDefaultsTest, SetRefusesAnApplicationThatDoesNotOpenTheKind) {
  auto defaults = PersonalDefaults::load_at(paths_.store);
  for (const auto& [kind, id] : std::vector<std::pair<std::string, std::string>>{
           {"mime:text/html", "org.example.Pad"}, {"mime:text/plain", "org.example.Gone"}}) {
    SCOPED_TRACE(kind + " " + id);
    // Pad does not open web pages, and Gone is no candidate at all.
    EXPECT_FALSE(defaults.set(kind, id, candidates_));
  }
  // A refused set leaves nothing behind.
  EXPECT_TRUE(defaults.entries().empty());
}

TEST_F(PersonalDefaultsTest, SaveKeepsForeignGroupsCommentsLinesAndStoreMembers) {
  write(paths_.mimeapps,
        "# managed by hand\n"
        "[Added Associations]\n"
        "text/plain=org.example.Pad.desktop;\n"
        "\n"
        "[Default Applications]\n"
        "image/png=org.example.Viewer.desktop\n"
        "text/plain=old.desktop\n"
        "# keep me\n"
        "\n"
        "[Removed Associations]\n"
        "text/html=org.example.Pad.desktop;\n");
  // The store holds a default that this session does not set, plus a member that is no kind.
  write(paths_.store, R"({"mime:image/png": "org.example.Viewer", "note": 3})");
  auto defaults = PersonalDefaults::load_at(paths_.store);
  ASSERT_TRUE(defaults.set("mime:text/plain", "org.example.Editor", candidates_));
  ASSERT_TRUE(defaults.set("scheme:https", "org.example.Browser", candidates_));
  ASSERT_TRUE(defaults.save_at(paths_));

  // Only the Default Applications group changes. text/plain is replaced on its own line and
  // image/png stays. The new scheme is added after the group's last non-blank line, before the
  // blank line that ends the group.
  EXPECT_EQ(read(paths_.mimeapps),
            "# managed by hand\n"
            "[Added Associations]\n"
            "text/plain=org.example.Pad.desktop;\n"
            "\n"
            "[Default Applications]\n"
            "image/png=org.example.Viewer.desktop\n"
            "text/plain=org.example.Editor.desktop\n"
            "# keep me\n"
            "x-scheme-handler/https=org.example.Browser.desktop\n"
            "\n"
            "[Removed Associations]\n"
            "text/html=org.example.Pad.desktop;\n");
  const std::string store = read(paths_.store);
  // Store members that are no kind survive a save.
  EXPECT_NE(store.find(R"("note": 3)"), std::string::npos) << store;
  EXPECT_NE(store.find(R"("mime:image/png": "org.example.Viewer")"), std::string::npos) << store;
}

TEST_F(PersonalDefaultsTest, SaveOnlyWritesKindsChangedSinceTheLoad) {
  // Both instances load the same empty state before either one saves.
  auto first = PersonalDefaults::load_at(paths_.store);
  auto second = PersonalDefaults::load_at(paths_.store);
  ASSERT_TRUE(first.set("mime:text/plain", "org.example.Pad", candidates_));
  ASSERT_TRUE(first.save_at(paths_));
  ASSERT_TRUE(second.set("scheme:https", "org.example.Browser", candidates_));
  // The second save keeps the first one's text/plain, so a save merges its own changes into what
  // is on disk instead of writing its whole loaded state.
  ASSERT_TRUE(second.save_at(paths_));
  const auto loaded = PersonalDefaults::load_at(paths_.store);
  EXPECT_EQ(loaded.get("mime:text/plain"), "org.example.Pad");
  EXPECT_EQ(loaded.get("scheme:https"), "org.example.Browser");
}

TEST_F(PersonalDefaultsTest, UnreadableFilesStopTheSaveAndWriteNothing) {
  struct Case {
    const char* name;
    bool store_is_directory;
    bool store_malformed;
    bool mimeapps_is_directory;
  };
  for (const Case& c : {Case{"store is a directory", true, false, false}, Case{"store malformed", false, true, false},
                        Case{"mimeapps is a directory", false, false, true}}) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty tree, so no case sees another case's files.
    fs::remove_all(root_);
    fs::create_directories(root_ / "orvo");
    if (c.store_is_directory) fs::create_directories(paths_.store);
    if (c.store_malformed) write(paths_.store, "{not json");
    if (c.mimeapps_is_directory) fs::create_directories(paths_.mimeapps);
    // The instance loads from a different, absent path, so it loads cleanly and any failure comes
    // from reading the two files at save time.
    auto defaults = PersonalDefaults::load_at(root_ / "loaded-elsewhere.json");
    ASSERT_TRUE(defaults.set("mime:text/plain", "org.example.Pad", candidates_));
    EXPECT_FALSE(defaults.save_at(paths_));
    if (c.store_malformed) {
      // A malformed store is left as it was.
      EXPECT_EQ(read(paths_.store), "{not json");
    }
    if (c.mimeapps_is_directory) {
      // An unreadable mimeapps.list also keeps the store from being written, so both files are
      // read before either one is written.
      EXPECT_FALSE(fs::exists(paths_.store));
    } else {
      // A problem with the store keeps mimeapps.list from being created.
      EXPECT_FALSE(fs::exists(paths_.mimeapps));
    }
  }
}

TEST_F(PersonalDefaultsTest, AStoreThatCouldNotBeLoadedRefusesToSave) {
  // Valid JSON, but not an object.
  write(paths_.store, "[1, 2]");
  auto defaults = PersonalDefaults::load_at(paths_.store);
  EXPECT_FALSE(defaults.load_error().empty());
  // The set still works in memory; only the save is refused, so the store that could not be read
  // is not overwritten.
  ASSERT_TRUE(defaults.set("mime:text/plain", "org.example.Pad", candidates_));
  EXPECT_FALSE(defaults.save_at(paths_));
  EXPECT_EQ(read(paths_.store), "[1, 2]");
}

TEST_F(PersonalDefaultsTest, ResolverAnswersOnlyAnOfferedPersonalDefault) {
  write(paths_.store,
        R"({"mime:text/plain": "org.example.Gone", "mime:text/html": "org.example.Pad", "scheme:https": "org.example.Browser"})");
  const auto defaults = PersonalDefaults::load_at(paths_.store);
  EXPECT_EQ(DefaultAppResolver::resolve("scheme:https", candidates_, defaults), "org.example.Browser");
  // A stored default that no offered candidate can honour gives no answer.
  EXPECT_EQ(DefaultAppResolver::resolve("mime:text/plain", candidates_, defaults), std::nullopt);
  EXPECT_EQ(DefaultAppResolver::resolve("mime:text/html", candidates_, defaults), std::nullopt);
  // Nothing is stored for ext:txt, so there is no answer, even though Editor opens it: the
  // resolver never picks a candidate on its own.
  EXPECT_EQ(DefaultAppResolver::resolve("ext:txt", candidates_, defaults), std::nullopt);
}

}  // namespace
