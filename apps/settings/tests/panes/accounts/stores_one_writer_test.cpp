// Two changes of the account stores at once, one of them held between two of its steps: the other
// waits for it, each ends as it was asked, and nothing removed comes back.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/legacy_import.h"
#include "accounts/remove_account.h"
#include "accounts_fixture.h"
#include "panes/accounts/account_draft.h"
#include "panes/accounts/store_jobs.h"

namespace {

using namespace settings::accounts;
using accounts_test::credential;
using settings::panes::accounts::AccountFormValues;
using settings::panes::accounts::PendingDraft;
using settings::panes::accounts::StoreAnswer;
namespace jobs = settings::panes::accounts::store_jobs;
namespace answer = settings::panes::accounts::store_answer;
using Outcome = std::expected<void, std::string>;
using Change = std::function<Outcome()>;

// Holds the first change that reaches `step` until released.
struct Hold {
  // Every field below is read and written only under this mutex; `changed` is signalled when a
  // change stops at the step and again when it is let go.
  std::mutex mutex;
  std::condition_variable changed;
  std::string step;
  bool armed = false;
  bool holding = false;
  bool released = false;
};
// hold_at_step is handed over as a plain function, so it reaches the fixture's Hold through this
// pointer. It is set before the hook is installed and cleared only after the hook is removed,
// because the hook reads it with no null check.
Hold* hold = nullptr;

// Called at each named step of a store change. Only the first change to reach the armed step stops
// here. Disarming at once lets a second change pass the same step freely. The wait gives up the
// mutex, so overlap() can see `holding` and later set `released`.
void hold_at_step(std::string_view step) {
  std::unique_lock lock(hold->mutex);
  if (!hold->armed || step != hold->step) return;
  hold->armed = false;
  hold->holding = true;
  hold->changed.notify_all();
  hold->changed.wait(lock, [] { return hold->released; });
}

// Turns each job's answer into pass or fail. A ReplacementSaved counts only its vault result, and
// any other kind of answer is a failure.
Outcome outcome_of(StoreAnswer answer) {
  if (auto* saved = std::get_if<answer::AccountSaved>(&answer)) return saved->saved;
  if (auto* removed = std::get_if<answer::AccountRemoved>(&answer)) return removed->removed;
  if (auto* replaced = std::get_if<answer::ReplacementSaved>(&answer)) {
    if (!replaced->vault) return std::unexpected(replaced->vault.error());
    return {};
  }
  return std::unexpected(std::string("unexpected answer"));
}

class StoresOneWriter : public accounts_test::AccountsRoot {
 protected:
  // Builds three WebDAV accounts through the window's own save path, each with a healthy status.
  // Setting `hold` before the hook means the hook never runs without its Hold.
  void SetUp() override {
    AccountsRoot::SetUp();
    for (const char* id : {"dav-a", "dav-b", "dav-c"}) {
      ASSERT_TRUE(window_save(std::nullopt, id, std::string(id) + "-secret")().has_value());
      statuses_.statuses[id] = {::accounts::status::AccountSyncHealth::Healthy, 1, 1, std::nullopt};
    }
    ASSERT_TRUE(save_sync_statuses(StoresWriteLock{}, over_, statuses_).has_value());
    hold = &hold_;
    set_mutation_step_hook(hold_at_step);
  }
  // Undoes SetUp in reverse order, so no step reaches a Hold that is already gone.
  void TearDown() override {
    set_mutation_step_hook(nullptr);
    hold = nullptr;
    AccountsRoot::TearDown();
  }


 public:
  static AccountFormValues values(std::string_view id, std::string_view password) {
    return {std::string(id), "ada", "", "https://dav.example.org/" + std::string(id),
            orvo_secret::SecretString(password)};
  }

