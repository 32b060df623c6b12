/*
 * Keeps a roll-back journal for account changes that span the metadata store, the sync status
 * store and the credential vault. begin_account_mutation first recovers any leftover journal. It
 * then writes the caller's stores and the raw vault bytes to a private JSON file. After the
 * caller's saves, finish_account_mutation deletes that file or, if deleting fails, replays it.
 * Recovery writes the snapshots back in the order metadata, statuses, vault, and deletes the
 * journal last. Each step that reaches disk reports to an optional process-wide hook.
 */
#include "accounts/mutation_journal.h"

#include <atomic>

#include <fmt/format.h>

#include "orvo_log/log.h"
#include "orvo_runtime/atomic_file.h"

namespace settings::accounts {
namespace {

constexpr mode_t kPrivateMode = 0600;

// Atomic so a test can set or clear the hook while a worker runs a change; null means no hook.
std::atomic<MutationStepHook> step_hook{nullptr};

std::string prefixed(std::string_view prefix, const std::string& error) { return fmt::format("{}{}", prefix, error); }

}  // namespace

void set_mutation_step_hook(MutationStepHook hook) { step_hook.store(hook); }

void mutation_step_done(std::string_view step) {
  // Loaded once, so a concurrent reset cannot change the hook between the null check and the call.
  if (auto hook = step_hook.load()) hook(step);
}

MutationResult begin_account_mutation(const StoresWriteLock& lock, const RootOverride& root_override,
                                      const ::accounts::AccountStore& store,
                                      const ::accounts::status::AccountSyncStatusStore& statuses) {
  // An older journal is replayed first, because writing the new one over it would lose the only
  // copy of the stores from before that unfinished change.
  if (auto recovered = recover_account_mutation(lock, root_override); !recovered) return recovered;
  auto vault_path = vault_file_path(root_override);
  if (!vault_path) return std::unexpected(vault_path.error());

  AccountMutationJournal journal{store, statuses, std::nullopt};
  // Three outcomes: an error stops the change here, a missing file is recorded as no vault, and an
  // existing file's bytes are copied verbatim.
  auto vault = atomic_file::read_existing(*vault_path);
  if (!vault) return std::unexpected(prefixed("could not read credential vault: ", vault.error()));
  if (vault->has_value()) {
    const std::string& bytes = **vault;
    journal.previous_vault_ciphertext.emplace(bytes.begin(), bytes.end());
  }

  std::string text;
  text.reserve(128);
  orvo_json::encode_to(text, journal);
  auto journal_path = mutation_journal_path(root_override);
  if (!journal_path) return std::unexpected(journal_path.error());
  // The hook fires only after this write succeeded, so a crash at "journal-written" finds the
  // intent on disk with no store changed yet.
  if (auto written = atomic_file::write_creating_parent_with_mode(*journal_path, text, kPrivateMode); !written) {
    return std::unexpected(prefixed("could not persist account transaction intent: ", written.error()));
  }
  mutation_step_done("journal-written");
  return {};
}

MutationResult recover_account_mutation(const StoresWriteLock& lock, const RootOverride& root_override) {
  auto journal_path = mutation_journal_path(root_override);
  if (!journal_path) return std::unexpected(journal_path.error());
  auto text = atomic_file::read_existing(*journal_path);
  if (!text) return std::unexpected(prefixed("could not read account transaction intent: ", text.error()));
  if (!text->has_value()) return {};
  auto journal = orvo_json::decode<AccountMutationJournal>(**text);
  // An undecodable journal is kept and every store is left alone, so each later
  // begin_account_mutation fails here too until the file is dealt with.
  if (!journal) return std::unexpected(prefixed("account transaction intent is invalid: ", journal.error().text()));

  // The journal is removed only after all three restores. A failure or crash part-way leaves it in
  // place, and the next recovery rewrites every snapshot again, which repeats harmlessly.
  if (auto saved = save_account_store(lock, root_override, journal->previous_store); !saved) {
    return std::unexpected(prefixed("could not recover account metadata: ", saved.error()));
  }
  mutation_step_done("metadata-restored");
  if (auto saved = save_sync_statuses(lock, root_override, journal->previous_statuses); !saved) {
    return std::unexpected(prefixed("could not recover account sync status: ", saved.error()));
  }
  mutation_step_done("statuses-restored");

  auto vault_path = vault_file_path(root_override);
  if (!vault_path) return std::unexpected(vault_path.error());
  MutationResult vault;
  // No recorded vault means none existed before the change, so a vault the change created is
  // deleted.
  if (const auto& bytes = journal->previous_vault_ciphertext) {
    const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    vault = atomic_file::write_creating_parent_with_mode(*vault_path, view, kPrivateMode);
  } else {
    vault = atomic_file::remove(*vault_path);
  }
  if (!vault) return std::unexpected(prefixed("could not recover credential vault: ", vault.error()));
  mutation_step_done("vault-restored");
  return clear_account_mutation(lock, root_override);
}

MutationResult clear_account_mutation(const StoresWriteLock&, const RootOverride& root_override) {
  auto journal_path = mutation_journal_path(root_override);
  if (!journal_path) return std::unexpected(journal_path.error());
  if (auto removed = atomic_file::remove(*journal_path); !removed) {
    return std::unexpected(prefixed("could not clear account transaction intent: ", removed.error()));
  }
  mutation_step_done("journal-cleared");
  return {};
}

MutationResult finish_account_mutation(const StoresWriteLock& lock, const RootOverride& root_override,
                                       std::string_view operation) {
  auto cleared = clear_account_mutation(lock, root_override);
  if (cleared) return {};
  // The journal may still be present, so the change is undone from it. The result is an error
  // either way, e.g. "could not complete account removal: <reason>; changes were rolled back".
  auto recovered = recover_account_mutation(lock, root_override);
  if (recovered) {
    return std::unexpected(fmt::format("could not complete {}: {}; changes were rolled back", operation, cleared.error()));
  }
  return std::unexpected(fmt::format("could not complete {}: {}; recovery also failed: {}", operation, cleared.error(),
                                     recovered.error()));
}

void recover_account_mutation_at_start(const StoresWriteLock& lock, const RootOverride& root_override) {
  // Without a root there is no journal path, so start-up returns quietly instead of logging "no
  // config dir".
  if (!accounts_root(root_override)) return;
  if (auto recovered = recover_account_mutation(lock, root_override); !recovered) {
    orvo_log::warn("could not recover interrupted account mutation",
                   {{"target", "orvo::settings"}, {"module", "settings::accounts"}, {"error", recovered.error()}});
  }
}

MutationResult restore_credential(const StoresWriteLock&, const RootOverride& root_override, std::string_view id,
                                  const std::optional<::accounts::vault::Credential>& credential) {
  // Only this id is put back, into the vault as it is now, not the journal's whole vault snapshot.
  auto vault = open_secret_vault(root_override);
  if (credential) {
    vault.put(id, credential->clone());
  } else {
    vault.remove(id);
  }
  return vault.try_save();
}

std::string append_rollback_failure(std::string message, const MutationResult& rollback) {
  // A default-constructed MutationResult is a success, so callers that skipped the rollback pass
  // one and keep their message.
  if (rollback) return message;
  return fmt::format("{}; rollback also failed: {}", message, rollback.error());
}

}  // namespace settings::accounts
