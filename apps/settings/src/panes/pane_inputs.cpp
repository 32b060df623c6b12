/*
 * Runs the accounts request queue through a published cell: each change takes a snapshot, edits
 * the copy and publishes the whole queue back. Also builds a section's pane descriptor.
 */
#include "panes/pane_inputs.h"

#include <string>
#include <utility>

namespace settings::panes {

void queue_accounts_request(const AccountsRequestCell& cell, AccountsRequest request,
                            std::optional<std::uint64_t> save_ticket, std::optional<std::uint64_t> form,
                            std::uint64_t sent_by) {
  AccountsRequestQueue queue = cell.snapshot();
  queue.push_back(QueuedAccountsRequest{std::move(request), save_ticket, form, sent_by});
  (void)cell.publish(std::move(queue));
}

std::optional<QueuedAccountsRequest> take_accounts_request(const AccountsRequestCell& cell) {
  AccountsRequestQueue queue = cell.snapshot();
  // An empty queue leaves the cell unpublished.
  if (queue.empty()) return std::nullopt;
  QueuedAccountsRequest first = std::move(queue.front());
  // The front is the oldest request, because queue_accounts_request appends at the back.
  queue.pop_front();
  (void)cell.publish(std::move(queue));
  return first;
}

orvo_ui::PaneDescriptor section_descriptor(sections::SettingsSection section) {
  return {std::string(section.id()), std::string(section.title()), std::string(section.description())};
}

}  // namespace settings::panes
