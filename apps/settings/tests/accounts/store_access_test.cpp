/*
 * Tests the account store access layer in three situations. With no config directory, the loads
 * shown return empty values, while saves, the journal path and the strict load fail with "no
 * config dir". With a default config path, the vault sits under config/orvo, and with the
 * fixture's override root the vault comes from that root instead. Damaged metadata or status files
 * load empty for display, while the strict loaders return an error that names the read failure.
 */
#include <gtest/gtest.h>

#include "accounts/store_access.h"
#include "accounts_fixture.h"
#include "orvo_runtime/system_paths.h"

namespace {

using namespace settings::accounts;
using accounts_test::AccountsRoot;

TEST(StoreAccess, WithoutAnyRootLoadsAreEmptyAndSavesFail) {
  // While this guard is in scope and no override is passed, accounts_root finds no root, as the
  // first expectation asserts.
  accounts_test::NoConfigDir none;
  EXPECT_EQ(accounts_root(std::nullopt), std::nullopt);
  EXPECT_TRUE(load_account_store(std::nullopt).accounts.empty());
  EXPECT_TRUE(load_sync_statuses(std::nullopt).statuses.empty());
  // The saves take a write lock value but still fail with the same message as the path and
  // strict-load calls when there is no root.
  EXPECT_EQ(save_account_store(StoresWriteLock{}, std::nullopt, {}).error(), "no config dir");
  EXPECT_EQ(save_sync_statuses(StoresWriteLock{}, std::nullopt, {}).error(), "no config dir");
  EXPECT_EQ(mutation_journal_path(std::nullopt).error(), "no config dir");
  EXPECT_EQ(load_account_store_strict(std::nullopt).error(), "no config dir");
}

TEST_F(AccountsRoot, DefaultVaultIsTheOneTheJournalCopies) {
  // Points the system config path at root_/config for this test, so the default vault resolves to
  // config/orvo/vault/vault.enc beneath it.
  system_paths::ScopedOverride config("/", root_ / "config");
  auto vault = open_secret_vault(std::nullopt);
  ASSERT_TRUE(vault.file().has_value());
  EXPECT_EQ(*vault.file(), root_ / "config" / "orvo" / "vault" / "vault.enc");
  EXPECT_EQ(*vault_file_path(std::nullopt), *vault.file());
  // With the fixture's override root, the vault opened is the fixture's vault_file() rather than
  // the default one.
  EXPECT_EQ(open_secret_vault(over_).file(), vault_file());
  EXPECT_EQ(*legacy_settings_file(std::nullopt, "files/accounts.json"),
            root_ / "config" / "orvo" / "files" / "accounts.json");
  // legacy_settings_file resolves a relative name under config/orvo by default, but directly under
  // the root when an override is given.
  EXPECT_EQ(*legacy_settings_file(over_, "files/accounts.json"), root_ / "files" / "accounts.json");
}

TEST_F(AccountsRoot, DamagedStoresLoadEmptyForDisplayButRefuseChanges) {
  accounts_test::write_file(metadata(), "{not json");
  // This status JSON parses, but its entry lacks the health field, so it is damaged differently
  // from the metadata.
  accounts_test::write_file(statuses(), R"({"statuses":{"a":{}}})");
  EXPECT_TRUE(load_account_store(over_).accounts.empty());
  EXPECT_TRUE(load_sync_statuses(over_).statuses.empty());
  // The strict loaders return an error carrying the read failure instead of an empty store, so a
  // change is never built on damaged data.
  auto store = load_account_store_strict(over_);
  ASSERT_FALSE(store.has_value());
  EXPECT_TRUE(store.error().starts_with("could not read account metadata: ")) << store.error();
  auto status = load_sync_statuses_strict(over_);
  ASSERT_FALSE(status.has_value());
  EXPECT_TRUE(status.error().starts_with("could not read account sync status: ")) << status.error();
  EXPECT_NE(status.error().find("missing field `health`"), std::string::npos) << status.error();
}

}  // namespace
