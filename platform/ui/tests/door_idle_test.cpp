// Clients that connect and send nothing: they never keep another client out, and they are closed
// within a few seconds.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "door_fixture.h"

namespace orvo_ui {
namespace {

using namespace door_testing;
using DoorIdle = DoorFixture;

TEST_F(DoorIdle, IdleConnectionsNeverKeepANewClientOutAndAreClosedSilentlyAfterFiveSeconds) {
  constexpr std::size_t kIdle = 16;
  const auto start = door::Clock::now();
  std::vector<std::unique_ptr<RawClient>> idle;
  for (std::size_t i = 0; i < kIdle; ++i) {
    idle.push_back(std::make_unique<RawClient>(socket));
    ASSERT_TRUE(idle.back()->connected());
  }
  // As many clients as there are places send nothing; the next one is served all the same, and
  // none of them is closed to make room for it.
  const auto asked = door::Clock::now();
  EXPECT_EQ(ask(R"({"request":"tree"})")["ok"], true);
  EXPECT_LT(door::Clock::now() - asked, 2s);

  for (auto& client : idle) EXPECT_FALSE(client->read_line()) << "the connection is closed without a word";
  const auto closed = door::Clock::now() - start;
  EXPECT_GE(closed, 4s) << "closed before their idle time was up";
  EXPECT_LT(closed, 8s) << "closed after 5 s without a request";
}

}  // namespace
}  // namespace orvo_ui
