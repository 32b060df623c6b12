/*
 * Saves an account that passed its check, as one journalled change. It reads the metadata and sync
 * statuses strictly and begins the mutation with the store as it was. It writes the credential to
 * the vault when a non-blank password was given, then upserts the metadata and finishes the
 * mutation. A failure clears the journal; a failed metadata save puts the old credential back
 * first.
 */
#include "panes/accounts/account_save.h"

#include <optional>

#include <fmt/format.h>

#include "account_probe/account_check.h"
#include "accounts/mutation_journal.h"
#include "orvo_log/log.h"

namespace settings::panes::accounts {

namespace store = settings::accounts;

std::expected<void, std::string> save_checked_account(const store::StoresWriteLock& lock,
                                                      const store::RootOverride& root_override,
                                                      const PreparedAccount& prepared,
                                                      const orvo_secret::SecretString& password) {
  auto metadata = store::load_account_store_strict(root_override);
  if (!metadata) return std::unexpected(metadata.error());
  // The store before the change, handed to the journal so a recovery can restore it.
  const ::accounts::AccountStore previous = *metadata;
  auto statuses = store::load_sync_statuses_strict(root_override);
  if (!statuses) return std::unexpected(statuses.error());
  if (auto begun = store::begin_account_mutation(lock, root_override, previous, *statuses); !begun) {
    return std::unexpected(begun.error());
  }

  const std::string& id = prepared.account.id;
  // A whitespace-only password counts as none: the prepared credential is not written and the
  // vault file stays as it was.
  const bool writes_credential = !settings::account_probe::trim_unicode_whitespace(password.view()).empty();
  std::optional<::accounts::vault::Credential> old_credential;
  if (writes_credential) {
    auto vault = store::open_secret_vault(root_override);
    // The old credential, none when the account had none, is kept for the rollback below.
    old_credential = vault.get(id);
    vault.put(id, prepared.credential.clone());
    if (auto saved = vault.try_save(); !saved) {
      (void)store::clear_account_mutation(lock, root_override);
      return std::unexpected(fmt::format("could not save credential: {}", saved.error()));
    }
    store::mutation_step_done("vault-saved");
  }

  metadata->upsert(prepared.account);
  auto saved = store::save_account_store(lock, root_override, *metadata);
  if (saved) {
    store::mutation_step_done("metadata-saved");
    // finish_account_mutation's own result is what the caller sees.
    return store::finish_account_mutation(lock, root_override, "account save");
  }

  if (writes_credential) {
    // When putting the old credential back fails, the error names both failures and the journal is
    // not cleared.
    if (auto restored = store::restore_credential(lock, root_override, id, old_credential); !restored) {
      return std::unexpected(fmt::format("could not persist account: {}; credential rollback also failed: {}",
                                         saved.error(), restored.error()));
    }
  }
  (void)store::clear_account_mutation(lock, root_override);
  // Logged only after the credential was restored or never written.
  orvo_log::warn(kPersistFailedLog, {{"op", "account_store_save"}, {"error", saved.error()}});
  return std::unexpected(fmt::format("could not persist account: {}", saved.error()));
}

}  // namespace settings::panes::accounts
