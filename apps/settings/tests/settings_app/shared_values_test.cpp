/*
 * Checks the values panes share: how account operations become accounts requests, what a
 * PaneOperation reports for its area, how a pane leaves a published operation meant for another
 * pane, and how OperationStatus matches a running key. Cells are used directly with no pane or
 * window, so version() counts exactly the publish calls made in each test.
 */
#include <gtest/gtest.h>

#include "orvo_ui/published_cell.h"
#include "panes/accounts_request.h"
#include "panes/operation_status.h"
#include "panes/pane_operation.h"

namespace settings::panes {
namespace {

namespace op = actions::account_operation;

TEST(AccountsRequest, MadeFromEachAccountOperation) {
  struct Case {
    actions::AccountOperation operation;
    std::optional<AccountsRequest> expected;
  };
  // Edit gives the same Open request as Open, while Remove and Test succeed with no request at
  // all, which is not the same as failing.
  const Case cases[] = {
      {op::Add{"caldav"}, AccountsRequest::Add{AccountKind::CalDav}},
      {op::Add{"nextcloud"}, AccountsRequest::Add{AccountKind::Nextcloud}},
      {op::Open{"a1"}, AccountsRequest::Open{"a1"}},
      {op::Edit{"a2"}, AccountsRequest::Open{"a2"}},
      {op::Reauthenticate{"a3"}, AccountsRequest::Reauthenticate{"a3"}},
      {op::SubmitForm{}, AccountsRequest::SubmitForm{}},
      {op::CancelReauthentication{}, AccountsRequest::CancelReauthentication{}},
      {op::Remove{"a4"}, std::nullopt},
      {op::Test{"a5"}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto made = accounts_request_for(c.operation);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, c.expected);
  }
  // An Add whose kind text is not a known kind fails with an error text instead of an empty
  // result.
  auto unknown = accounts_request_for(op::Add{"Mail"});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "unknown account kind");
}

TEST(PaneOperation, TagNamesTheAreaAndItsPane) {
  PaneOperation network{actions::NetworkOperation{actions::NetworkOperation::Refresh{}}};
  EXPECT_EQ(network.tag(), 2);
  EXPECT_EQ(network.section(), sections::SettingsSection::Network);
  PaneOperation storage{actions::StorageOperation{actions::storage_operation::CleanupCaches{}}};
  EXPECT_EQ(storage.tag(), 6);
  EXPECT_EQ(storage.section(), sections::SettingsSection::Storage);
}

TEST(SharedCells, APaneLeavesAnotherPanesOperationInTheCell) {
  orvo_ui::PublishedCell<std::optional<PaneOperation>> cell;
  cell.publish(PaneOperation{actions::NetworkOperation{actions::NetworkOperation::Refresh{}}});
  // The storage pane looks, finds a network operation, and leaves it.
  auto seen = cell.snapshot();
  ASSERT_TRUE(seen);
  // The pane clears the cell only for its own section; this operation names Network, so the value
  // stays and the version stays at the single publish.
  if (seen->section() == sections::SettingsSection::Storage) cell.publish(std::nullopt);
  EXPECT_TRUE(cell.snapshot());
  EXPECT_EQ(cell.version(), 1u);
}

TEST(OperationStatus, StartsIdleAndMatchesOnlyItsRunningKey) {
  orvo_ui::PublishedCell<OperationStatus> status;
  EXPECT_EQ(status.snapshot(), OperationStatus{});
  // is_running compares the whole key, so the same action under another operation prefix does not
  // match.
  status.publish(OperationStatus::Running{"settings.display-operation:\"Refresh\""});
  EXPECT_TRUE(status.snapshot().is_running("settings.display-operation:\"Refresh\""));
  EXPECT_FALSE(status.snapshot().is_running("settings.power-operation:\"Refresh\""));
}

}  // namespace
}  // namespace settings::panes
