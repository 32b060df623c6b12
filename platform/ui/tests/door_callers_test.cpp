// Who a request is for when its client opens a connection for each request: a request that goes on
// for a caller the door has heard from is that caller's, one that goes on for a caller never heard
// from stays the caller it names, and a name that is not plain is refused before anything runs.
#include <optional>
#include <string>

#include "door_fixture.h"

namespace orvo_ui::door_testing {
namespace {

class DoorCallers : public DoorFixture {
 protected:
  // Sends one invocation over a connection of its own; the raw answer line.
  std::string send_as(std::optional<std::string> caller, std::optional<std::string> continues) {
    RawClient client(socket);
    if (!client.connected()) return "(not connected)";
    Json request = invoke("invoke", Json::object());
    if (caller) request["caller"] = *caller;
    if (continues) request["continues"] = *continues;
    client.send(request.dump() + "\n");
    auto answer = with_frames([&] { return client.read_line(); });
    return answer ? *answer : "(no answer)";
  }
};

TEST_F(DoorCallers, ARequestThatGoesOnForACallerHeardFromIsThatCallers) {
  struct Case {
    std::optional<std::string> caller;
    std::optional<std::string> continues;
    std::size_t same_as;  // index of the request whose caller this one's is
  };
  // The shell process:20:2 ran the tool twice, then ran it a third time in its own place (so that
  // run's parent is the shell's parent, process:10:1); a tool wrapped anew by each run goes on for
  // a caller never heard from and stays its parent's.
  const Case cases[] = {
      {"process:20:2", "process:21:3", 0},
      {"process:20:2", "process:22:4", 0},
      {"process:10:1", "process:20:2", 0},
      {"process:10:1", "process:23:5", 3},
      {"process:10:1", "process:24:6", 3},
      {std::nullopt, "process:20:2", 0},
  };
  for (const Case& c : cases) {
    const std::string answer = send_as(c.caller, c.continues);
    EXPECT_EQ(Json::parse(answer)["status"], "completed") << answer;
  }
  ASSERT_EQ(root.callers.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(root.callers[i], root.callers[cases[i].same_as]) << "request " << i;
  }
  EXPECT_NE(root.callers[0], root.callers[3]) << "the shell and its parent are two callers";

  for (const std::string& bad : {std::string(), std::string("a b"), std::string(65, 'a')}) {
    const Json answer = Json::parse(send_as("process:10:1", bad));
    EXPECT_EQ(answer["ok"], false) << answer.dump();
    EXPECT_EQ(answer["error"],
              "malformed request: field `continues` must be a name of 1 to 64 letters, digits and the marks : - . _");
  }
  EXPECT_EQ(root.callers.size(), std::size(cases)) << "a refused request reached the application";
}

}  // namespace
}  // namespace orvo_ui::door_testing
