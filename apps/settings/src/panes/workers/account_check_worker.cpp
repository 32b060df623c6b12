/*
 * Runs one account connection check on its own thread, with a process-wide count that bounds how
 * many run at once. start_account_check_worker moves the sender, check, account and credential
 * into a closure. start_check_thread hands that closure to a new worker along with a stop token,
 * and the caller keeps the matching CheckStop. The body runs the check under that token, wipes the
 * credential on both the normal and the throwing path, and wakes the interface loop either way.
 */
#include "panes/workers/account_check_worker.h"

#include <atomic>
#include <utility>

#include "orvo_log/log.h"
#include "panes/workers/worker_start.h"

namespace settings::panes::workers {
namespace {

// Trivially destructible: a worker that ends after main has returned still finds it.
std::atomic<int> g_running_checks{0};

}  // namespace

int running_account_checks() { return g_running_checks.load(); }

void account_check_worker(orvo_runtime::Sender<account_probe::AccountCheckOutcome> sender,
                          const account_probe::AccountCheck& check, const ::accounts::Account& account,
                          orvo_secret::SecretString& credential, std::stop_token stop, orvo_ui::WakeHandle wake) {
  try {
    const account_probe::CheckStopScope scope(std::move(stop));
    // Only this path sends. After a throw the outcome is never sent.
    account_probe::AccountCheckOutcome outcome = (*check)(account, credential);
    // Wiped before the send, so the credential already holds zeros however long the send takes.
    credential.wipe();
    (void)sender.send(std::move(outcome));
  } catch (...) {
    credential.wipe();
    orvo_log::warn("account connection check stopped", {{"account", account.id}});
  }
  wake.wake();
}

std::expected<CheckStop, std::string> start_check_thread(std::move_only_function<void(std::stop_token)> work) {
  // fetch_add returns the count before this check. With four running it returns 4, so the fifth is
  // refused and the decrement takes back its own increment.
  if (g_running_checks.fetch_add(1) >= kMaxAccountChecks) {
    --g_running_checks;
    return std::unexpected(std::string(kTooManyChecks));
  }
  std::stop_source source;
  auto started = start_worker(std::string(kAccountCheckThread),
                              [work = std::move(work), stop = source.get_token()]() mutable {
                                work(std::move(stop));
                                // Whatever the work held (the credential above all) is gone first.
                                work = nullptr;
                                --g_running_checks;
                              });
  if (!started) {
    // The closure never ran, so the slot it took is given back here.
    --g_running_checks;
    return std::unexpected(started.error());
  }
  return CheckStop(std::move(source));
}

std::expected<CheckStop, std::string> start_account_check_worker(
    orvo_runtime::Sender<account_probe::AccountCheckOutcome> sender, account_probe::AccountCheck check,
    ::accounts::Account account, orvo_secret::SecretString credential) {
  return start_check_thread([sender = std::move(sender), check = std::move(check), account = std::move(account),
                             credential = std::move(credential)](std::stop_token stop) mutable {
    account_check_worker(std::move(sender), check, account, credential, std::move(stop), orvo_ui::WakeHandle{});
  });
}

}  // namespace settings::panes::workers
