// A quote glued to a value (after a sign, a digit or a word) begins no string: a character other than
// ASCII after it is refused with its place, as anywhere outside strings; so is one that follows a
// backslash in a multi-line string. Strings that begin values and keys, in arrays and inline tables
// too, keep what they hold.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "orvo_relay/config.h"

namespace {

using orvo_relay_protocol::config::RelayConfig;

TEST(RelayConfigQuotes, AQuoteInsideAValueBeginsNoString) {
  struct Case {
    std::string_view text;
    std::string_view error;  // empty: read
  };
  const Case cases[] = {
      // The fuzzer's finding, as reported and minimised.
      {"role = +\"\xc3\xa9\"", "relay.toml:1:10: a character other than ASCII stands outside a string or comment"},
      {"l=+\"\xd2\x99", "relay.toml:1:5: a character other than ASCII stands outside a string or comment"},
      {"role = -'\xc3\xa9'\n", "relay.toml:1:10: a character other than ASCII stands outside a string or comment"},
      {"full_copy = 1\"\xc3\xa9\"\n", "relay.toml:1:15: a character other than ASCII stands outside a string or comment"},
      {"full_copy = true\"\xc3\xa9\"\n", "relay.toml:1:18: a character other than ASCII stands outside a string or comment"},
      {"[[workspaces]]\nid = 4\npinned = [1\"\xc3\xa9\"]\n",
       "relay.toml:3:13: a character other than ASCII stands outside a string or comment"},
      {"[[workspaces]]\nid = 4\nper_resource = { a = 1.\"\xc3\xa9\" }\n",
       "relay.toml:3:25: a character other than ASCII stands outside a string or comment"},
      // In a multi-line basic string, the first character after a backslash and any blanks.
      {"state_dir = \"\"\"/srv/\\\xc2\xac\"\"\"\n",
       "relay.toml:1:22: a character other than ASCII stands outside a string or comment"},
      {"state_dir = \"\"\"/srv/\\  \n\n  \xc3\xa9\"\"\"\n",
       "relay.toml:3:3: a character other than ASCII stands outside a string or comment"},
      {"\"\"\"oKKKKKKKKT\\\xc2\xacP", "relay.toml:1:15: a character other than ASCII stands outside a string or comment"},
      {"state_dir = \"\"\"/srv/\\\\\xc3\xa9 \\\"\xc3\xa9 \\\n  x\xc3\xa9\"\"\"\n", ""},
      // Strings where a value or a key begins.
      {"[[workspaces]]\nid = 4\npinned = [\"caf\xc3\xa9\", # \xc3\xa9\n  '\xd2\x99']\n", ""},
      {"[[workspaces]]\nid = 4\nreplication = \"per-resource\"\n"
       "per_resource = { \"caf\xc3\xa9\" = \"full\", '\xd2\x99' = \"full\" }\n",
       ""},
      {"[\"caf\xc3\xa9\"]\nx.\"\xd2\x99\" = '\xd2\x99'\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto result = RelayConfig::parse(std::string(c.text), "relay.toml");
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error().text;
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().text, c.error);
    }
  }
}

}  // namespace
