/*
 * Resolves the accounts root from the override or the platform configuration root. It wraps the
 * account store, the sync statuses and the vault in tolerant loads, strict loads and saves. The
 * saves demand a StoresWriteLock, whose constructor and try_take share one process-wide mutex. The
 * journal, vault and legacy file paths are derived from the root again on each call.
 */
#include "accounts/store_access.h"

#include "accounts/paths.h"
#include "settings_store/settings_path.h"

namespace settings::accounts {
namespace {

// The blocking constructor and try_take reach the same mutex through here, so they exclude each
// other.
std::mutex& stores_mutex() {
  // Never destroyed: a worker may still hold it while the process exits.
  static auto* mutex = new std::mutex;
  return *mutex;
}

}  // namespace

// Blocks until the mutex is free; destroying the StoresWriteLock releases it through its
// unique_lock.
StoresWriteLock::StoresWriteLock() : lock_(stores_mutex()) {}

std::optional<StoresWriteLock> StoresWriteLock::try_take() {
  // try_to_lock returns at once, whether or not the mutex was free.
  std::unique_lock lock(stores_mutex(), std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  // The owned lock moves into the object, so the mutex stays held for as long as that object
  // lives.
  return StoresWriteLock(std::move(lock));
}

std::optional<std::filesystem::path> accounts_root(const RootOverride& root_override) {
  // An override is used as given; only without one does the platform root decide, and it may give
  // none.
  if (root_override) return root_override;
  return ::accounts::config_root();
}

std::expected<std::filesystem::path, std::string> require_accounts_root(const RootOverride& root_override) {
  auto root = accounts_root(root_override);
  if (!root) return std::unexpected(std::string(kNoConfigDir));
  return *root;
}

std::expected<std::filesystem::path, std::string> accounts_root_or_message(const RootOverride& root_override) {
  return require_accounts_root(root_override);
}

::accounts::AccountStore load_account_store(const RootOverride& root_override) {
  auto root = accounts_root(root_override);
  // No root or any load error gives an empty store, so display shows no accounts instead of
  // failing.
  if (!root) return {};
  auto store = ::accounts::AccountStore::load_in(*root);
  return store ? std::move(*store) : ::accounts::AccountStore{};
}

std::expected<::accounts::AccountStore, std::string> load_account_store_strict(const RootOverride& root_override) {
  auto root = require_accounts_root(root_override);
  if (!root) return std::unexpected(root.error());
  auto store = ::accounts::AccountStore::load_in(*root);
  // Prefixed here, so callers such as remove_account pass the message on unchanged.
  if (!store) return std::unexpected("could not read account metadata: " + store.error());
  return std::move(*store);
}

std::expected<void, std::string> save_account_store(const StoresWriteLock&, const RootOverride& root_override,
                                                    const ::accounts::AccountStore& store) {
  auto root = require_accounts_root(root_override);
  if (!root) return std::unexpected(root.error());
  // The lock is not used at runtime; requiring it means only a holder of the write lock can call
  // this save.
  return store.save_in(*root);
}

::accounts::status::AccountSyncStatusStore load_sync_statuses(const RootOverride& root_override) {
  auto root = accounts_root(root_override);
  if (!root) return {};
  auto statuses = ::accounts::status::AccountSyncStatusStore::load_in(*root);
  return statuses ? std::move(*statuses) : ::accounts::status::AccountSyncStatusStore{};
}

std::expected<::accounts::status::AccountSyncStatusStore, std::string> load_sync_statuses_strict(
    const RootOverride& root_override) {
  auto root = require_accounts_root(root_override);
  if (!root) return std::unexpected(root.error());
  auto statuses = ::accounts::status::AccountSyncStatusStore::load_in(*root);
  if (!statuses) return std::unexpected("could not read account sync status: " + statuses.error());
  return std::move(*statuses);
}

std::expected<void, std::string> save_sync_statuses(const StoresWriteLock&, const RootOverride& root_override,
                                                    const ::accounts::status::AccountSyncStatusStore& statuses) {
  auto root = require_accounts_root(root_override);
  if (!root) return std::unexpected(root.error());
  return statuses.save_in(*root);
}

::accounts::vault::SecretVault open_secret_vault(const RootOverride& root_override) {
  // Without an override the vault opens at its own default location through SecretVault::open.
  if (root_override) return ::accounts::vault::SecretVault::open_in(*root_override);
  return ::accounts::vault::SecretVault::open();
}

std::expected<std::filesystem::path, std::string> mutation_journal_path(const RootOverride& root_override) {
  auto root = accounts_root_or_message(root_override);
  if (!root) return std::unexpected(root.error());
  return ::accounts::accounts_dir_in(*root) / "mutation-journal.json";
}

std::expected<std::filesystem::path, std::string> vault_file_path(const RootOverride& root_override) {
  auto root = accounts_root_or_message(root_override);
  if (!root) return std::unexpected(root.error());
  return ::accounts::vault_dir_in(*root) / ::accounts::vault::kVaultFileName;
}

std::optional<std::filesystem::path> legacy_settings_file(const RootOverride& root_override, std::string_view name) {
  // The legacy file sits directly under the override, not in its accounts directory; otherwise the
  // settings store gives the path, or none.
  if (root_override) return *root_override / name;
  return settings_store::config_path(name);
}

}  // namespace settings::accounts
