/*
 * Tests the one-time import of the older per-kind files, files/accounts.json and
 * nextcloud/accounts.json under the root, into the shared account store, and the building of
 * per-kind lists and display rows from that store. A marker file in the accounts directory records
 * a finished import, and it is written only after the store saves; a damaged store is left as it
 * was with no marker. Further cases check unreadable legacy files, how server URLs and mail titles
 * are shown, and a missing configuration root.
 */
#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/legacy_import.h"
#include "accounts_fixture.h"
#include "orvo_log/log.h"

namespace {

using namespace settings::accounts;
using accounts_test::AccountsRoot;
using accounts_test::file_bytes;
using accounts_test::write_file;

// w1 clashes with an account already in the store; w2 carries enabled false and tint 4, which must
// reach the imported account.
constexpr const char* kLegacyWebdav =
    R"({"version":1,"accounts":[{"id":"w1","label":"Old files","base_url":"https://old","username":"o"},)"
    R"({"id":"w2","label":"Files","base_url":"https://files.example.org/dav/","username":"u","enabled":false,"tint":4}]})";
// use_mail is false, so the row detail lists only Calendar and Files.
constexpr const char* kLegacyNextcloud =
    R"({"accounts":[{"id":"n1","label":"Cloud","server_url":"https://cloud.example.org","username":"c","use_mail":false}]})";

class LegacyImport : public AccountsRoot {
 protected:
  std::filesystem::path marker() const { return accounts_dir() / "legacy-settings-import-v1"; }
  void write_legacy() {
    write_file(root_ / "files" / "accounts.json", kLegacyWebdav);
    write_file(root_ / "nextcloud" / "accounts.json", kLegacyNextcloud);
  }
};

TEST_F(LegacyImport, ImportsOnceKeepingStoredAccounts) {
  ::accounts::AccountStore store;
  store.upsert(accounts_test::account("w1", "webdav", "Stored files"));
  ASSERT_TRUE(save_account_store(StoresWriteLock{}, over_, store).has_value());
  write_legacy();

  AccountLists lists = import_legacy_settings(over_);
  // The marker holds the text imported plus a newline.
  EXPECT_EQ(file_bytes(marker()).value(), std::optional<std::string>("imported\n"));
  auto saved = *load_account_store_strict(over_);
  // Three accounts: the stored w1, the legacy w2 and n1; the legacy w1 does not replace the stored
  // one.
  ASSERT_EQ(saved.accounts.size(), 3u);
  EXPECT_EQ(saved.get("w1")->display_name, "Stored files");
  const auto* w2 = saved.get("w2");
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(w2->type_id, "webdav");
  EXPECT_FALSE(w2->enabled);
  EXPECT_EQ(w2->tint, 4);
  // The whole legacy record, id and label included, becomes the account's config verbatim.
  EXPECT_EQ(orvo_json::value_text(w2->config),
            R"({"id":"w2","label":"Files","base_url":"https://files.example.org/dav/","username":"u","enabled":false,"tint":4})");
  EXPECT_EQ(saved.get("n1")->type_id, "nextcloud");

  // w1's stored config is null, so it does not decode as a WebDAV record and is not listed.
  ASSERT_EQ(lists.webdav.accounts.size(), 1u);
  EXPECT_EQ(lists.webdav.accounts[0].id, "w2");
  // The detail drops the scheme and the trailing slash from the base URL.
  EXPECT_EQ(account_rows(lists, AccountKind::WebDav).at(0).detail, "WebDAV · files.example.org/dav");
  EXPECT_EQ(account_rows(lists, AccountKind::Nextcloud).at(0).detail, "cloud.example.org · Calendar, Files");

  // With the marker in place the older files are never read again.
  write_file(root_ / "files" / "accounts.json",
             R"({"accounts":[{"id":"w3","label":"New","base_url":"https://n","username":"n"}]})");
  import_legacy_settings(over_);
  // The marker stops the second call from reading the legacy files, so w3 never arrives.
  EXPECT_EQ(load_account_store_strict(over_)->get("w3"), nullptr);
}

TEST_F(LegacyImport, FailedSaveLeavesNoMarkerAndIsRetried) {
  write_legacy();
  AccountLists first;
  {
    // Writes past a few bytes fail (EFBIG) while reads go on working.
    orvo_log::CaptureScope logs;
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // Only the soft limit drops to 16 bytes; the legacy files already exist, so reading them still
    // works while any store write larger than that fails.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    first = import_legacy_settings(over_);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(logs.count("could not persist imported legacy accounts"), 1u);
  }
  EXPECT_FALSE(std::filesystem::exists(marker()));
  // Both legacy WebDAV records are listed, since here no stored w1 takes the place of the legacy
  // one.
  EXPECT_EQ(first.webdav.accounts.size(), 2u);  // built from the store in memory

  AccountLists second = import_legacy_settings(over_);
  EXPECT_TRUE(std::filesystem::exists(marker()));
  EXPECT_EQ(load_account_store_strict(over_)->accounts.size(), 3u);
  // The retry after the failure produces the same lists the failed run returned.
  EXPECT_EQ(second, first);
}

TEST_F(LegacyImport, DamagedStoreIsNeverOverwrittenByTheImport) {
  write_legacy();
  // Not valid JSON, so the strict load fails and the import must neither save nor mark.
  write_file(metadata(), "[damaged");
  AccountLists lists = import_legacy_settings(over_);
  EXPECT_TRUE(account_lists_empty(lists));
  EXPECT_EQ(file_bytes(metadata()).value(), std::optional<std::string>("[damaged"));
  EXPECT_FALSE(std::filesystem::exists(marker()));
}

TEST(LegacyStores, UnreadableFilesAreEmptyVersionZero) {
  // No path and a missing file both read as an empty store at version 0.
  EXPECT_EQ(read_legacy_dav_store(std::nullopt), (DavStore{0, {}}));
  EXPECT_EQ(read_legacy_dav_store("/nonexistent/files/accounts.json"), (DavStore{0, {}}));
  // /proc/self is a directory, so it cannot be read as a file either.
  EXPECT_EQ(read_legacy_nextcloud_store("/proc/self"), (NextcloudStore{0, {}}));
}

TEST(AccountListsFromStore, BuildsEachKindsRecordsAndRows) {
  ::accounts::AccountStore store;
  auto mail = accounts_test::account("m1", "email", "ignored");
  mail.config = orvo_json::parse_value(
      R"({"display_name":"","email":"ada@example.org","imap_host":"imap.example.org","imap_port":993,"imap_tls":true,)"
      R"("smtp_host":"smtp.example.org","smtp_port":465,"smtp_tls":true,"username":"ada","extra":1})");
  mail.tint = 2;
  auto broken_mail = mail;
  broken_mail.id = "m2";
  // m2 lacks smtp_port and is inserted first, ahead of m1 and m3.
  broken_mail.config.erase("smtp_port");
  store.upsert(broken_mail);
  store.upsert(mail);
  auto second_mail = mail;
  second_mail.id = "m3";
  store.upsert(second_mail);
  store.active["email"] = "m3";
  store.upsert(accounts_test::account("c1", "caldav", "Calendar"));
  auto cloud = accounts_test::account("n1", "nextcloud", "Cloud");
  cloud.config = orvo_json::parse_value(
      R"({"id":"other","label":"x","server_url":"http://c.example.org//","username":"u","use_files":false,"use_calendar":false,"use_mail":false})");
  store.upsert(cloud);

  AccountLists lists = account_lists_from_store(store);
  ASSERT_EQ(lists.mail.accounts.size(), 2u);
  // Store order is m2, m1, m3; with m2 dropped, m1 is index 0 and the active m3 is index 1.
  EXPECT_EQ(lists.mail.selected, 1u);
  store.active["email"] = "m2";  // not listed: its config does not decode
  // An active id that is not listed falls back to index 0.
  EXPECT_EQ(account_lists_from_store(store).mail.selected, 0u);
  EXPECT_EQ(lists.caldav.accounts.at(0), (DavAccount{"c1", "Calendar", "", "", true, 0, ""}));
  // Lists built from the store carry version 1, unlike the version 0 of an unreadable legacy file.
  EXPECT_EQ(lists.caldav.version, 1u);
  EXPECT_EQ(lists.nextcloud.accounts.at(0).id, "n1");

  EXPECT_EQ(account_rows(lists, AccountKind::Email).at(0),
            (AccountRow{"m1", "ada@example.org", "ada@example.org · imap.example.org:993", true, AccountKind::Email, 2}));
  EXPECT_EQ(account_rows(lists, AccountKind::CalDav).at(0).detail, "CalDAV · ");
  // The doubled trailing slash and the http scheme are removed, and with every service off the
  // list after the separator is empty.
  EXPECT_EQ(account_rows(lists, AccountKind::Nextcloud).at(0).detail, "c.example.org · ");
  EXPECT_EQ(find_account_row(lists, "n1")->kind, AccountKind::Nextcloud);
  EXPECT_EQ(find_account_row(lists, "m2"), std::nullopt);
  EXPECT_FALSE(account_lists_empty(lists));
}

TEST(AccountRowTexts, ServerUrlsAndMailTitles) {
  EXPECT_EQ(display_server_url("https://https://cloud.example.org/remote//"), "cloud.example.org/remote");
  EXPECT_EQ(display_server_url("http://http://host/"), "host");
  EXPECT_EQ(display_server_url("https://http://host"), "host");
  EXPECT_EQ(display_server_url("http://https://host"), "https://host");
  MailAccountEntry entry;
  // With no email and no display name the title is New account; email comes next, and a display
  // name wins over both.
  EXPECT_EQ(mail_account_title(entry), "New account");
  entry.config.email = "a@b";
  EXPECT_EQ(mail_account_title(entry), "a@b");
  entry.config.display_name = "Work";
  EXPECT_EQ(mail_account_title(entry), "Work");
}

TEST(LegacyImportWithoutRoot, NothingIsImported) {
  // With both variables unset there is no default root, so a null override imports nothing.
  accounts_test::NoConfigDir none;
  EXPECT_TRUE(account_lists_empty(import_legacy_settings(std::nullopt)));
}

}  // namespace
