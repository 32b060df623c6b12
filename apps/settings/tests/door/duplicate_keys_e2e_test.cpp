// A request that names a key twice, at any depth, is refused with the key named and changes
// nothing; the same request without the repeat is carried out.
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "offscreen_app.h"
#include "orvo_ui/action_door_client.h"

namespace settings::door_tests {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

TEST(DuplicateKeys, ARequestThatRepeatsAKeyIsRefusedWithTheKeyNamedAndChangesNothing) {
  OffscreenApp app;
  ASSERT_TRUE(app.start()) << app.process().err();
  const auto socket = app.runtime() / "so.orvo.settings.actions.sock";
  const std::string before = read_file(app.settings_file());

  struct Case {
    std::string request;
    std::string key;
  };
  const Case cases[] = {
      // Read as the last one, this would turn sticky keys off, not on.
      {R"({"request":"invoke","resource":"settings.section:accessibility","action":"sticky-keys",)"
       R"("arguments":{"value":true,"value":false}})",
       "value"},
      {R"({"request":"invoke","resource":"settings.section:accessibility","action":"sticky-keys",)"
       R"("resource":"settings.section:appearance","arguments":{"value":true}})",
       "resource"},
      {R"({"request":"invoke","resource":"settings.section:appearance","action":"theme",)"
       R"("arguments":{"choice":"Nord","more":[{"a":1,"a":2}]}})",
       "a"},
      {R"({"request":"tree","request":"tree"})", "request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto line = orvo_ui::door::exchange(socket, c.request, 20s);
    ASSERT_TRUE(line) << line.error().message;
    const Json answer = Json::parse(*line);
    EXPECT_EQ(answer["ok"], false);
    EXPECT_NE(answer["error"].get<std::string>().find("duplicate field `" + c.key + "`"), std::string::npos) << *line;
  }
  // The client tool refuses such arguments before it sends anything.
  ToolRun tool = app.tool({"invoke", "settings.section:accessibility", "sticky-keys", R"({"value":true,"value":false})"});
  EXPECT_EQ(tool.status, 64);
  EXPECT_NE(tool.err.find("duplicate field `value`"), std::string::npos) << tool.err;
  EXPECT_EQ(read_file(app.settings_file()), before) << "nothing was applied";

  ToolRun once = app.tool({"invoke", "settings.section:accessibility", "sticky-keys", R"({"value":true})"});
  EXPECT_EQ(once.status, 0) << once.err;
  EXPECT_EQ(Json::parse(read_file(app.settings_file()))["accessibility"]["sticky_keys"], true);
}

}  // namespace
}  // namespace settings::door_tests
