/*
 * Tests storage measuring and cache cleanup. scan_storage takes roots for installed packages,
 * application data and cache, measures each root's top-level entries, and reports the roots it
 * could not measure. preview_cache_cleanup lists a cache directory's top-level entries.
 * apply_cleanup removes the entries picked by index from that preview and checks the whole
 * selection before removing anything. The fixtures add links that point outside the directory
 * being measured or cleaned.
 */
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "desktop_policy/storage.h"
#include "orvo_testing/temp_dir.h"

namespace desktop_policy::storage {
namespace {

namespace fs = std::filesystem;

// A temporary tree of files of given sizes.
class Tree : public orvo_testing::TempDir {
 public:
  // Writes the given number of 'x' bytes, so each file's size is known exactly, and returns the
  // written path.
  fs::path file(const fs::path& relative, std::size_t bytes) const { return write(relative, std::string(bytes, 'x')); }
};

// Keeps the snapshot's own order, filtered to one category.
std::vector<std::string> names_of(const StorageSnapshot& snapshot, StorageCategory category) {
  std::vector<std::string> names;
  for (const auto& item : snapshot.items) {
    if (item.category == category) names.push_back(item.name);
  }
  return names;
}

TEST(StorageScan, MeasuresTopLevelEntriesWithoutFollowingLinksOrCountingPackagesTwice) {
  Tree tree;
  const auto data = tree.root() / "data";
  tree.file("data/orvo/packages/notes/app.bin", 64 * 1024);
  tree.file("data/orvo/state.json", 100);
  tree.file("data/photos/a.jpg", 32 * 1024);
  tree.file("outside/big.bin", 1024 * 1024);
  // A link inside the data directory to a megabyte outside it.
  fs::create_directory_symlink(tree.root() / "outside", data / "linked");

  // The packages root lies inside the data root, and the cache root does not exist.
  StorageRoots roots{data / "orvo/packages", data, tree.root() / "no-cache"};
  const StorageSnapshot snapshot = scan_storage(roots);

  EXPECT_EQ(names_of(snapshot, StorageCategory::InstalledApps), std::vector<std::string>{"notes"});
  // Only top-level entries are listed, by name, and the link is an entry of its own.
  EXPECT_EQ(names_of(snapshot, StorageCategory::AppData), (std::vector<std::string>{"linked", "orvo", "photos"}));
  EXPECT_EQ(snapshot.unmeasured, std::vector<StorageCategory>{StorageCategory::Cache});
  EXPECT_TRUE(snapshot.is_unmeasured(StorageCategory::Cache));

  const auto totals = snapshot.totals();
  // An unmeasured category has no total at all, not a total of zero.
  EXPECT_FALSE(totals.contains(StorageCategory::Cache));
  EXPECT_GE(totals.at(StorageCategory::InstalledApps), 64u * 1024);
  for (const auto& item : snapshot.items) {
    // The link is the size of a link, not of the megabyte behind it; the packages are not part of
    // "orvo" in the data directory.
    if (item.name == "linked" || item.name == "orvo") {
      EXPECT_LT(item.size, 64u * 1024) << item.name;
    }
  }
}

TEST(StorageScan, AnEmptyRootIsMeasuredAsZeroAndAMissingOneIsNot) {
  Tree tree;
  fs::create_directories(tree.root() / "cache");
  // No packages root, a missing data root and an empty cache root.
  const StorageSnapshot snapshot = scan_storage(StorageRoots{std::nullopt, tree.root() / "missing", tree.root() / "cache"});
  EXPECT_EQ(snapshot.unmeasured, (std::vector<StorageCategory>{StorageCategory::InstalledApps, StorageCategory::AppData}));
  // An existing empty root counts as measured, with size zero.
  EXPECT_EQ(snapshot.totals().at(StorageCategory::Cache), 0u);
}

class CacheCleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.file("cache/thumbnails/1.png", 8192);
    tree.file("cache/fonts.cache", 4096);
    outside_file = tree.file("keep/document.txt", 10);
    tree.file("keep/dir/inner.txt", 10);
    // These links point to a file and a directory outside the cache, and removing the links must
    // leave their targets.
    fs::create_symlink(outside_file, cache() / "file-link");
    fs::create_directory_symlink(tree.root() / "keep/dir", cache() / "dir-link");
    // One test turns swapped into a link after taking the preview.
    tree.file("cache/swapped/old.bin", 10);
  }
  fs::path cache() const { return tree.root() / "cache"; }

