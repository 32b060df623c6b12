// The Users page follows the account service while it stays open, and claims no automatic-login
// state the service has not given.
#include <functional>

#include <gtest/gtest.h>

#include "orvo_dbus_testing/stand_in_bus.h"
#include "users_fixture.h"

namespace settings::panes::users::testing {
namespace {

using Op = actions::UserOperation;

constexpr const char* kAccounts = "org.freedesktop.Accounts";
constexpr std::string_view kCaption = "The account service is not running, so login accounts cannot be added or changed here.";

class UsersFollowTheService : public UsersPaneTest {
 protected:
  // The pane asks the machine's account service and follows its bus name.
  void open_on_the_bus() {
    UsersServices watched = services();
    const UsersServices system = UsersServices::system();
    watched.account_service = system.account_service;
    watched.watch_account_service = system.watch_account_service;
    pane_ = std::make_unique<UsersPane>(
        UsersPane(std::move(watched)).with_pane_operation(harness_.operation_cell()).with_operation_status(harness_.status_cell()));
    settle();
  }
  // Passes, a few milliseconds apart, with no input, until `done` holds.
  bool passes_until(const std::function<bool()>& done) {
    return panes::testing::PaneHarness::passes_until(*pane_, done);
  }
};

TEST_F(UsersFollowTheService, TheServiceComingAndGoingIsSeenWithoutInput) {
  ORVO_STAND_IN_BUS(bus);
  open_on_the_bus();
  ASSERT_TRUE(pane_->account_service().missing());

  ORVO_STAND_IN_MOCK(bus, kAccounts, "-s", kAccounts, "/org/freedesktop/Accounts", kAccounts);
  EXPECT_TRUE(passes_until([&] { return !pane_->account_service().missing(); }));

  bus.stop_mock(kAccounts);
  EXPECT_TRUE(passes_until([&] { return pane_->account_service().missing(); }));
  EXPECT_EQ(pane_->account_service().sentence(), kCaption);
  // No reading of the lists is left running when the test ends.
  settle();
}

TEST_F(UsersFollowTheService, AutomaticLoginAskedFromOutsideWithoutTheServiceFailsWithTheCaption) {
  ORVO_STAND_IN_BUS(bus);
  open_on_the_bus();
  ASSERT_TRUE(pane_->account_service().missing());
  // The page shows ada's automatic login off; off is asked for, and nothing can say it is.
  const std::string key = harness_.hand_over(Op{Op::SetAutologin{"ada", false}});
  settle();
  EXPECT_EQ(harness_.status(), panes::OperationStatus(panes::OperationStatus::Failed{key, std::string(kCaption)}));
}

}  // namespace
}  // namespace settings::panes::users::testing
