/*
 * Gives each test a fresh directory under /tmp as the accounts root, points a RootOverride at it,
 * and deletes the whole tree afterwards. Path helpers name the journal, metadata, status and vault
 * files inside that root. NoConfigDir unsets HOME and XDG_CONFIG_HOME for its lifetime and sets
 * again only those that had a value. The free helpers read a file through atomic_file, write one
 * raw after creating its directories, and build credentials and accounts with fixed defaults.
 */
#pragma once
// A temporary accounts root with the vault key kept in its local file, and small file helpers.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "accounts/mutation_journal.h"
#include "accounts/paths.h"
#include "accounts/store_access.h"
#include "orvo_runtime/atomic_file.h"

namespace accounts_test {

inline std::optional<std::string> file_bytes(const std::filesystem::path& path) {
  // Gives nullopt when read_existing yields no value, so a test can check both a file's exact
  // bytes and its absence.
  auto read = atomic_file::read_existing(path);
  if (!read) return std::nullopt;
  return *read;
}

inline void write_file(const std::filesystem::path& path, std::string_view text) {
  // The parent is created first, so a test can plant a file in an accounts directory that no store
  // call has made yet; the write is a plain stream, which lets tests plant damaged or hand-written
  // content.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline accounts::vault::Credential credential(std::string_view secret) {
  // Only the secret is set; the second credential field is left as nullopt.
  return {orvo_secret::SecretString(secret), std::nullopt};
}

inline accounts::Account account(std::string id, std::string_view type, std::string name = "Name") {
  auto a = accounts::Account::make(std::move(id), type);
  a.display_name = std::move(name);
  return a;
}

// Makes the platform report no configuration directory at all.
class NoConfigDir {
 public:
  NoConfigDir() {
    save("HOME", home_);
    save("XDG_CONFIG_HOME", xdg_);
  }
  ~NoConfigDir() {
    restore("HOME", home_);
    restore("XDG_CONFIG_HOME", xdg_);
  }
  NoConfigDir(const NoConfigDir&) = delete;
  NoConfigDir& operator=(const NoConfigDir&) = delete;

 private:
  static void save(const char* name, std::optional<std::string>& slot) {
    // The value is recorded only when the variable is set, so the destructor can tell an unset
    // variable from an empty one.
    if (const char* v = std::getenv(name)) slot = v;
    ::unsetenv(name);
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) ::setenv(name, slot->c_str(), 1);
  }
  std::optional<std::string> home_, xdg_;
};

class AccountsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable array and not a
    // string literal.
    char pattern[] = "/tmp/orvo-settings-accounts-XXXXXX";
    root_ = ::mkdtemp(pattern);
    // Every store call in a test resolves its files through over_, so they all land inside this
    // temporary root.
    over_ = root_;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path accounts_dir() const { return accounts::accounts_dir_in(root_); }
  std::filesystem::path journal() const { return accounts_dir() / "mutation-journal.json"; }
  std::filesystem::path metadata() const { return accounts_dir() / "accounts.json"; }
  std::filesystem::path statuses() const { return accounts_dir() / "sync-status.json"; }
  std::filesystem::path vault_file() const { return accounts::vault_dir_in(root_) / "vault.enc"; }

  void save_vault(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    // Each listed id gets its credential in one vault, saved once; a failed save ends only this
    // helper, through ASSERT_TRUE.
    auto vault = settings::accounts::open_secret_vault(over_);
    for (const auto& [id, secret] : entries) vault.put(id, credential(secret));
    ASSERT_TRUE(vault.try_save().has_value());
  }

  accounts::vault::LocalKeyOnly local_key_only_;
  std::filesystem::path root_;
  settings::accounts::RootOverride over_;
};

}  // namespace accounts_test
