/*
 * Checks SecretString's contract. The static asserts fix at compile time that it cannot be
 * copy-constructed, cannot become a std::string and cannot be built implicitly from a view. The
 * tests cover wiping in place on reassignment, explicit clone, moves that leave the source empty,
 * append including appending a view of itself, and equality by contents.
 */
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "orvo_secret/secret_string.h"

namespace {

using orvo_secret::SecretString;

// Duplicating a secret has to go through clone(), as the second test does, so no copy is made
// implicitly.
static_assert(!std::is_copy_constructible_v<SecretString>);
static_assert(!std::is_convertible_v<SecretString, std::string>);
// A plain view never turns into a secret by accident; every construction below names SecretString
// explicitly.
static_assert(!std::is_convertible_v<std::string_view, SecretString>);

TEST(SecretString, ReassignmentWipesTheOldBytesInPlace) {
  SecretString secret("correct horse battery staple");
  const char* buffer = secret.data();
  secret.assign("ab");
  ASSERT_EQ(secret.data(), buffer);  // same buffer, so the old tail is still ours to inspect
  EXPECT_EQ(secret.view(), "ab");
  // The original text is 28 characters, so bytes 2 through 27 cover the terminator of "ab" and the
  // whole old tail; each must read as zero.
  for (std::size_t i = 2; i < 28; ++i) EXPECT_EQ(buffer[i], '\0') << "byte " << i;
}

TEST(SecretString, CloneIsIndependentAndMoveEmptiesTheSource) {
  SecretString original("hunter2");
  SecretString copy = original.clone();
  // Changing the original afterwards shows that the clone does not share its buffer.
  original.assign("changed");
  EXPECT_EQ(copy.view(), "hunter2");

  SecretString moved(std::move(copy));
  EXPECT_EQ(moved.view(), "hunter2");
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  EXPECT_STREQ(copy.data(), "");

  SecretString target("old");
  // Move assignment over a target that already holds "old" still leaves the source empty.
  target = std::move(moved);
  EXPECT_EQ(target.view(), "hunter2");
  EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
}

TEST(SecretString, AppendGrowsAndKeepsTheTextIncludingItsOwnBytes) {
  SecretString text;
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    text.append("user:");
    text.append('x');
    expected += "user:x";
  }
  EXPECT_EQ(text.view(), expected);
  EXPECT_EQ(std::strlen(text.c_str()), text.size());  // NUL-terminated for C interfaces

  text.assign("abc");
  text.append(text.view());  // appending a view of itself must survive the reallocation
  EXPECT_EQ(text.view(), "abcabc");
  text.assign(text.view().substr(1));
  EXPECT_EQ(text.view(), "bcabc");
  text.clear();
  EXPECT_TRUE(text.empty());
}

TEST(SecretString, EqualityComparesContents) {
  EXPECT_EQ(SecretString("a b"), SecretString("a b"));
  EXPECT_FALSE(SecretString("a b") == SecretString("a c"));
  // Texts that share a prefix but differ in length are unequal.
  EXPECT_FALSE(SecretString("a") == SecretString("ab"));
  // A default-constructed secret and one built from empty text compare equal, because only
  // contents count.
  EXPECT_EQ(SecretString(), SecretString(""));
}

}  // namespace
