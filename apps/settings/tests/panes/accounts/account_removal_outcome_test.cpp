// An account's "remove" from outside goes the way of its row's Remove button: the account is
// marked and the page asks; only the page's confirmation removes it.
#include <gtest/gtest.h>

#include "orvo_ui/operations.h"
#include "pane_fixture.h"

namespace accounts_pane_test {
namespace {

using settings::panes::accounts::AccountsPane;
namespace key = settings::panes::accounts::key;
using AccountRemovalFromOutside = AccountsPaneTest;

TEST_F(AccountRemovalFromOutside, RemoveFromOutsideAsksForTheRowsConfirmation) {
  store_accounts({webdav_account("dav-1", "Files"), ::accounts::Account::make("x1", "jabber")});
  save_vault({{"dav-1", "secret"}});
  harness_.app().reload_accounts();
  auto pane = make_pane();

  const struct {
    const char* id;
    orvo_ui::StartAnswer answer;
    bool marked;
  } cases[] = {
      {"gone", orvo_ui::start::Rejected{"account no longer exists"}, false},
      {"x1", orvo_ui::start::Rejected{"unsupported account type"}, false},
      {"dav-1",
       orvo_ui::start::Completed{
           {{}, R"("Files is marked for removal; confirm with Remove from this device on its page.")"}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string payload = std::string(R"({"Remove":{"id":")") + c.id + R"("}})";
    EXPECT_EQ(harness_.app().start_resource_operation_with_document(orvo_ui::RequestId{}, orvo_ui::OperationClass::Effect,
                                                                    "settings.account-operation", payload, nullptr),
              c.answer);
    pass(*pane);
    EXPECT_EQ(pane->pending_removal().has_value(), c.marked);
  }
  // Asked, not done: every store still holds the account until the page's confirmation.
  EXPECT_EQ(pane->pending_removal()->id, "dav-1");
  EXPECT_TRUE(stored("dav-1"));
  EXPECT_EQ(saved_secret("dav-1"), "secret");

  press(*pane, key::kRemoveConfirm);
  pass(*pane);
  EXPECT_FALSE(stored("dav-1"));
  EXPECT_FALSE(pane->pending_removal().has_value());
}

}  // namespace
}  // namespace accounts_pane_test
