#pragma once
// The account operations in flight. The account connection check: the request id it was started under and the receiving
// end of the channel its worker thread answers on, once.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "account_probe/account_check_outcome.h"
#include "orvo_runtime/channel.h"
#include "orvo_ui/operations.h"
#include "panes/workers/account_check_worker.h"

namespace settings::settings_app {

struct RunningAccountCheck {
  orvo_ui::RequestId id{};
  orvo_runtime::Receiver<account_probe::AccountCheckOutcome> result;
  // Dropped with the check (answered or cancelled): the worker is asked to stop.
  panes::workers::CheckStop stop;
  // The account checked, whose row on the page shows the outcome.
  std::string account_id;
};

// An account's or a model provider's removal in flight. One whose caller gave up keeps its place
// until its job has ended: the stores have one writer at a time.
struct RunningRemoval {
  orvo_ui::RequestId id{};
  orvo_runtime::Receiver<std::expected<void, std::string>> result;
  bool given_up = false;
};

// Frees the place of a removal whose caller gave up once its job has ended (a failure nobody waits
// for any more goes to the log, under `what`); answers whether it did.
bool settle_given_up_removal(std::optional<RunningRemoval>& running, std::string_view what);

// A save asked of the accounts page's form (or of its password replacement), in flight until the
// page tells how it ended under the ticket.
struct RunningAccountSave {
  orvo_ui::RequestId id{};
  std::uint64_t ticket = 0;
  bool replacement = false;
};

}  // namespace settings::settings_app
