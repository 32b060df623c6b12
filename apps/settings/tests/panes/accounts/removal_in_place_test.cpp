// An account's "Remove" asks its question under that account's own row, where the person pressed,
// also for a row far down the page: nothing above it moves, and the question is in view.
#include <string>

#include <gtest/gtest.h>

#include "pane_fixture.h"

namespace accounts_pane_test {
namespace {

using settings::panes::testing::answered_beside;
using settings::panes::testing::find_widget;
using settings::panes::testing::PaneInALoop;
namespace key = settings::panes::accounts::key;

using AccountsRemovalInPlace = AccountsPaneTest;

TEST_F(AccountsRemovalInPlace, RemovalAsksUnderTheRowThatAsked) {
  store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Other"), webdav_account("dav-3", "Third")});
  save_vault({{"dav-1", "one"}, {"dav-2", "two"}, {"dav-3", "three"}});
  auto pane = make_pane();
  PaneInALoop loop(*pane, 1280, 1600);
  loop.frame();
  const orvo_ui::Rect asked = find_widget(*pane, key::remove("dav-3"))->get_rect();
  const orvo_ui::Rect above = find_widget(*pane, key::remove("dav-2"))->get_rect();

  loop.click(*find_widget(*pane, key::remove("dav-3")));
  loop.frame();
  ASSERT_TRUE(pane->pending_removal());
  EXPECT_TRUE(answered_beside(*pane, key::remove("dav-3"), "Remove account?"));
  EXPECT_EQ(find_widget(*pane, key::remove("dav-3"))->get_rect(), asked);
  EXPECT_EQ(find_widget(*pane, key::remove("dav-2"))->get_rect(), above);
  ASSERT_NE(find_widget(*pane, key::kRemoveConfirm), nullptr);
  EXPECT_GT(find_widget(*pane, key::kRemoveConfirm)->get_rect().y0, asked.y1) << "the question follows its row";
}

}  // namespace
}  // namespace accounts_pane_test
