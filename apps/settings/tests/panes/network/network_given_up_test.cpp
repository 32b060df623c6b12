// A Wi-Fi switch whose caller gave up goes on on the page's worker; the page takes the next operation
// at once, as the shell expects, and that one ends with its own outcome, not the switch's.
#include <gtest/gtest.h>

#include "fake_network.h"
#include "mounted_pane.h"

namespace settings::panes::network::testing {
namespace {

using actions::NetworkOperation;
using panes::OperationStatus;
using panes::PaneOperation;

TEST(NetworkSwitchGivenUp, ThePageTakesTheNextOperationWhileTheSwitchGoesOn) {
  Mounted mounted;
  mounted.machine->hold(true);
  (void)mounted.harness.hand_over(PaneOperation(NetworkOperation::SetWifiEnabled{false}));
  pass_until(*mounted.pane, [&] { return mounted.pane->calls_in_flight(); });
  ASSERT_TRUE(mounted.pane->calls_in_flight());

  // The runner lets it go as it does for a caller that stopped waiting, and hands over the next.
  (void)mounted.harness.status_cell().publish(OperationStatus::Idle{});
  const std::string refresh = mounted.harness.hand_over(PaneOperation(NetworkOperation::Refresh{}));
  PaneHarness::pass(*mounted.pane);
  EXPECT_EQ(mounted.harness.operation_cell().snapshot(), std::nullopt) << "the next operation was not taken";

  // The two workers end in either order: the switch is looked at once its own call has come back.
  mounted.machine->hold(false);
  ASSERT_TRUE(PaneHarness::passes_until(*mounted.pane, [&] {
    return !mounted.harness.status().is_running(refresh) && !mounted.pane->calls_in_flight();
  })) << "the refresh or the switch never ended";
  EXPECT_EQ(mounted.harness.status(), OperationStatus(OperationStatus::Succeeded{refresh, "Network list refreshed."}));
  std::lock_guard guard(mounted.machine->lock);
  EXPECT_FALSE(mounted.machine->wifi) << "the switch said to go on did not";
}

}  // namespace
}  // namespace settings::panes::network::testing
