// An account's "remove" from outside, against the running application: the tree shows the action
// as destructive before anyone asks, and asking removes the account and its saved credential.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/store_access.h"
#include "offscreen_app.h"
#include "orvo_testing/scoped_env.h"

namespace {

using settings::door_tests::OffscreenApp;

// Depth-first search over the tree output. Each resource is matched on its "id", and then its
// "children" array is searched before the next sibling. It returns the first match, or nullptr
// when none matches. value("id", "") makes a resource without an id never match.
const nlohmann::json* find_resource(const nlohmann::json& resources, std::string_view id) {
  for (const auto& resource : resources) {
    if (resource.value("id", "") == id) return &resource;
    const auto children = resource.find("children");
    if (children == resource.end()) continue;
    if (const auto* found = find_resource(*children, id)) return found;
  }
  return nullptr;
}

// Two accounts and their vault entries are written before the app starts, so it reads them at
// launch. The second account, m1, shows that the removal reaches only dav-1.
TEST(AccountRemovalFromOutside, RemovesTheAccountAndItsCredential) {
  // No desktop keyring: the vault's key is kept in its own file, by the test and by the application.
  orvo_testing::ScopedEnv no_session_bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  OffscreenApp app;
  const settings::accounts::RootOverride root = app.config() / "orvo";
  ::accounts::AccountStore store;
  auto files = ::accounts::Account::make("dav-1", "webdav");
  files.display_name = "Files";
  store.upsert(files);
  store.upsert(::accounts::Account::make("m1", "email"));
  ASSERT_TRUE(settings::accounts::save_account_store(settings::accounts::StoresWriteLock{}, root, store).has_value());
  {
    // The vault is scoped so that it is saved and goes out of scope before the application opens
    // the same files.
    auto vault = settings::accounts::open_secret_vault(root);
    vault.put("dav-1", {orvo_secret::SecretString("secret"), std::nullopt});
    vault.put("m1", {orvo_secret::SecretString("mail secret"), std::nullopt});
    ASSERT_TRUE(vault.try_save().has_value());
  }
  ASSERT_TRUE(app.start()) << app.process().err();

  const auto tree = app.tool({"tree"});
  ASSERT_EQ(tree.status, 0) << tree.err;
  const nlohmann::json resources = nlohmann::json::parse(tree.out);
  const auto* account = find_resource(resources, "settings.account:dav-1");
  ASSERT_NE(account, nullptr) << tree.out;
  bool destructive = false;
  // A missing "destructive" field counts as false. If more than one action were named "remove",
  // the last one's flag would decide.
  for (const auto& action : account->at("actions")) {
    if (action.value("name", "") == "remove") destructive = action.value("destructive", false);
  }
  EXPECT_TRUE(destructive) << account->dump();

  const auto removed = app.tool({"invoke", "settings.account:dav-1", "remove"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, "Done.\n");
  EXPECT_EQ(settings::accounts::load_account_store(root).get("dav-1"), nullptr);
  EXPECT_FALSE(settings::accounts::open_secret_vault(root).get("dav-1").has_value());
  // Only that account went.
  EXPECT_NE(settings::accounts::load_account_store(root).get("m1"), nullptr);
  EXPECT_TRUE(settings::accounts::open_secret_vault(root).get("m1").has_value());
  EXPECT_EQ(app.tool({"tree"}).out.find("settings.account:dav-1"), std::string::npos);

  // After the removal no such account exists, so a second invoke of the same action makes the tool
  // exit with status 1.
  EXPECT_EQ(app.tool({"invoke", "settings.account:dav-1", "remove"}).status, 1);
  EXPECT_EQ(app.stop(), 0) << app.process().err();
}

}  // namespace
