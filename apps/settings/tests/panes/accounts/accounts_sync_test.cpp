// The accounts pane's pass: requests, buttons, checks before saving, replacement and removal.
#include <atomic>
#include <fstream>
#include <stop_token>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/legacy_import.h"
#include "accounts/mutation_journal.h"
#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "pane_fixture.h"
#include "panes/workers/account_check_worker.h"

namespace accounts_pane_test {
namespace {

using settings::accounts::AccountKind;
using settings::panes::accounts::AccountsPane;
using settings_app_request = settings::panes::AccountsRequest;
namespace key = settings::panes::accounts::key;

// The second Save press arrives while the first check is still pending and must not start another
// one.
TEST_F(AccountsPaneTest, SavesAfterOneCheckEvenWhenSavePressedTwice) {
  auto pane = make_pane();
  press(*pane, key::add(AccountKind::WebDav));
  pass(*pane);
  ASSERT_EQ(pane->form().kind, AccountKind::WebDav);
  fill_webdav(*pane);

  press(*pane, key::kFormSave);
  pass(*pane);
  EXPECT_EQ(pane->form().message, "Checking the account before saving…");
  ASSERT_TRUE(fake_->wait_calls(1));
  press(*pane, key::kFormSave);
  pass(*pane);
  // While the check is pending the pane asks for idle passes and has a wake deadline.
  EXPECT_TRUE(pane->needs_idle_sync());
  EXPECT_TRUE(pane->next_wake_deadline().has_value());

  fake_->respond(AccountCheckOutcome::success("ok"));
  pass_until_answered(*pane);
  // One check in total, even with two presses.
  EXPECT_EQ(fake_->call_count(), 1);
  EXPECT_FALSE(pane->form().is_open());
  EXPECT_FALSE(pane->form().message);
  ASSERT_EQ(settings::accounts::account_rows(pane->lists(), AccountKind::WebDav).size(), 1u);
  const std::string id = settings::accounts::account_rows(pane->lists(), AccountKind::WebDav)[0].id;
  EXPECT_TRUE(stored(id));
  EXPECT_EQ(saved_secret(id), "files secret");
  EXPECT_TRUE(pane->has_saved_credential(id));
  // After a save that succeeds, no mutation journal is left behind.
  EXPECT_FALSE(std::filesystem::exists(::accounts::accounts_dir_in(root_) / "mutation-journal.json"));
}

// How a check that does not succeed ends: its sentence under the form, nothing stored, and a late
// answer changes nothing.
struct CheckEndCase {
  // Each case names how the check ends and the sentence the form must show afterwards.
  std::string name;
  enum class End { Fails, TimesOut, Vanishes } end;
  std::string message;
  // Lets gtest print a case by its name.
  friend void PrintTo(const CheckEndCase& c, std::ostream* os) { *os << c.name; }
};

class CheckEnds : public AccountsPaneTest, public ::testing::WithParamInterface<CheckEndCase> {};

TEST_P(CheckEnds, LeaveTheFormOpenWithTheSentence) {
  auto pane = make_pane();
  press(*pane, key::add(AccountKind::WebDav));
  pass(*pane);
  fill_webdav(*pane);
  press(*pane, key::kFormSave);
  pass(*pane);
  ASSERT_TRUE(fake_->wait_calls(1));

  // Fails answers with a failure, Vanishes stops the fake without an answer, and TimesOut moves
  // the clock to the timeout.
  switch (GetParam().end) {
    case CheckEndCase::End::Fails: fake_->respond(AccountCheckOutcome::failure("server rejected the saved credential")); break;
    case CheckEndCase::End::Vanishes: fake_->stop(); break;
    case CheckEndCase::End::TimesOut:
      *now_ += std::chrono::milliseconds(9'999);
      pass(*pane);
      ASSERT_TRUE(pane->account_check_running());
      *now_ += std::chrono::milliseconds(1);
      break;
  }
  pass_until_answered(*pane);
  EXPECT_TRUE(pane->form().is_open());
  EXPECT_EQ(pane->form().message, GetParam().message);
  // With the check over, the pane no longer asks for idle passes.
  EXPECT_FALSE(pane->needs_idle_sync());

  // A late success goes nowhere.
  fake_->respond(AccountCheckOutcome::success("late"));
  // Twenty passes give the late answer time to arrive if it were going to be used.
  for (int i = 0; i < 20; ++i) pass(*pane);
  EXPECT_TRUE(settings::accounts::account_rows(pane->lists(), AccountKind::WebDav).empty());
  EXPECT_FALSE(std::filesystem::exists(metadata_file()));
  EXPECT_EQ(pane->form().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CheckEnds,
    ::testing::Values(CheckEndCase{"Fails", CheckEndCase::End::Fails, "server rejected the saved credential"},
                      CheckEndCase{"TimesOut", CheckEndCase::End::TimesOut, "connection check timed out"},
                      CheckEndCase{"Vanishes", CheckEndCase::End::Vanishes, "account check stopped unexpectedly"}),
    [](const auto& info) { return info.param.name; });

// Waits (at most five seconds) until no check worker runs.
bool check_workers_ended() {
  // Polls up to 1,000 times, 5 ms apart, which is the five-second limit.
  for (int i = 0; i < 1000 && settings::panes::workers::running_account_checks() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return settings::panes::workers::running_account_checks() == 0;
}

// Six checks in a row against a server that never answers each time out, and every abandoned
// worker must stop before the next round.
TEST_F(AccountsPaneTest, RepeatedSubmitsAgainstAServerThatNeverAnswersLeaveNoThreadBehind) {
  ASSERT_TRUE(check_workers_ended());
  // Waits for a server that never answers, as the real check does, until it is told to stop.
  using Fn = std::function<AccountCheckOutcome(const ::accounts::Account&, const orvo_secret::SecretString&)>;
  // Counts started checks across the worker threads, hence the shared atomic.
  auto started = std::make_shared<std::atomic<int>>(0);
  auto dead_server = std::make_shared<const Fn>([started](const ::accounts::Account&, const orvo_secret::SecretString&) {
    ++*started;
    // The check's stop token is what the pane signals when it gives up, and the only way out of
    // the loop below.
    const std::stop_token stop = settings::account_probe::current_check_stop();
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return AccountCheckOutcome::failure("no answer");
  });
  // The pane uses the dead server as its check and reads time from the test clock, so timeouts
  // happen only when the test moves the clock.
  auto pane = std::make_unique<AccountsPane>(AccountsPane::load(over_)
                                                 .with_accounts_request(harness_.app().accounts_request())
                                                 .with_account_check(dead_server)
                                                 .with_clock([now = now_] { return *now; }));
  settle(*pane);
  press(*pane, key::add(AccountKind::WebDav));
  pass(*pane);
  for (int round = 1; round <= 6; ++round) {
    SCOPED_TRACE(round);
    fill_webdav(*pane);
    press(*pane, key::kFormSave);
    pass(*pane);
    ASSERT_TRUE(pane->account_check_running()) << pane->form().message.value_or("");
    // Waits until this round's worker has started, so the timeout below abandons a running check.
    for (int i = 0; i < 1000 && started->load() < round; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    *now_ += settings::panes::accounts::kCheckTimeout;
    pass_until_answered(*pane);
    EXPECT_EQ(pane->form().message, "connection check timed out");
    EXPECT_TRUE(check_workers_ended()) << "the abandoned check still runs";
  }
  // Exactly one worker per round.
  EXPECT_EQ(started->load(), 6);
}

// Fills every slot up to kMaxAccountChecks, shows the next start is refused with kTooManyChecks,
// then drops all stops and shows the workers end and a slot is free again.
TEST(AccountCheckWorkers, AreBoundedAndEachEndsWhenItsStopIsDropped) {
  ASSERT_TRUE(check_workers_ended());
  using settings::panes::workers::CheckStop;
  using settings::panes::workers::kMaxAccountChecks;
  // Each CheckStop is kept alive here; clearing the vector drops them all.
  std::vector<CheckStop> stops;
  const auto until_stopped = [](std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  for (int i = 0; i < kMaxAccountChecks; ++i) {
    auto started = settings::panes::workers::start_check_thread(until_stopped);
    ASSERT_TRUE(started.has_value()) << started.error();
    stops.push_back(std::move(*started));
  }
  auto refused = settings::panes::workers::start_check_thread(until_stopped);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), settings::panes::workers::kTooManyChecks);
  stops.clear();
  EXPECT_TRUE(check_workers_ended());
  // The CheckStop returned here is a temporary, dropped at the end of the statement, so its worker
  // is told to stop at once.
  EXPECT_TRUE(settings::panes::workers::start_check_thread(until_stopped).has_value()) << "room again";
  EXPECT_TRUE(check_workers_ended()) << "a stop dropped at once ends its worker";
}

// Cancelling while the check runs closes the form, ends the check and empties the login name and
// password.
TEST_F(AccountsPaneTest, CancelDuringTheCheckDropsTheDraft) {
  auto pane = make_pane();
  press(*pane, key::add(AccountKind::WebDav));
  pass(*pane);
  fill_webdav(*pane);
  press(*pane, key::kFormSave);
  pass(*pane);
  ASSERT_TRUE(fake_->wait_calls(1));
  press(*pane, key::kFormCancel);
  pass(*pane);
  EXPECT_FALSE(pane->form().is_open());
  EXPECT_FALSE(pane->account_check_running());
  EXPECT_EQ(pane->form().login_name.snapshot(), "");
  EXPECT_TRUE(pane->form().password->empty());

  // The late answer stores nothing, since no metadata file appears.
  fake_->respond(AccountCheckOutcome::success("late"));
  for (int i = 0; i < 20; ++i) pass(*pane);
  EXPECT_FALSE(std::filesystem::exists(metadata_file()));
}

// For an Email account the identity is the id the check sees, and another writer stores the same
// id before the check answers.
TEST_F(AccountsPaneTest, AnAccountStoredByAnotherWriterDuringTheCheckIsRefused) {
  auto pane = make_pane();
  press(*pane, key::add(AccountKind::Email));
  pass(*pane);
  auto& form = pane->form();
  form.display_name.publish("Bob");
  form.identity.publish("bob@example.org");
  form.password->assign("mail secret");
  press(*pane, key::kFormSave);
  pass(*pane);
  ASSERT_TRUE(fake_->wait_calls(1));
  ASSERT_EQ(fake_->last_account, "bob@example.org");

  auto other = ::accounts::Account::make("bob@example.org", "email");
  other.display_name = "Other";
  store_accounts({other});
  fake_->respond(AccountCheckOutcome::success("ok"));
  pass_until_answered(*pane);
  // The success is refused, the other writer's display name stays, and no secret is saved for the
  // id.
  EXPECT_EQ(pane->form().message, "this account is already configured");
  EXPECT_EQ(settings::accounts::load_account_store(over_).get("bob@example.org")->display_name, "Other");
  EXPECT_FALSE(saved_secret("bob@example.org"));
}

// Editing only the display name still runs a check, but must leave every file in the vault's
// directory byte for byte as it was.
TEST_F(AccountsPaneTest, EditingWithoutAPasswordLeavesTheVaultFileUntouched) {
  store_accounts({webdav_account("dav-1", "Files")});
  save_vault({{"dav-1", "files secret"}});
  const auto vault_before = snapshot(vault_file().parent_path());
  auto pane = make_pane();
  press(*pane, key::edit("dav-1"));
  pass(*pane);
  ASSERT_EQ(pane->form().editing_id, "dav-1");
  // The edit form is filled from the stored account; "ada" is the login name webdav_account gives.
  EXPECT_EQ(pane->form().login_name.snapshot(), "ada");
  pane->form().display_name.publish("Renamed");
  press(*pane, key::kFormSave);
  pass(*pane);
  fake_->respond(AccountCheckOutcome::success("ok"));
  pass_until_answered(*pane);

  EXPECT_FALSE(pane->form().is_open()) << pane->form().message.value_or("");
  EXPECT_EQ(settings::accounts::load_account_store(over_).get("dav-1")->display_name, "Renamed");
  EXPECT_EQ(snapshot(vault_file().parent_path()), vault_before);
}

// An empty password is refused before any check; a failing check then leaves the old secret in the
// vault.
TEST_F(AccountsPaneTest, AFailingReplacementCheckKeepsTheOldCredential) {
  store_accounts({webdav_account("dav-1", "Files")});
  save_vault({{"dav-1", "old secret"}});
  auto pane = make_pane();
  press(*pane, key::reauth("dav-1"));
  pass(*pane);
  ASSERT_EQ(pane->reauth_id(), "dav-1");

  press(*pane, key::kReauthSave);
  pass(*pane);
  EXPECT_EQ(pane->reauth_message(), "enter a password or app password");

  // Spaces around the password are kept in the buffer here; the next test shows they are trimmed
  // when saving.
  pane->reauth_password()->assign("  new secret ");
  press(*pane, key::kReauthSave);
  pass(*pane);
  EXPECT_EQ(pane->reauth_message(), "Checking the replacement credential…");
  fake_->respond(AccountCheckOutcome::failure("server rejected the saved credential"));
  pass_until_answered(*pane);
  EXPECT_EQ(pane->reauth_message(), "server rejected the saved credential");
  EXPECT_EQ(saved_secret("dav-1"), "old secret");
}

// The same flow driven through the root's request cell: a success closes the form, empties the
// buffer and stores "new secret" without the spaces.
TEST_F(AccountsPaneTest, ASucceedingReplacementSavesTheTrimmedPassword) {
  store_accounts({webdav_account("dav-1", "Files")});
  save_vault({{"dav-1", "old secret"}});
  auto pane = make_pane();
  settings::panes::queue_accounts_request(harness_.app().accounts_request(), settings_app_request::Reauthenticate{"dav-1"});
  pass(*pane);
  pane->reauth_password()->assign("  new secret ");
  settings::panes::queue_accounts_request(harness_.app().accounts_request(),
                                         settings_app_request::SubmitReauthentication{});
  pass(*pane);
  fake_->respond(AccountCheckOutcome::success("ok"));
  pass_until_answered(*pane);
  EXPECT_FALSE(pane->reauth_id());
  EXPECT_TRUE(pane->reauth_password()->empty());
  EXPECT_EQ(saved_secret("dav-1"), "new secret");
}

// The pressed keys stay set in the document after a pass, and no form, password replacement or
// removal is opened.
TEST_F(AccountsPaneTest, SampleModeNeverReadsRowKeys) {
  store_accounts({webdav_account("dav-1", "Files")});
  save_vault({{"dav-1", "secret"}});
  const auto lists = settings::accounts::import_legacy_settings(over_);
  auto pane = std::make_unique<AccountsPane>(AccountsPane::from_app_state(over_, lists, true));
  for (const auto& k : {key::edit("dav-1"), key::reauth("dav-1"), key::remove("dav-1")}) press(*pane, k);
  pass(*pane);
  for (const auto& k : {key::edit("dav-1"), key::reauth("dav-1"), key::remove("dav-1")}) {
    EXPECT_EQ(settings::lib::read_bool(pane->document(), orvo_doc::kRoot, k), true) << k;
  }
  EXPECT_FALSE(pane->form().is_open());
  EXPECT_FALSE(pane->reauth_id());
  EXPECT_FALSE(pane->pending_removal());
}

// Remove first asks and changes nothing until confirmed; after removal, a later press for the same
// id opens no question and leaves its key set.
TEST_F(AccountsPaneTest, RemovalAsksFirstAndIgnoresLaterPressesForTheRemovedId) {
  store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Other")});
  save_vault({{"dav-1", "secret"}});
  auto pane = make_pane();
  press(*pane, key::remove("dav-1"));
  pass(*pane);
  ASSERT_TRUE(pane->pending_removal());
  EXPECT_TRUE(stored("dav-1"));

  press(*pane, key::kRemoveConfirm);
  pass(*pane);
  EXPECT_FALSE(stored("dav-1"));
  EXPECT_FALSE(saved_secret("dav-1"));
  EXPECT_EQ(pane->removed_ids(), std::vector<std::string>{"dav-1"});

  // The removed id is back in the lists only if something stored it again; its key stays as it is.
  store_accounts({webdav_account("dav-1", "Files")});
  pane->reload();
  press(*pane, key::remove("dav-1"));
  pass(*pane);
  EXPECT_FALSE(pane->pending_removal());
  EXPECT_EQ(settings::lib::read_bool(pane->document(), orvo_doc::kRoot, key::remove("dav-1")), true);
}

// The account changes kind between asking and confirming, so removal fails with a message and the
// account stays stored.
TEST_F(AccountsPaneTest, AFailedRemovalSetsTheFormMessage) {
  store_accounts({webdav_account("dav-1", "Files")});
  auto pane = make_pane();
  press(*pane, key::remove("dav-1"));
  pass(*pane);
  // The account changed kind behind the pane's back.
  auto changed = ::accounts::Account::make("dav-1", "nextcloud");
  store_accounts({changed});
  press(*pane, key::kRemoveConfirm);
  pass(*pane);
  ASSERT_TRUE(pane->form().message);
  EXPECT_TRUE(stored("dav-1"));
}

// Each request of the root's cell, and the cell is empty afterwards.
TEST_F(AccountsPaneTest, EveryRequestDoesItsStep) {
  store_accounts({webdav_account("dav-1", "Files")});
  save_vault({{"dav-1", "secret"}});
  auto pane = make_pane();
  const auto& cell = harness_.app().accounts_request();
  auto send = [&](settings_app_request request) {
    settings::panes::queue_accounts_request(cell, std::move(request));
    pass(*pane);
    EXPECT_TRUE(cell.snapshot().empty());
  };

  send(settings_app_request::Add{AccountKind::Nextcloud});
  EXPECT_EQ(pane->form().kind, AccountKind::Nextcloud);
  EXPECT_FALSE(pane->form().editing_id);
  send(settings_app_request::SubmitForm{});
  // Submitting an empty Nextcloud form fails on its first rule, the display name.
  EXPECT_EQ(pane->form().message, "enter a display name");
  send(settings_app_request::CancelForm{});
  EXPECT_FALSE(pane->form().is_open());
  // Open fills the edit form and takes its kind from the stored account.
  send(settings_app_request::Open{"dav-1"});
  EXPECT_EQ(pane->form().editing_id, "dav-1");
  EXPECT_EQ(pane->form().kind, AccountKind::WebDav);
  send(settings_app_request::Reauthenticate{"dav-1"});
  EXPECT_EQ(pane->reauth_id(), "dav-1");
  send(settings_app_request::SubmitReauthentication{});
  EXPECT_EQ(pane->reauth_message(), "enter a password or app password");
  send(settings_app_request::CancelReauthentication{});
  EXPECT_FALSE(pane->reauth_id());
  EXPECT_FALSE(pane->reauth_message());
}

// Saving when the metadata cannot be written: the credential goes back, or the journal stays when
// it cannot.
std::filesystem::path g_metadata;
std::filesystem::path g_vault;
bool g_break_vault = false;

// Runs at every mutation step but acts only once the vault is saved: it creates a directory where
// the metadata file would go, so writing the metadata fails, and it can also damage the vault file
// so the rollback fails too.
void break_metadata(std::string_view step) {
  if (step != "vault-saved") return;
  std::filesystem::create_directories(g_metadata / "blocker");
  if (g_break_vault) {
    std::ofstream(g_vault, std::ios::binary | std::ios::trunc) << "damaged";
  }
}

// Per case: whether the vault is damaged, the start of the form's message, and how many "failed to
// persist account metadata" warnings are logged.
struct SaveFailureCase {
  std::string name;
  bool break_vault;
  std::string prefix;
  std::size_t warnings;
  friend void PrintTo(const SaveFailureCase& c, std::ostream* os) { *os << c.name; }
};

class SaveFailures : public AccountsPaneTest, public ::testing::WithParamInterface<SaveFailureCase> {};

// The check succeeds, the metadata write fails, and the form stays open with the sentence; with a
// working vault the old secret comes back and no journal remains, otherwise the journal stays.
TEST_P(SaveFailures, GiveTheirSentence) {
  store_accounts({webdav_account("dav-1", "Files")});
  save_vault({{"dav-1", "old secret"}});
  // With no metadata file, break_metadata's directory takes its place.
  std::filesystem::remove(metadata_file());
  auto pane = make_pane();
  press(*pane, key::add(AccountKind::WebDav));
  pass(*pane);
  fill_webdav(*pane);
  press(*pane, key::kFormSave);
  pass(*pane);
  ASSERT_TRUE(fake_->wait_calls(1));

  g_metadata = metadata_file();
  g_vault = vault_file();
  g_break_vault = GetParam().break_vault;
  // The hook is removed again right after the answer so no other step is affected.
  settings::accounts::set_mutation_step_hook(break_metadata);
  orvo_log::CaptureScope capture;
  fake_->respond(AccountCheckOutcome::success("ok"));
  pass_until_answered(*pane);
  settings::accounts::set_mutation_step_hook(nullptr);

  ASSERT_TRUE(pane->form().message);
  EXPECT_TRUE(pane->form().message->starts_with(GetParam().prefix)) << *pane->form().message;
  EXPECT_EQ(pane->form().message->find("credential rollback also failed") != std::string::npos,
            GetParam().break_vault);
  // One warning when the rollback works and none when it fails too.
  EXPECT_EQ(capture.count("failed to persist account metadata"), GetParam().warnings);
  for (const auto& event : capture.events()) {
    if (event.message != "failed to persist account metadata") continue;
    // The first field of each such warning names the operation.
    EXPECT_EQ(event.fields.at(0), (std::pair<std::string, std::string>{"op", "account_store_save"}));
  }
  EXPECT_TRUE(pane->form().is_open());
  if (!GetParam().break_vault) {
    // The blocking directory is removed before the vault is read back.
    std::filesystem::remove_all(metadata_file());
    EXPECT_EQ(saved_secret("dav-1"), "old secret");
    EXPECT_FALSE(std::filesystem::exists(::accounts::accounts_dir_in(root_) / "mutation-journal.json"));
  } else {
    EXPECT_TRUE(std::filesystem::exists(::accounts::accounts_dir_in(root_) / "mutation-journal.json"));
  }
}

INSTANTIATE_TEST_SUITE_P(Saving, SaveFailures,
                         ::testing::Values(SaveFailureCase{"RollsBack", false, "could not persist account: ", 1},
                                           SaveFailureCase{"RollbackFails", true, "could not persist account: ", 0}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace accounts_pane_test

namespace accounts_pane_test {
namespace {

using settings::panes::accounts::StoreAnswer;
using settings::panes::accounts::StoreJob;

// Store jobs the test runs when it chooses, or refuses to start.
struct HeldStoreJobs {
  // Each job is held with the sender for its answer until the test runs it.
  std::vector<std::pair<StoreJob, orvo_runtime::Sender<StoreAnswer>>> held;
  // When set, every start is refused with that error, as if no thread could be started.
  bool refuse = false;
  settings::panes::accounts::StoreJobStarter starter() {
    return [this](StoreJob job, orvo_runtime::Sender<StoreAnswer> sender) -> std::expected<void, std::string> {
      if (refuse) return std::unexpected(std::string("Resource temporarily unavailable"));
      held.emplace_back(std::move(job), std::move(sender));
      return {};
    };
  }
  // Runs the oldest held job on the test thread and sends its answer to the pane.
  void run_first() {
    auto [job, sender] = std::move(held.front());
    held.erase(held.begin());
    (void)sender.send(job());
  }
};

// The first pass starts one job, the vault read; until it answers, the pane has no saved
// credential for dav-1 and a save waits.
TEST_F(AccountsPaneTest, TheVaultIsReadOffThePassAndAPressWaitsForIt) {
  store_accounts({webdav_account("dav-1", "Files")});
  save_vault({{"dav-1", "files secret"}});
  HeldStoreJobs jobs;
  AccountsPane pane = AccountsPane::load(over_)
                          .with_account_check(make_check(fake_))
                          .with_store_job_starter(jobs.starter());
  settings::panes::testing::PaneHarness::pass(pane);
  ASSERT_EQ(jobs.held.size(), 1u);
  EXPECT_TRUE(pane.reading_vault());
  EXPECT_FALSE(pane.has_saved_credential("dav-1"));

  // Editing needs the saved credential: the press waits until the read has answered.
  press(pane, key::edit("dav-1"));
  settings::panes::testing::PaneHarness::pass(pane);
  pane.form().display_name.publish("Renamed");
  press(pane, key::kFormSave);
  settings::panes::testing::PaneHarness::pass(pane);
  // No new job and no check while the read is pending.
  EXPECT_EQ(jobs.held.size(), 1u);
  EXPECT_EQ(fake_->call_count(), 0);

  jobs.run_first();
  settings::panes::testing::PaneHarness::pass(pane);
  EXPECT_FALSE(pane.reading_vault());
  EXPECT_TRUE(pane.has_saved_credential("dav-1"));
  // Once the read has answered, the waiting save starts its own job and the form shows it is busy
  // reading.
  ASSERT_EQ(jobs.held.size(), 1u) << "the waiting save prepares its draft";
  EXPECT_EQ(pane.form().message, "Reading saved passwords…");
  EXPECT_TRUE(pane.form_busy());

  // When that job answers, the check starts.
  jobs.run_first();
  settings::panes::testing::PaneHarness::pass(pane);
  EXPECT_EQ(pane.form().message, "Checking the account before saving…");
  EXPECT_TRUE(fake_->wait_calls(1));
}

// A store job that cannot start puts its reason into the vault message, and the pane stops asking
// for idle passes.
TEST_F(AccountsPaneTest, AStoreJobThatCannotStartGivesItsSentence) {
  store_accounts({webdav_account("dav-1", "Files")});
  HeldStoreJobs jobs;
  jobs.refuse = true;
  AccountsPane pane = AccountsPane::load(over_)
                          .with_account_check(make_check(fake_))
                          .with_store_job_starter(jobs.starter());
  settings::panes::testing::PaneHarness::pass(pane);
  EXPECT_EQ(pane.vault_message(),
            "could not start reading the saved passwords: Resource temporarily unavailable");
  EXPECT_FALSE(pane.needs_idle_sync());

  press(pane, key::remove("dav-1"));
  settings::panes::testing::PaneHarness::pass(pane);
  // Removal needs the vault read too, so confirming it gives the same sentence and the account
  // stays stored.
  press(pane, key::kRemoveConfirm);
  settings::panes::testing::PaneHarness::pass(pane);
  EXPECT_EQ(pane.form().message, "could not start reading the saved passwords: Resource temporarily unavailable");
  EXPECT_TRUE(stored("dav-1"));
}

}  // namespace
}  // namespace accounts_pane_test