  // The pane's save after a successful server check: of a new account with `id` (none edited), or of
  // the stored account `edited`. Prepared now, as the pane prepares it before the check.
  Change window_save(std::optional<std::string> edited, std::string id, std::string password) {
    // The draft is prepared here, before the returned change ever runs, just as the pane prepares
    // it before the server check. A change that starts later therefore works from the stores as
    // they were at this moment.
    auto form = values(id, password);
    auto prepared = settings::panes::accounts::prepare_account_draft(over_, AccountKind::WebDav, edited, id, form);
    EXPECT_TRUE(prepared.has_value()) << prepared.error();
    // The shared pointer lets the lambda be copied into std::function. The draft is moved out when
    // the change is called, so each returned change is run once.
    auto draft = std::make_shared<PendingDraft>(PendingDraft{std::move(*prepared), std::move(form), edited,
                                                             AccountKind::WebDav});
    return [this, draft] { return outcome_of(jobs::save_account(over_, std::move(*draft))()); };
  }
  Change replacement(std::string id, std::string password) {
    return [this, id, password] { return outcome_of(jobs::save_replacement(over_, id, credential(password))()); };
  }
  Change pane_removal(std::string id) {
    return [this, id] { return outcome_of(jobs::remove(over_, AccountKind::WebDav, id)()); };
  }
  Change outside_removal(std::string id) {
    return [this, id] { return remove_account(over_, AccountKind::WebDav, id); };
  }

 protected:
  struct Ended {
    Outcome first;
    Outcome second;
  };

  // Runs `first` until it is held at `step`, starts `second`, lets the pane reload its lists meanwhile,
  // then releases `first`.
  Ended overlap(const std::string& step, Change first, Change second) {
    {
      // Each overlap re-arms the hold, so one test can call overlap() more than once on the same
      // stores.
      std::lock_guard lock(hold_.mutex);
      hold_.step = step;
      hold_.armed = true;
      hold_.holding = false;
      hold_.released = false;
    }
    Outcome first_outcome, second_outcome;
    std::thread first_thread([&] { first_outcome = first(); });
    {
      std::unique_lock lock(hold_.mutex);
      // This is an EXPECT rather than an ASSERT so that the function still reaches the joins
      // below. Leaving it early with joinable threads would call std::terminate.
      EXPECT_TRUE(hold_.changed.wait_for(lock, std::chrono::seconds(30), [&] { return hold_.holding; }))
          << "the first change never reached " << step;
    }
    // It is atomic because the second thread writes it while this thread reads it.
    std::atomic<bool> second_done = false;
    std::thread second_thread([&] {
      second_outcome = second();
      second_done = true;
    });
    // The pane's reload runs on the interface thread: it neither waits for the change in progress
    // nor rolls it back.
    (void)import_legacy_settings(over_);
    // The journal exists only while a change is partway through. It must survive the reload, and
    // expect_stores requires it to be gone at the end.
    EXPECT_TRUE(std::filesystem::exists(journal())) << "the change in progress was rolled back";
    // Time for the second change to run over the held one, which only a second writer could do (a
    // loaded machine can only make this check pass when it should fail, never the other way).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(second_done) << "the second change ran while the first held the stores";
    {
      // `released` is set under the mutex and everyone is woken after it, so the held change
      // cannot miss the wake-up.
      std::lock_guard lock(hold_.mutex);
      hold_.released = true;
    }
    hold_.changed.notify_all();
    first_thread.join();
    second_thread.join();
    return {std::move(first_outcome), std::move(second_outcome)};
  }

  // The stores as they ended: every account with its password and whether it has a status.
  void expect_stores(const std::map<std::string, std::string>& passwords, const std::vector<std::string>& with_status) {
    const auto store = load_account_store_strict(over_);
    ASSERT_TRUE(store.has_value()) << store.error();
    std::vector<std::string> ids;
    for (const auto& account : store->accounts) ids.push_back(account.id);
    std::vector<std::string> expected_ids;
    for (const auto& [id, password] : passwords) expected_ids.push_back(id);
    // The expected ids come from a std::map, already in order, so only the stored ids need
    // sorting.
    std::ranges::sort(ids);
    EXPECT_EQ(ids, expected_ids);
    auto vault = open_secret_vault(over_);
    // dav-d is included because one test adds it. An id missing from `passwords` must have no
    // secret left in the vault.
    for (const char* id : {"dav-a", "dav-b", "dav-c", "dav-d"}) {
      const auto found = passwords.find(id);
      if (found == passwords.end()) {
        EXPECT_FALSE(vault.get(id).has_value()) << id << "'s password came back";
      } else {
        EXPECT_EQ(vault.get(id), credential(found->second)) << id;
      }
    }
    std::vector<std::string> status_ids;
    const auto statuses = load_sync_statuses_strict(over_);
    ASSERT_TRUE(statuses.has_value()) << statuses.error();
    for (const auto& [id, status] : statuses->statuses) status_ids.push_back(id);
    EXPECT_EQ(status_ids, with_status);
    EXPECT_FALSE(std::filesystem::exists(journal()));
  }

