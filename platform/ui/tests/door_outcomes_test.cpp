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

// A client that opens a connection for each request names the program it sends them for: every
// connection that names one program is one caller, another name or no name is another, and a name
// that is not a plain name is refused before anything runs.
TEST_F(DoorOutcomes, ConnectionsThatNameOneCallerAreOneCaller) {
  const auto send_as = [&](std::optional<std::string> caller) -> std::string {
    RawClient client(socket);
    if (!client.connected()) return "(not connected)";
    Json request = invoke("invoke", Json::object());
    if (caller) request["caller"] = *caller;
    client.send(request.dump() + "\n");
    auto answer = with_frames([&] { return client.read_line(); });
    return answer ? *answer : "(no answer)";
  };
  for (const std::optional<std::string>& caller :
       {std::optional<std::string>("process:4242:1717"), std::optional<std::string>("process:4243:1717"),
        std::optional<std::string>("process:4242:1717"), std::optional<std::string>()}) {
    const std::string answer = send_as(caller);
    EXPECT_EQ(Json::parse(answer)["status"], "completed") << answer;
  }
  ASSERT_EQ(root.callers.size(), 4U);
  EXPECT_EQ(root.callers[0], root.callers[2]) << "two connections naming one program";
  EXPECT_NE(root.callers[0], root.callers[1]);
  EXPECT_NE(root.callers[0], root.callers[3]);
  EXPECT_NE(root.callers[1], root.callers[3]);

  for (const std::string& bad : {std::string(), std::string("two words"), std::string(65, 'a')}) {
    const Json answer = Json::parse(send_as(bad));
    EXPECT_EQ(answer["ok"], false) << answer.dump();
    EXPECT_EQ(answer["error"],
              "malformed request: field `caller` must be a name of 1 to 64 letters, digits and the marks : - . _");
  }
  EXPECT_EQ(root.callers.size(), 4U) << "a refused request reached the application";
}

TEST_F(DoorOutcomes, ACallerWhoseTimeRanOutHearsWhetherTheChangeGoesOn) {
  struct Case {
    bool goes_on;
    std::string ending;
  };
  for (const Case& c : {Case{false, " and was cancelled"},
                        Case{true, "; it goes on without waiting and may still be applied"}}) {
    SCOPED_TRACE(c.goes_on);
    root.never_finish = true;
    root.goes_on_when_cancelled = c.goes_on;
    root.cancelled = false;
    // The root must have started the operation when the time runs out. One it had not started yet (a
    // loaded machine) was withdrawn with nothing done and is asked again with twice the time.
    for (long limit = 100;; limit *= 2) {
      SCOPED_TRACE(limit);
      const int started = root.started.load();
      const Json answer = ask(invoke("muted", {{"value", true}}, limit).dump());
      const std::string within = " within " + std::to_string(limit) + " ms";
      EXPECT_EQ(answer["status"], "timed-out") << answer.dump();
      if (root.started.load() == started && limit < 12800) {
        EXPECT_EQ(answer["message"], "the operation did not start" + within + " and was withdrawn; nothing changed");
        continue;
      }
      EXPECT_EQ(answer["message"], "the operation did not finish" + within + c.ending);
      EXPECT_TRUE(root.cancelled.load());
      break;
    }
  }
}

}  // namespace
}  // namespace orvo_ui::door_testing
