// Login accounts against a stand-in of the account service, built from dbusmock's generic object.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account_service_stand_in.h"
#include "os_actions/users.h"

namespace {

using namespace std::chrono_literals;
using orvo_secret::SecretString;
using os_actions_testing::kAlice;
using os_actions_testing::kRoot;
namespace users = os_actions::users;

// service.calls returns the argument lists of each recorded call to one method on one object, in
// call order. Creation and deletion go to the root object and the role change goes to alice's
// object. The flags travel as numbers: an account type of 0 or 1 and a uid as int64.
TEST(Users, EachChangeReachesTheServiceWithItsArguments) {
  ORVO_ACCOUNT_SERVICE(service);

  ASSERT_TRUE(users::create_user("bob", "Bob Builder", false).has_value());
  const auto created = service.calls(kRoot, "CreateUser");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0][0].get<std::string>(), "bob");
  EXPECT_EQ(created[0][1].get<std::string>(), "Bob Builder");
  EXPECT_EQ(created[0][2].get<std::int32_t>(), 0);

  ASSERT_TRUE(users::delete_user("alice", 1001, true).has_value());
  ASSERT_TRUE(users::delete_user("alice", 1001, false).has_value());
  const auto deleted = service.calls(kRoot, "DeleteUser");
  ASSERT_EQ(deleted.size(), 2u);
  EXPECT_EQ(deleted[0][0].get<std::int64_t>(), 1001);
  EXPECT_TRUE(deleted[0][1].get<bool>());
  EXPECT_FALSE(deleted[1][1].get<bool>());

  ASSERT_TRUE(users::set_role("alice", true).has_value());
  ASSERT_TRUE(users::set_role("alice", false).has_value());
  const auto roles = service.calls(kAlice, "SetAccountType");
  ASSERT_EQ(roles.size(), 2u);
  // true maps to account type 1 and false to 0.
  EXPECT_EQ(roles[0][0].get<std::int32_t>(), 1);
  EXPECT_EQ(roles[1][0].get<std::int32_t>(), 0);

  EXPECT_EQ(users::automatic_login("alice"), true);
  ASSERT_TRUE(users::set_automatic_login("alice", false).has_value());
  EXPECT_EQ(users::automatic_login("alice"), false);
  EXPECT_FALSE(users::automatic_login("carol").has_value());
}

// The password goes out as a crypt string with the $y$ prefix, and the plain text is nowhere in
// it. The second argument, the hint, is empty.
TEST(Users, OnlyTheHashOfThePasswordCrossesTheBus) {
  ORVO_ACCOUNT_SERVICE(service);
  const SecretString password("correct horse battery");
  ASSERT_TRUE(users::set_password("alice", password).has_value());
  const auto calls = service.calls(kAlice, "SetPassword");
  ASSERT_EQ(calls.size(), 1u);
  const auto hash = calls[0][0].get<std::string>();
  EXPECT_TRUE(hash.starts_with("$y$")) << hash;
  EXPECT_EQ(hash.find("correct horse battery"), std::string::npos);
  EXPECT_EQ(calls[0][1].get<std::string>(), "");
  // A fresh salt each time.
  EXPECT_NE(users::hash_password(password).value(), users::hash_password(password).value());
}

// Each refused input fails its check before any bus call, which all_calls proves by staying at
// zero. Refused names include a leading dash, a colon, capitals and a path. Refused full names
// include a newline, a comma and 256 characters.
TEST(Users, UnsafeInputIsRefusedBeforeAnyCall) {
  ORVO_ACCOUNT_SERVICE(service);
  EXPECT_EQ(users::create_user("-rf", "Robert", false).error(), "invalid user name");
  EXPECT_EQ(users::create_user("bad:name", "Bad", false).error(), "invalid user name");
  EXPECT_EQ(users::create_user("bob", "Bob\nroot::0:0::/root:/bin/sh", false).error(), "invalid full name");
  EXPECT_EQ(users::create_user("bob", "Bob, Room 4", false).error(), "invalid full name");
  EXPECT_EQ(users::create_user("bob", std::string(256, 'b'), false).error(), "invalid full name");
  EXPECT_EQ(users::set_password("alice", SecretString()).error(), "password must not be empty");
  EXPECT_EQ(users::set_role("Alice", true).error(), "invalid user name");
  EXPECT_EQ(users::delete_user("../alice", 1001, true).error(), "invalid user name");
  EXPECT_EQ(service.all_calls(), 0u);

  // The edges of what is accepted.
  EXPECT_TRUE(users::check_user_name("_a-1").has_value());
  // A user name may be 32 characters but not 33, and may not be empty.
  EXPECT_TRUE(users::check_user_name(std::string(32, 'a')).has_value());
  EXPECT_FALSE(users::check_user_name(std::string(33, 'a')).has_value());
  EXPECT_FALSE(users::check_user_name("").has_value());
  // A full name may be empty, may be up to 255 characters and may hold letters outside ASCII.
  EXPECT_TRUE(users::check_full_name("").has_value());
  EXPECT_TRUE(users::check_full_name(std::string(255, 'b')).has_value());
  EXPECT_TRUE(users::check_full_name("Zoë Ärger").has_value());
}

// The bus has no account service at all. Every call returns the same NotRunning failure naming the
// account service, and the 5 s bound shows none of them waits for a call timeout.
TEST(Users, NoServiceFailsAtOnceWithItsReason) {
  ORVO_STAND_IN_BUS(bus);
  const auto started = std::chrono::steady_clock::now();
  const orvo_runtime::Failure missing(orvo_runtime::FailureKind::NotRunning, "the account service is not running",
                                      "the account service");
  EXPECT_EQ(users::set_automatic_login("alice", true).error(), missing);
  EXPECT_EQ(users::create_user("bob", "Bob", false).error(), missing);
  EXPECT_EQ(users::automatic_login("alice").error(), missing);
  EXPECT_EQ(users::account_service_present().error(), missing);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

}  // namespace
