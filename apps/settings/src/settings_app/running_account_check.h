#pragma once
// The account connection check in flight: the request id it was started under and the receiving
// end of the channel its worker thread answers on, once.
#include <expected>
#include <string>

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
};

// An account's removal in flight.
struct RunningAccountRemoval {
  orvo_ui::RequestId id{};
  orvo_runtime::Receiver<std::expected<void, std::string>> result;
};

// A model provider's removal in flight.
struct RunningProviderRemoval {
  orvo_ui::RequestId id{};
  orvo_runtime::Receiver<std::expected<void, std::string>> result;
};

}  // namespace settings::settings_app
