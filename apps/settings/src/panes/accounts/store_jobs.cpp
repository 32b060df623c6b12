/*
 * Builds the jobs that read or write the account stores away from the interface thread. Each
 * store_jobs function captures its inputs by value and returns a StoreJob that yields a
 * StoreAnswer. start_store_job runs one job on a named worker, sends its answer down the channel
 * and wakes the interface so the pane picks it up. The two saving jobs take the stores' write lock
 * and check again what was read earlier, since the stores may have changed in between.
 */
#include "panes/accounts/store_jobs.h"

#include <utility>

#include <fmt/format.h>

#include "account_probe/account_check.h"
#include "accounts/remove_account.h"
#include "orvo_log/log.h"
#include "orvo_ui/wake.h"
#include "panes/accounts/account_save.h"
#include "panes/workers/worker_start.h"

namespace settings::panes::accounts {

namespace store = settings::accounts;

// A failure to start the worker is returned as start_worker gives it.
std::expected<void, std::string> start_store_job(StoreJob job, orvo_runtime::Sender<StoreAnswer> sender) {
  return workers::start_worker(std::string(kAccountStoreThread),
                               [job = std::move(job), sender = std::move(sender)]() mutable {
                                 try {
                                   (void)sender.send(job());
                                 } catch (...) {
                                   // The pane sees the channel close without an answer.
                                   orvo_log::warn("account store job stopped", {});
                                 }
                                 // The wake happens whether or not an answer was sent, so the pane
                                 // notices either the answer or the closed channel.
                                 orvo_ui::WakeHandle{}.wake();
                               });
}

namespace store_jobs {

StoreJob read_vault(store::RootOverride root_override) {
  return [root_override = std::move(root_override)]() -> StoreAnswer {
    return store_answer::VaultRead{store::open_secret_vault(root_override)};
  };
}

StoreJob prepare_draft(store::RootOverride root_override, store::AccountKind kind, std::optional<std::string> edited_id,
                       AccountFormValues values) {
  return [root_override = std::move(root_override), kind, edited_id = std::move(edited_id),
          values = std::move(values)]() mutable -> StoreAnswer {
    // No account id is passed here. The save job passes the id this preparation produced, so the
    // draft is prepared again under that same id.
    auto prepared = prepare_account_draft(root_override, kind, edited_id, std::nullopt, values);
    if (!prepared) return store_answer::DraftPrepared{std::unexpected(prepared.error())};
    return store_answer::DraftPrepared{PendingDraft{std::move(*prepared), std::move(values), std::move(edited_id), kind}};
  };
}

StoreJob save_account(store::RootOverride root_override, PendingDraft draft) {
  return [root_override = std::move(root_override), draft = std::move(draft)]() -> StoreAnswer {
    // The draft is prepared again under the write lock because the stores may have changed since
    // prepare_draft ran. The lock is held through the save as well.
    const store::StoresWriteLock lock;
    auto again =
        prepare_account_draft(root_override, draft.kind, draft.edited_id, draft.prepared.account.id, draft.values);
    if (!again) return store_answer::AccountSaved{std::unexpected(again.error())};
    return store_answer::AccountSaved{save_checked_account(lock, root_override, *again, draft.values.password)};
  };
}

StoreJob prepare_replacement(store::RootOverride root_override, std::string id, orvo_secret::SecretString password) {
  return [root_override = std::move(root_override), id = std::move(id),
          password = std::move(password)]() mutable -> StoreAnswer {
    const auto metadata = store::load_account_store(root_override);
    const ::accounts::Account* account = metadata.get(id);
    // An id that is not in the store answers with no account and an empty credential, and nothing
    // is written.
    if (!account) return store_answer::ReplacementPrepared{id, std::nullopt, {}};
    ::accounts::vault::Credential credential =
        store::open_secret_vault(root_override).get(id).value_or(::accounts::vault::Credential{});
    credential.secret = std::move(password);
    return store_answer::ReplacementPrepared{id, *account, std::move(credential)};
  };
}

StoreJob save_replacement(store::RootOverride root_override, std::string id, ::accounts::vault::Credential credential) {
  return [root_override = std::move(root_override), id = std::move(id),
          credential = std::move(credential)]() mutable -> StoreAnswer {
    using Saved = store_answer::ReplacementSaved;
    const store::StoresWriteLock lock;
    // The account may have been removed during the server check: its password is not saved back.
    auto metadata = store::load_account_store_strict(root_override);
    // A store that cannot be read strictly ends the job with its error before the vault is
    // touched.
    if (!metadata) return Saved{std::unexpected(std::move(metadata.error()))};
    if (!metadata->get(id)) return Saved{std::unexpected(std::string(store::kAccountNoLongerExists))};
    auto vault = store::open_secret_vault(root_override);
    vault.put(id, std::move(credential));
    if (auto saved = vault.try_save(); !saved) return Saved{std::unexpected(saved.error())};
    // The saved vault itself goes back in the answer.
    return Saved{std::move(vault)};
  };
}

StoreJob remove(store::RootOverride root_override, store::AccountKind kind, std::string id) {
  return [root_override = std::move(root_override), kind, id = std::move(id)]() -> StoreAnswer {
    return store_answer::AccountRemoved{id, store::remove_account(root_override, kind, id)};
  };
}

}  // namespace store_jobs

}  // namespace settings::panes::accounts
