#pragma once
// The whole application offscreen with two mail accounts on a local IMAP server, its account form
// driven by scripts that run the command-line tool: the fixture, and the sign-ins the server saw.
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "accounts/secret_vault.h"
#include "accounts/store_access.h"
#include "child_process.h"
#include "entry.h"
#include "orvo_net_test/test_ca.h"
#include "orvo_net_test/test_server.h"
#include "orvo_testing/wait.h"

namespace accounts_pane_test {

using orvo_net_test::TestConnection;
using orvo_net_test::TestServer;
using settings::door_tests::ChildProcess;
using settings::door_tests::environment_with;

// The logins an IMAP server let in, in order.
class SignIns {
 public:
  // Greets, lets "ada" and "bob" in with their saved passwords, then says goodbye.
  TestServer::Handler server() {
    return [this](TestConnection& connection) {
      connection.write("* OK [CAPABILITY IMAP4rev1] ready\r\n");
      const auto login = connection.read_line();
      if (!login) return;
      for (const char* user : {"ada", "bob"}) {
        if (login->starts_with("A1 LOGIN \"" + std::string(user) + "\" \"" + user + " secret\"")) {
          std::lock_guard lock(mutex_);
          users_.emplace_back(user);
        }
      }
      connection.write("A1 OK LOGIN completed\r\n");
      if (connection.read_line()) connection.write("* BYE\r\nA2 OK LOGOUT completed\r\n");
    };
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(users_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> users_;
};

class FormScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvo-form-scripts-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(dir_ / "runtime");
    std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
    std::ofstream(dir_ / "ca.pem") << ca_.certificate_pem();
    store_accounts();
    std::filesystem::create_directories(dir_ / "app");
    app_ = std::make_unique<ChildProcess>(ORVO_SETTINGS, std::vector<std::string>{}, environment(), dir_ / "app");
    ASSERT_TRUE(app_->started());
    const auto socket = dir_ / "runtime" / (std::string(settings::kAppId) + ".actions.sock");
    ASSERT_TRUE(orvo_testing::wait_until([&] { return std::filesystem::exists(socket); })) << app_->err();
  }
  void TearDown() override {
    if (app_) {
      app_->signal(SIGTERM);
      EXPECT_EQ(app_->wait(), 0) << app_->err();
    }
    server_.stop();
    std::filesystem::remove_all(dir_);
  }

  // Mail accounts m1 (ada) and m2 (bob) on the local server, their passwords in the vault.
  void store_accounts() {
    const auto root = dir_ / "config" / "orvo";
    ::accounts::AccountStore store;
    auto vault = ::accounts::vault::SecretVault::open_in(root);
    for (const auto& [id, user] : {std::pair{"m1", "ada"}, std::pair{"m2", "bob"}}) {
      auto account = ::accounts::Account::make(id, "email");
      account.display_name = std::string(user) + "'s mail";
      account.config = {{"display_name", account.display_name},
                        {"email", std::string(user) + "@example.org"},
                        {"imap_host", "127.0.0.1"},
                        {"imap_port", server_.port()},
                        {"imap_tls", true},
                        {"smtp_host", "127.0.0.1"},
                        {"smtp_port", 465},
                        {"smtp_tls", true},
                        {"username", user}};
      store.upsert(account);
      vault.put(id, {orvo_secret::SecretString(std::string(user) + " secret"), std::nullopt});
    }
    ASSERT_TRUE(settings::accounts::save_account_store(settings::accounts::StoresWriteLock{}, root, store).has_value());
    ASSERT_TRUE(vault.try_save().has_value());
  }

  // `$EDIT1`, `$EDIT2` and `$SAVE` in a script are the tool opening m1 or m2 and saving the form.
  std::vector<std::string> environment() const {
    const std::string tool = std::string(ORVO_SETTINGS_ACTIONS) + " invoke ";
    return environment_with({{"ORVO_UI_BACKEND", "offscreen"},
                             {"XDG_RUNTIME_DIR", (dir_ / "runtime").native()},
                             {"XDG_CONFIG_HOME", (dir_ / "config").native()},
                             {"HOME", dir_.native()},
                             {"XDG_STATE_HOME", (dir_ / "state").native()},
                             {"SSL_CERT_FILE", (dir_ / "ca.pem").native()},
                             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                             {"ORVO_UI_SCRIPT", std::nullopt},
                             {"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", std::nullopt},
                             {"EDIT1", tool + "settings.account:m1 edit"},
                             {"EDIT2", tool + "settings.account:m2 edit"},
                             {"SAVE", tool + "settings.section:external_accounts save-form"}});
  }

  // A script run by bash in a folder of its own under `name`.
  std::unique_ptr<ChildProcess> start(const std::string& name, const std::string& script) {
    std::filesystem::create_directories(dir_ / name);
    return std::make_unique<ChildProcess>("/bin/bash", std::vector<std::string>{"-c", "cd " + (dir_ / name).native() + " && " + script},
                                          environment(), dir_ / name);
  }
  std::filesystem::path folder(const std::string& name) const { return dir_ / name; }

  ::accounts::vault::LocalKeyOnly local_key_only_;
  orvo_net_test::TestCa ca_;
  SignIns sign_ins_;
  TestServer server_{ca_.issue({"localhost"}, {"127.0.0.1"}), sign_ins_.server()};
  std::filesystem::path dir_;
  std::unique_ptr<ChildProcess> app_;
};

}  // namespace accounts_pane_test
