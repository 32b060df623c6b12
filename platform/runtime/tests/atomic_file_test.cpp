/*
 * Tests atomic_file's write and read_existing in a fresh directory that mkdtemp creates for each
 * test and that is removed, with everything in it, afterwards. write must set exactly the
 * requested permission bits whatever the process umask is. A second write must replace the content
 * and leave only the target file in the directory. A failed write must name the path and leave an
 * existing file untouched. read_existing must tell a missing file (success holding an empty
 * optional) from a read failure (an error) and from an empty file (an empty string).
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "orvo_runtime/atomic_file.h"

namespace {

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
    // rather than a pointer to a literal.
    char pattern[] = "/tmp/orvo-atomic-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type bits, so
  // a regular file made with 0644 compares equal to 0644. If stat fails, st stays zeroed and the
  // result is 0.
  return st.st_mode & 07777;
}

TEST_F(AtomicFile, WritesExactModeWhateverTheUmask) {
  const auto file = dir_ / "state.json";
  // A umask of 077 would turn a requested 0644 into 0600 if write honoured it. Switching to 022
  // for the second file shows the mode is exact under both masks.
  const mode_t old_umask = ::umask(077);
  ASSERT_TRUE(atomic_file::write(file, "{\"a\":1}", 0644).has_value());
  ::umask(022);
  const auto secret = dir_ / "intent.json";
  ASSERT_TRUE(atomic_file::write(secret, "x", 0600).has_value());
  ::umask(old_umask);
  EXPECT_EQ(mode_of(file), 0644u);
  EXPECT_EQ(mode_of(secret), 0600u);
}

TEST_F(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile) {
  const auto file = dir_ / "state.json";
  ASSERT_TRUE(atomic_file::write(file, "old content that is longer", 0600).has_value());
  ASSERT_TRUE(atomic_file::write(file, "new", 0600).has_value());
  auto read = atomic_file::read_existing(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->value(), "new");
  // Exactly one directory entry means only state.json remains, so no temporary file was left
  // behind by either write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(AtomicFile, FailedWriteKeepsTheOldFileAndSaysWhy) {
  const auto blocker = dir_ / "not-a-dir";
  std::ofstream(blocker) << "keep";
  // The parent of the target is a regular file, so the target cannot be created and write has to
  // fail.
  auto result = atomic_file::write(blocker / "state.json", "x", 0600);
  ASSERT_FALSE(result.has_value());
  // The error must carry the target path, here its last two components, and not a generic message.
  EXPECT_NE(result.error().find("not-a-dir/state.json"), std::string::npos) << result.error();
  auto read = atomic_file::read_existing(blocker);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->value(), "keep");
}

TEST_F(AtomicFile, OnlyAMissingFileReadsAsAbsent) {
  auto missing = atomic_file::read_existing(dir_ / "missing.json");
  ASSERT_TRUE(missing.has_value());
  // Outer success with an empty inner optional is how a missing file reads.
  EXPECT_FALSE(missing->has_value());

  // A directory in the file's place is a read failure, not an empty store.
  std::filesystem::create_directory(dir_ / "store.json");
  auto unreadable = atomic_file::read_existing(dir_ / "store.json");
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_TRUE(unreadable.error().starts_with("could not read ")) << unreadable.error();

  std::ofstream(dir_ / "empty.json");
  auto empty = atomic_file::read_existing(dir_ / "empty.json");
  ASSERT_TRUE(empty.has_value());
  ASSERT_TRUE(empty->has_value());
  EXPECT_EQ(empty->value(), "");
}

}  // namespace
