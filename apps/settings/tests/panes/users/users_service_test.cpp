// The pane's readings and account changes through the system's account service, against its
// stand-in on a private bus.
#include <stdlib.h>

#include <gtest/gtest.h>

#include "account_service_stand_in.h"
#include "harness/pane_home.h"
#include "panes/users/users_pane.h"

namespace settings::panes::users {
namespace {

// Sets USER for the lifetime of the object and puts back whatever was there before, so a test can
// name the signed-in account without leaving it changed for later tests.
class SignedInAs {
 public:
  explicit SignedInAs(const char* user) {
    // When USER was unset, saved_ stays empty, and the destructor unsets USER again instead of
    // setting it to an empty string.
    if (const char* old = ::getenv("USER")) saved_ = old;
    ::setenv("USER", user, 1);
  }
  ~SignedInAs() {
    if (saved_) ::setenv("USER", saved_->c_str(), 1);
    else ::unsetenv("USER");
  }

 private:
  // The USER value from before construction; nullopt means the variable did not exist.
  std::optional<std::string> saved_;
};

// The file lists three accounts, but only alice and bob are expected back, so root (UID 0) is not
// read as a local user.
TEST(UsersService, AutomaticLoginComesFromTheServiceAndIsOffWhenItFails) {
  panes::testing::PaneHome home;
  home.write("etc/passwd",
             "root:x:0:0:root:/root:/bin/bash\n"
             "alice:x:1001:1001:Alice Liddell,,,:/home/alice:/bin/bash\n"
             "bob:x:1002:1002::/home/bob:/bin/bash\n");
  // Alice's membership in sudo is what the test expects to read as administrator; bob is in no
  // group.
  home.write("etc/group", "sudo:x:27:alice\n");
  // Precondition: the home maps the system path onto the file just written, so the queries read
  // this passwd and not the machine's own.
  ASSERT_EQ(home.system("/etc/passwd"), home.root() / "etc/passwd");
  // With USER set to bob, bob's entry (second in the list) is the one expected as signed in.
  SignedInAs signed_in("bob");
  {
    // The block bounds the service's lifetime, so once it closes no account service answers on the
    // bus.
    ORVO_ACCOUNT_SERVICE(service);
    const auto users = catalogues::queries::local_users();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].username, "alice");
    EXPECT_TRUE(users[0].administrator);
    EXPECT_TRUE(users[0].automatic_login) << "from the service";
    EXPECT_TRUE(users[1].signed_in);
    EXPECT_FALSE(users[1].automatic_login) << "the service knows no bob: off";
  }
  // No service at all: every account reads as off.
  ORVO_STAND_IN_BUS(bus);
  for (const catalogues::queries::LocalUser& user : catalogues::queries::local_users()) EXPECT_FALSE(user.automatic_login) << user.username;
}

// The service accepts CreateUser and then refuses the password; the account it created is kept,
// with no DeleteUser sent to undo it.
TEST(UsersService, APasswordRefusedAfterCreationLeavesTheAccount) {
  ORVO_ACCOUNT_SERVICE(service);
  service.refuse_passwords("password is too simple");
  const auto backend = system_user_backend();
  const auto created = backend->create_user("alice", "Alice", orvo_secret::SecretString("1234"));
  EXPECT_EQ(created.error(), "password is too simple");
  // Calls are looked up by the caller they came from, here os_actions_testing::kRoot.
  EXPECT_EQ(service.calls(os_actions_testing::kRoot, "CreateUser").size(), 1u) << "the account stays";
  EXPECT_EQ(service.calls(os_actions_testing::kRoot, "DeleteUser").size(), 0u);

  // What the users layer refuses never reaches the service.
  EXPECT_EQ(backend->create_user("eve", "Eve", orvo_secret::SecretString()).error(), "password must not be empty");
  // A name starting with a dash fails the users layer's own check, so the CreateUser count below
  // stays at the one call from the first create.
  EXPECT_EQ(backend->create_user("-rf", "Eve", orvo_secret::SecretString("x")).error(), "invalid user name");
  EXPECT_EQ(service.calls(os_actions_testing::kRoot, "CreateUser").size(), 1u);
}

}  // namespace
}  // namespace settings::panes::users