  Tree tree;
  fs::path outside_file;
};

TEST_F(CacheCleanup, RemovesOnlyTheListedEntriesAndNeverWhatLinksPointAt) {
  auto preview = preview_cache_cleanup(cache());
  ASSERT_TRUE(preview) << preview.error();
  // Five top-level entries: the two links, fonts.cache, swapped and thumbnails.
  ASSERT_EQ(preview->entries.size(), 5u);
  EXPECT_EQ(preview->entries[0].path, cache() / "dir-link");
  EXPECT_GT(preview->total, 0u);

  // After the preview, a directory becomes a link to a directory outside, and a new entry appears.
  fs::remove_all(cache() / "swapped");
  fs::create_directory_symlink(tree.root() / "keep", cache() / "swapped");
  // This entry is not in the preview, so it must survive.
  tree.file("cache/arrived-later", 10);

  const std::size_t all[] = {0, 1, 2, 3, 4};
  // swapped is removed as a link, leaving keep and everything in it.
  ASSERT_TRUE(apply_cleanup(*preview, all));
  EXPECT_TRUE(fs::exists(outside_file));
  EXPECT_TRUE(fs::exists(tree.root() / "keep/dir/inner.txt"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(cache())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"arrived-later"});

  // Entries already gone count as removed.
  EXPECT_TRUE(apply_cleanup(*preview, all));
}

TEST_F(CacheCleanup, RefusesEntriesOutsideTheCacheBeforeRemovingAnything) {
  auto preview = preview_cache_cleanup(cache());
  ASSERT_TRUE(preview);
  const std::size_t first[] = {0};
  // A parent reference, a nested file and a path outside the cache are each appended to a copy of
  // the preview.
  for (const fs::path& forged : {cache() / "..", cache() / "thumbnails/1.png", tree.root() / "keep"}) {
    CleanupPreview changed = *preview;
    changed.entries.push_back({forged, 1});
    // Entry 0 is picked along with the forged entry to show that a refusal removes nothing, not
    // even the valid entry.
    const std::size_t both[] = {0, changed.entries.size() - 1};
    auto result = apply_cleanup(changed, both);
    ASSERT_FALSE(result) << forged;
    EXPECT_NE(result.error().text().find("not an entry of the cache directory"), std::string::npos);
    EXPECT_TRUE(fs::exists(cache() / "dir-link")) << "nothing is removed when one entry is refused";
  }
  const std::size_t beyond[] = {99};
  // An index past the end is refused.
  EXPECT_FALSE(apply_cleanup(*preview, beyond));
  // The original preview still works after the refused attempts.
  EXPECT_TRUE(apply_cleanup(*preview, first));
}

TEST_F(CacheCleanup, AnUnreadableRootHasNoPreviewAndTheFirstFailureStops) {
  EXPECT_FALSE(preview_cache_cleanup(tree.root() / "missing"));
  // Root ignores permission bits, so the failure below cannot be caused.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  auto preview = preview_cache_cleanup(cache());
  ASSERT_TRUE(preview);
  // Without write permission on thumbnails, the file inside it cannot be removed.
  fs::permissions(cache() / "thumbnails", fs::perms::owner_read | fs::perms::owner_exec);
  std::vector<std::size_t> all(preview->entries.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  auto result = apply_cleanup(*preview, all);
  // Permissions are restored before the assertions, so the tree can still be deleted when one of
  // them fails.
  fs::permissions(cache() / "thumbnails", fs::perms::owner_all);
  ASSERT_FALSE(result);
  // The error names the path that could not be removed.
  EXPECT_NE(result.error().text().find("thumbnails/1.png"), std::string::npos) << result.error().text();
}

}  // namespace
}  // namespace desktop_policy::storage
