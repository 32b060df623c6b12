// Choosing, removing and protecting the user's identities in an identity directory.
#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_identity/local_identity.h"
#include "seeds.h"

namespace {

namespace id = runtime_identity::unix;
using orvo_user_identity::Seed;

using orvo_identity_testing::seed_of;

// Each test gets a fresh temporary directory holding "home" (seed 1, stored as active) and "work"
// (seed 2, inactive).
class IdentityDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvo-identities-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the pattern in place, so the pattern string must be writable.
    dir_ = ::mkdtemp(pattern.data());
    // The fourth argument is the active mark; the tests below depend on "home" starting active.
    ASSERT_TRUE(id::store_identity(dir_, "home", seed_of(1), true).has_value());
    ASSERT_TRUE(id::store_identity(dir_, "work", seed_of(2), false).has_value());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // value() throws when the identity is not found, which fails the calling test.
  bool active(const std::string& name) { return id::find_identity(dir_, name).value().record.active; }
  // Raw file text, so tests can check which keys were actually written, not just what reading
  // returns.
  std::string record_text(const std::string& name) {
    std::ifstream in(dir_ / name / "identity.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

// Marking one identity active clears the mark on the other; both failed calls leave the mark where
// it was, as the final check shows.
TEST_F(IdentityDir, ChoosingMovesTheOneActiveMark) {
  ASSERT_TRUE(id::set_active_identity(dir_, "work").has_value());
  EXPECT_TRUE(active("work"));
  EXPECT_FALSE(active("home"));
  EXPECT_EQ(id::set_active_identity(dir_, "gone").error().kind, orvo_runtime::IoErrorKind::NotFound);
  // A name that reaches an existing identity through a parent path is refused as invalid data, not
  // resolved.
  EXPECT_EQ(id::set_active_identity(dir_, "../home").error().kind, orvo_runtime::IoErrorKind::InvalidData);
  EXPECT_TRUE(active("work"));
}

// Removing the active identity is refused and its seed file stays; removing the inactive one
// deletes its whole directory, leaving one identity listed.
TEST_F(IdentityDir, TheActiveIdentityIsNeverRemoved) {
  EXPECT_EQ(id::remove_identity(dir_, "home").error().text, "the active identity cannot be removed");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "home" / "seed.bin"));
  ASSERT_TRUE(id::remove_identity(dir_, "work").has_value());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "work"));
  EXPECT_EQ(id::list_identities(dir_).value().size(), 1u);
}

// Records written by store_identity carry no protection or label keys, yet reading gives
// private-file protection and a threshold of 1.
TEST_F(IdentityDir, OptionalFieldsReadWithTheirDefaultsAndAreNotWritten) {
  const auto home = id::find_identity(dir_, "home").value().record;
  EXPECT_EQ(home.protection(), id::SigningProtection::PrivateFile);
  EXPECT_EQ(home.threshold_or_one(), 1);
  EXPECT_EQ(record_text("home").find("protection"), std::string::npos);
  EXPECT_EQ(record_text("home").find("label"), std::string::npos);
}

// With a test bus but no secret service on it, securing must fail with the prefixed message and
// leave both the seed file and the record text unchanged.
TEST_F(IdentityDir, ProtectingWithoutAKeyringChangesNothing) {
  ORVO_STAND_IN_BUS(bus);
  const auto before = record_text("work");
  const auto failed = id::secure_identity(dir_, "work");
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().text.starts_with("Could not protect the identity: ")) << failed.error().text;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "work" / "seed.bin"));
  EXPECT_EQ(record_text("work"), before);
}

TEST_F(IdentityDir, ProtectingMovesTheKeyIntoTheKeyring) {
  ORVO_STAND_IN_BUS(bus);
  // Serves org.freedesktop.secrets on the test bus from a Python template fixture, so securing can
  // succeed.
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.secrets", "--template",
                     std::string(ORVO_SOURCE_DIR) + "/platform/accounts/tests/fixtures/secret_service.py");
  ASSERT_TRUE(id::secure_identity(dir_, "work").has_value());
  // A secured identity has no seed file and is recorded as DesktopKeyring.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "work" / "seed.bin"));
  EXPECT_EQ(id::find_identity(dir_, "work").value().record.protection(), id::SigningProtection::DesktopKeyring);
  // Loading must now fetch the key from the keyring; matching seed 2's public key shows the moved
  // key is the original one.
  auto signer = id::load(dir_, "work");
  ASSERT_TRUE(signer.has_value()) << signer.error().text;
  EXPECT_EQ(signer->identity().user_public_key, orvo_user_identity::ed25519::public_key(seed_of(2)));
  // Nothing left to move.
  EXPECT_FALSE(id::secure_identity(dir_, "work").has_value());
}

}  // namespace