  Hold hold_;
  ::accounts::status::AccountSyncStatusStore statuses_;
};

// The new dav-d is held after its secret is saved, and the removal of dav-b waits behind it. dav-d
// ends with a password but no status entry.
TEST_F(StoresOneWriter, ARemovalFromOutsideWaitsForTheWindowsSaveAndStaysDone) {
  const auto ended = overlap("vault-saved", window_save(std::nullopt, "dav-d", "d-secret"), outside_removal("dav-b"));
  EXPECT_TRUE(ended.first.has_value()) << ended.first.error();
  EXPECT_TRUE(ended.second.has_value()) << ended.second.error();
  expect_stores({{"dav-a", "dav-a-secret"}, {"dav-c", "dav-c-secret"}, {"dav-d", "d-secret"}}, {"dav-a", "dav-c"});
}

TEST_F(StoresOneWriter, AnEditWithANewPasswordDuringARemovalOfAnotherKeepsBoth) {
  // The edit is held after its metadata is written, and it keeps its new password although dav-b
  // is removed meanwhile.
  const auto ended = overlap("metadata-saved", window_save("dav-a", "dav-a", "a-new"), outside_removal("dav-b"));
  EXPECT_TRUE(ended.first.has_value()) << ended.first.error();
  EXPECT_TRUE(ended.second.has_value()) << ended.second.error();
  expect_stores({{"dav-a", "a-new"}, {"dav-c", "dav-c-secret"}}, {"dav-a", "dav-c"});
}

TEST_F(StoresOneWriter, ChangesOfAnAccountRemovedMeanwhileAreRefused) {
  struct Case {
    const char* name;
    const char* removed;
    std::function<Change(StoresOneWriter&)> second;
  };
  const Case cases[] = {
      {"its edit saved", "dav-b", [](StoresOneWriter& t) { return t.window_save("dav-b", "dav-b", "b-new"); }},
      {"its password replaced", "dav-c", [](StoresOneWriter& t) { return t.replacement("dav-c", "c-new"); }},
  };
  // The cases run one after another on the same stores. The first removes dav-b, the second
  // removes dav-c, so only dav-a is left. Each time, the change to the removed account is refused
  // once the removal releases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ended = overlap("vault-saved", outside_removal(c.removed), c.second(*this));
    EXPECT_TRUE(ended.first.has_value()) << ended.first.error();
    ASSERT_FALSE(ended.second.has_value());
    EXPECT_EQ(ended.second.error(), kAccountNoLongerExists);
  }
  expect_stores({{"dav-a", "dav-a-secret"}}, {"dav-a"});
}

TEST_F(StoresOneWriter, APasswordReplacedAndTwoRemovalsAllEndAsAsked) {
  // In the first round, replacing dav-a's password waits on the removal of dav-b. In the second
  // round, the pane's removal of dav-c is held after statuses are saved while the removal of dav-a
  // waits, so both stores end empty.
  auto ended = overlap("vault-saved", outside_removal("dav-b"), replacement("dav-a", "a-new"));
  EXPECT_TRUE(ended.first.has_value()) << ended.first.error();
  EXPECT_TRUE(ended.second.has_value()) << ended.second.error();
  expect_stores({{"dav-a", "a-new"}, {"dav-c", "dav-c-secret"}}, {"dav-a", "dav-c"});

  ended = overlap("statuses-saved", pane_removal("dav-c"), outside_removal("dav-a"));
  EXPECT_TRUE(ended.first.has_value()) << ended.first.error();
  EXPECT_TRUE(ended.second.has_value()) << ended.second.error();
  expect_stores({}, {});
}

}  // namespace
