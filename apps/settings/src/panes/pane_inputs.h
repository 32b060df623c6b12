#pragma once
// What a pane's builder is given by the application: the section it shows, the cells through which
// operations reach it and its outcomes leave it, the account handles, and the width it lays out in.
// Panes take exactly these, never the application itself.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "account_probe/account_check.h"
#include "actions/account_operations.h"
#include "orvo_ui/published_cell.h"
#include "orvo_ui/widget.h"
#include "panes/accounts_request.h"
#include "panes/operation_status.h"
#include "panes/pane_operation.h"
#include "sections/sections.h"

namespace settings::panes {

using DeviceMeshOperationCell = orvo_ui::PublishedCell<std::optional<actions::DeviceMeshOperation>>;
using AccountsRequestCell = orvo_ui::PublishedCell<AccountsRequestQueue>;
// The saves from outside that the pane has ended and the root has not yet reported.
using AccountSavesEndedCell = orvo_ui::PublishedCell<std::vector<AccountSaveEnded>>;
using AccountFormsCell = orvo_ui::PublishedCell<AccountFormsOpen>;
// Moves on each change of the account stores made outside the pane (a removal from outside): the
// pane reads its stores again and keeps its open forms and what was typed in them.
using AccountStoresChangedCell = orvo_ui::PublishedCell<std::uint64_t>;
using OperationStatusCell = orvo_ui::PublishedCell<OperationStatus>;
using PaneOperationCell = orvo_ui::PublishedCell<std::optional<PaneOperation>>;
using ParkedOperationsCell = orvo_ui::PublishedCell<ParkedOperations>;

struct PaneInputs {
  sections::SettingsSection section;
  // Operations handed to the shown pane, and the status their outcomes are published on.
  PaneOperationCell pane_operation;
  OperationStatusCell operation_status;
  // Operations the pane parked while their service works (see ParkedOperation).
  ParkedOperationsCell parked_operations;
  DeviceMeshOperationCell device_mesh_operation;
  AccountsRequestCell accounts_request;
  AccountSavesEndedCell account_saves_ended;
  AccountFormsCell account_forms;
  AccountStoresChangedCell account_stores_changed;
  // Where the account list is read from (none: the account store's own location).
  std::optional<std::filesystem::path> accounts_root;
  account_probe::AccountCheck account_check;
  // The width the page's content was last laid out in, less the page's own padding; none before
  // the first layout.
  std::function<std::optional<float>()> content_width;
};

// Puts a request behind those waiting for the accounts pane (interface thread, as the pane that
// takes them); a save from outside gives the ticket its outcome is told under, and a request on the
// account form the identity of its form, and a request from outside its caller (see
// QueuedAccountsRequest).
void queue_accounts_request(const AccountsRequestCell& cell, AccountsRequest request,
                            std::optional<std::uint64_t> save_ticket = std::nullopt,
                            std::optional<std::uint64_t> form = std::nullopt, std::uint64_t sent_by = 0);
// Takes the oldest waiting request; none when none waits.
std::optional<QueuedAccountsRequest> take_accounts_request(const AccountsRequestCell& cell);

// The descriptor of a section's pane: its id, title and subtitle.
orvo_ui::PaneDescriptor section_descriptor(sections::SettingsSection section);

}  // namespace settings::panes
