// Characters other than ASCII in a configuration file: inside strings and comments they are kept,
// anywhere else the file is refused with the place, before the TOML library reads it.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "orvo_relay/config.h"

namespace {

using orvo_relay_protocol::config::RelayConfig;

TEST(RelayConfigText, NonAsciiOutsideStringsAndCommentsIsRefusedWithItsPlace) {
  struct Case {
    std::string_view text;
    std::string_view error;  // empty: read
  };
  const Case cases[] = {
      {"state_dir = \"/srv/caf\xc3\xa9\"  # d\xc3\xa9j\xc3\xa0 vu\n", ""},
      {"state_dir = '/srv/\xef\xbb\xb8'\n", ""},
      {"state_dir = \"\"\"/srv/\\\"\xe3\x80\x81\"\"\"\n", ""},
      {"state_dir = '''\n/srv/\xef\xac\xb0'''\n", ""},
      {"state_dir = \"/srv/\\\\\"\nrole = \xc3\xa9\n", "relay.toml:2:8: a character other than ASCII stands outside a string or comment"},
      {"role =  \xef\xbb\xb8 0", "relay.toml:1:9: a character other than ASCII stands outside a string or comment"},
      {"\xe3\x80\x81 = 1\n", "relay.toml:1:1: a character other than ASCII stands outside a string or comment"},
      {"role = \"always-on\" \xef\xac\xb0\n", "relay.toml:1:20: a character other than ASCII stands outside a string or comment"},
  };
  for (const auto& c : cases) {
    const auto result = RelayConfig::parse(std::string(c.text), "relay.toml");
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << c.text << ": " << result.error().text;
    } else {
      ASSERT_FALSE(result.has_value()) << c.text;
      EXPECT_EQ(result.error().text, c.error);
    }
  }
}

}  // namespace
