// What the door tells about who asks and how an operation ended for a caller that gave up: the
// requests of one connection come from one caller and another connection is another caller; a
// caller whose time ran out hears "was cancelled" only when the operation stopped, and that the
// change may still be applied when it goes on.
#include "door_fixture.h"

namespace orvo_ui::door_testing {
namespace {

class DoorOutcomes : public DoorFixture {};

TEST_F(DoorOutcomes, TheRequestsOfOneConnectionComeFromOneCaller) {
  RawClient first(socket);
  RawClient second(socket);
  ASSERT_TRUE(first.connected());
  ASSERT_TRUE(second.connected());
  const std::string open = invoke("invoke", Json::object()).dump() + "\n";
  for (RawClient* client : {&first, &second, &first}) {
    client->send(open);
    auto answer = with_frames([&] { return client->read_line(); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(Json::parse(*answer)["status"], "completed") << *answer;
  }
  ASSERT_EQ(root.callers.size(), 3U);
  EXPECT_NE(root.callers[0], 0U);
  EXPECT_NE(root.callers[1], 0U);
  EXPECT_EQ(root.callers[0], root.callers[2]);
  EXPECT_NE(root.callers[0], root.callers[1]);
}

TEST_F(DoorOutcomes, ACallerWhoseTimeRanOutHearsWhetherTheChangeGoesOn) {
  struct Case {
    bool goes_on;
    std::string message;
  };
  for (const Case& c : {Case{false, "the operation did not finish within 100 ms and was cancelled"},
                        Case{true, "the operation did not finish within 100 ms; it goes on without waiting and may "
                                   "still be applied"}}) {
    SCOPED_TRACE(c.goes_on);
    root.never_finish = true;
    root.goes_on_when_cancelled = c.goes_on;
    root.cancelled = false;
    Json answer = ask(invoke("muted", {{"value", true}}, 100).dump());
    EXPECT_EQ(answer["status"], "timed-out") << answer.dump();
    EXPECT_EQ(answer["message"], c.message);
    EXPECT_TRUE(root.cancelled.load());
  }
}

}  // namespace
}  // namespace orvo_ui::door_testing
