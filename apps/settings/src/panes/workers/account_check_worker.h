#pragma once
// The account server check on a worker thread, for the accounts pane and for the root's account
// Test. The body runs the shared check with the account and its credential, sends the outcome
// (dropped when nobody listens any more), wipes the credential and wakes the interface loop. A
// check that throws sends nothing: the receiver then sees the channel close without an answer.
//
// The interface thread keeps a CheckStop for each check it waits for; dropping it (the answer came,
// the wait timed out, the form was closed) asks the check to stop, so an abandoned check ends
// within a moment and takes its copy of the password with it. At most kMaxAccountChecks workers
// run at once: a check started beyond that is refused, so repeated submits against a server that
// never answers cannot pile up threads.
#include <expected>
#include <stop_token>
#include <string>

#include "account_probe/account_check.h"
#include "accounts/account.h"
#include "orvo_runtime/channel.h"
#include "orvo_secret/secret_string.h"
#include "orvo_ui/wake.h"

namespace settings::panes::workers {

inline constexpr std::string_view kAccountCheckThread = "account-check";
inline constexpr int kMaxAccountChecks = 4;
inline constexpr std::string_view kTooManyChecks = "earlier connection checks are still ending; try again in a moment";

// Asks its check to stop when dropped.
class CheckStop {
 public:
  CheckStop() = default;
  explicit CheckStop(std::stop_source source) : source_(std::move(source)) {}
  CheckStop(CheckStop&&) noexcept = default;
  CheckStop& operator=(CheckStop&& other) noexcept {
    if (this != &other) {
      source_.request_stop();
      source_ = std::move(other.source_);
    }
    return *this;
  }
  ~CheckStop() { source_.request_stop(); }

 private:
  std::stop_source source_{std::nostopstate};
};

// How many check workers run now.
int running_account_checks();

// The body; `credential` holds zeros when it returns. The check sees `stop` as its stop.
void account_check_worker(orvo_runtime::Sender<account_probe::AccountCheckOutcome> sender,
                          const account_probe::AccountCheck& check, const ::accounts::Account& account,
                          orvo_secret::SecretString& credential, std::stop_token stop, orvo_ui::WakeHandle wake);

// Starts `work` (which gets the check's stop) on its own check worker thread, counted against the
// bound; the failure text when the bound is reached or no thread can be started.
std::expected<CheckStop, std::string> start_check_thread(std::move_only_function<void(std::stop_token)> work);

// Starts the body on its own thread, which takes the account and the credential with it.
std::expected<CheckStop, std::string> start_account_check_worker(
    orvo_runtime::Sender<account_probe::AccountCheckOutcome> sender, account_probe::AccountCheck check,
    ::accounts::Account account, orvo_secret::SecretString credential);

}  // namespace settings::panes::workers
