// Free-form JSON read by a DOM parser keeps the last of two equal keys; the check finds the repeat
// first, wherever it stands, and says which key it was.
#include <gtest/gtest.h>

#include "orvo_json/json.h"

namespace orvo_json {
namespace {

TEST(UniqueKeys, ARepeatedKeyAtAnyDepthIsNamedWithItsPlace) {
  struct Case {
    std::string_view text;
    std::string_view error;  // empty: accepted
  };
  const Case cases[] = {
      {R"({"value":true,"value":false})", "duplicate field `value` at line 1 column 22"},
      {R"({"a":{"b":[{"c":1},{"c":2,"d":{"c":3,"c":4}}]}})", "duplicate field `c` at line 1 column 41"},
      // The same key spelt with an escape is still the same key.
      {R"({"a":1,"\u0061":2})", "duplicate field `a` at line 1 column 16"},
      {R"({"a":{"a":1},"b":{"a":2},"c":[{"a":3},{"a":4}]})", ""},
      {R"([{"x":1},{"x":1}])", ""},
      {"\"text\"", ""},
      {R"({"a":1} {"a":1})", "trailing characters at line 1 column 9"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto checked = check_unique_keys(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(checked) << checked.error().text();
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().text(), c.error);
    }
  }
}

TEST(UniqueKeys, NestingIsBoundedByTheGivenDepth) {
  const std::string three = R"({"a":{"b":{"c":1}}})";
  EXPECT_TRUE(check_unique_keys(three, 3));
  auto deeper = check_unique_keys(three, 2);
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error().reason, "recursion limit exceeded");
}

}  // namespace
}  // namespace orvo_json
