/*
 * Runs one blocking backend call to completion on the calling thread, sends its single result over
 * the channel and then wakes the interface loop. The wake comes after the send so the loop finds
 * the message waiting. The send's result is discarded; a failed send just loses the message.
 */
#include "panes/printers/printer_workers.h"

#include <utility>

namespace settings::panes::printers {

void printer_status_worker(BackendHandle backend, orvo_runtime::Sender<StatusMessage> sender, orvo_ui::WakeHandle wake) {
  StatusMessage message;
  // Each listing carries its own error, so one failed read does not stop the other two.
  message.queues = backend->queues();
  message.jobs = backend->jobs();
  message.scanners = backend->scanners();
  (void)sender.send(std::move(message));
  wake.wake();
}

void printer_discovery_worker(BackendHandle backend, orvo_runtime::Sender<DiscoveryMessage> sender,
                              orvo_ui::WakeHandle wake) {
  (void)sender.send(backend->discover_driverless());
  wake.wake();
}

void printer_action_worker(std::function<ActionResult()> action, ActionMessage message,
                           orvo_runtime::Sender<ActionMessage> sender, orvo_ui::WakeHandle wake) {
  // Only `result` is filled in here; `for_operation`, `what` and `row` come from the caller
  // unchanged.
  message.result = action();
  (void)sender.send(std::move(message));
  wake.wake();
}

}  // namespace settings::panes::printers
