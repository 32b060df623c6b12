// Every caller of the accounts page from outside hears the outcome of its own request, through the
// door of the running root: a program that opens the form and saves it hears how its own form
// ended, or that another request opened the form again meanwhile (and nothing of the other form is
// saved); a save sent while a check runs waits for it and then runs; a save given up before the
// page took it is withdrawn; and a change that goes on after its caller gave up (a save the page
// took, a removal under way) is answered as one that may still be applied, and is carried out.
#include <deque>
#include <functional>
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "removal_fixture.h"
#include "root_on_door.h"

namespace accounts_pane_test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kReplaced = "Could not save: the form was opened again before the account was saved";
// What the door answers a caller whose time ran out.
constexpr std::string_view kWithdrawnAfter300 = "the operation did not finish within 300 ms and was cancelled";
std::string goes_on_after(std::chrono::milliseconds limit) {
  return "the operation did not finish within " + std::to_string(limit.count()) +
         " ms; it goes on without waiting and may still be applied";
}

// Callers that give up once the page has their request in hand. The request is sent with a short time
// limit; when its caller gave up before the page had taken it, it was told that nothing was done (and
// `taken`, the page's mark of having it, says nothing was): it asks again with twice the time, so a
// loaded machine takes more tries, never a failure for no fault.
template <class Base>
class GivesUpOnceTaken : public Base {
 protected:
  struct GaveUp {
    DoorAnswer answer;
    std::chrono::milliseconds limit;
  };

  GaveUp give_up_once_taken(std::string_view resource, std::string_view action, const std::function<bool()>& taken) {
    for (std::chrono::milliseconds limit = 250ms;; limit *= 2) {
      auto pending = this->invoke(resource, action, orvo_testing::kPatience, limit);
      DoorAnswer end = this->answer(pending);
      const std::string within = " within " + std::to_string(limit.count()) + " ms";
      const bool nothing_done =
          end.status == "timed-out" &&
          (end.message == "the operation did not finish" + within + " and was cancelled" ||
           end.message == "the operation did not start" + within + " and was withdrawn; nothing changed");
      if (!nothing_done || limit >= 16s) return {std::move(end), limit};
      EXPECT_FALSE(taken()) << "told that nothing was done, yet the page had it: " << end.message;
    }
  }
};

class FormOutcomes : public GivesUpOnceTaken<AccountsRootOnDoor> {
 protected:
  void SetUp() override {
    store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Photos")});
    save_vault({{"dav-1", "one"}, {"dav-2", "two"}});
    start_root();
  }

  // A program's next request over its own connection, sent from another thread; the test runs the
  // frames.
  static std::future<DoorAnswer> send(DoorSession& program, std::string line) {
    return std::async(std::launch::async, [&program, line = std::move(line)] {
      auto answered = program.exchange(line);
      if (!answered) return DoorAnswer{"", "no-answer", ""};
      return read_answer(*answered);
    });
  }
  static std::string edit(std::string_view id) { return invoke_line(account_resource(id), "edit"); }
  static std::string save() { return invoke_line(kAccountsSection, "save-form"); }

  using SendFor = std::function<std::future<DoorAnswer>(char program, std::string line)>;
  void forms_that_cross_each_hear_their_own(const SendFor& send_for);

  // Frames until the requests waiting for the page are all taken, and one pass more: a submission
  // still among them would have started by then.
  bool requests_taken() {
    if (!frames_until([&] { return root().accounts_request().snapshot().empty(); })) return false;
    frame();
    return true;
  }
};

// A opens its account, B opens another, then both save: A's form was replaced before its save, so A
// is told so and nothing of B's form is saved for A; B hears its own outcome. `send_for` sends a
// request line for program 'A' or 'B'.
void FormOutcomes::forms_that_cross_each_hear_their_own(const SendFor& send_for) {
  auto a_edit = send_for('A', edit("dav-1"));
  ASSERT_EQ(answer(a_edit).status, "completed");
  auto b_edit = send_for('B', edit("dav-2"));
  ASSERT_EQ(answer(b_edit).status, "completed");

  auto a_save = send_for('A', save());
  auto b_save = send_for('B', save());
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; }));
  EXPECT_EQ(fake_->last_account, "dav-2");
  fake_->respond(AccountCheckOutcome::success("signed in"));

  const DoorAnswer a_end = answer(a_save);
  EXPECT_EQ(a_end.status, "failed");
  EXPECT_EQ(a_end.message, kReplaced);
  const DoorAnswer b_end = answer(b_save);
  EXPECT_EQ(b_end.status, "succeeded") << b_end.message;
  ASSERT_TRUE(requests_taken());
  EXPECT_EQ(fake_->call_count(), 1) << "a save was carried out on a form that was not its own";
}

// Each program over one connection of its own.
TEST_F(FormOutcomes, TwoCallersWhoseFormsCrossEachHearTheirOwn) {
  DoorSession a(socket());
  DoorSession b(socket());
  forms_that_cross_each_hear_their_own([&](char program, std::string line) {
    return send(program == 'A' ? a : b, std::move(line));
  });
}

// Each program opening a connection for every request (as the command-line tool does) and naming
// itself as the caller: A's save, over a new connection, is still for A's form.
TEST_F(FormOutcomes, ProgramsThatConnectForEachRequestAreToldApartByTheCallerTheyName) {
  std::deque<DoorSession> connections;
  forms_that_cross_each_hear_their_own([&](char program, std::string line) {
    nlohmann::json request = nlohmann::json::parse(line);
    request["caller"] = program == 'A' ? "process:100:7" : "process:200:7";
    connections.emplace_back(socket());
    return send(connections.back(), request.dump());
  });
}

// A's save runs its server check when B opens another account and saves it: B's requests wait for
// A's check, then B's save runs on B's form; each hears its own success.
TEST_F(FormOutcomes, ASaveSentWhileACheckRunsWaitsForItAndThenSucceeds) {
  DoorSession a(socket());
  DoorSession b(socket());
  auto a_edit = send(a, edit("dav-1"));
  ASSERT_EQ(answer(a_edit).status, "completed");
  auto a_save = send(a, save());
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; }));
  EXPECT_EQ(fake_->last_account, "dav-1");

  auto b_edit = send(b, edit("dav-2"));
  ASSERT_EQ(answer(b_edit).status, "completed");
  auto b_save = send(b, save());
  ASSERT_TRUE(frames_until([&] { return loop().host().in_flight_count() == 2; }));
  frame();
  EXPECT_FALSE(answered(b_save)) << "the later save did not wait for the running check";
  EXPECT_EQ(page()->form().editing_id, "dav-1") << "the form under its check was replaced";

  page()->form().display_name.publish("Work files");  // typed after the check started: not saved
  fake_->respond(AccountCheckOutcome::success("signed in"));
  const DoorAnswer a_end = answer(a_save);
  EXPECT_EQ(a_end.status, "succeeded") << a_end.message;
  const DoorAnswer b_end = answer(b_save);
  EXPECT_EQ(b_end.status, "succeeded") << b_end.message;
  EXPECT_EQ(fake_->call_count(), 2);
  EXPECT_EQ(fake_->last_account, "dav-2");
  const auto store = settings::accounts::load_account_store(over_);
  ASSERT_NE(store.get("dav-1"), nullptr);
  EXPECT_EQ(store.get("dav-1")->display_name, "Files");
}

TEST_F(FormOutcomes, ASaveGivenUpBeforeThePageTookItIsNotCarriedOut) {
  ASSERT_EQ(invoke_now(account_resource("dav-1"), "edit").status, "completed");
  auto first = invoke(kAccountsSection, "save-form");
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; }));

  // Waits behind the running check until its caller gives up.
  ASSERT_EQ(invoke_now(account_resource("dav-2"), "edit").status, "completed");
  auto given_up = invoke(kAccountsSection, "save-form", orvo_testing::kPatience, 300ms);
  const DoorAnswer end = answer(given_up);
  EXPECT_EQ(end.status, "timed-out");
  EXPECT_EQ(end.message, kWithdrawnAfter300);

  fake_->respond(AccountCheckOutcome::success("signed in"));
  EXPECT_EQ(answer(first).status, "succeeded");
  ASSERT_TRUE(requests_taken());
  EXPECT_EQ(page()->form().editing_id, "dav-2") << "the opening that was answered was not carried out";
  EXPECT_FALSE(page()->form_busy()) << "the withdrawn save was carried out";
  EXPECT_EQ(fake_->call_count(), 1) << "the withdrawn save was carried out";
  EXPECT_TRUE(loop().host().in_flight_count() == 0);
}

TEST_F(FormOutcomes, ASaveGivenUpAfterThePageTookItSaysSoAndIsSaved) {
  ASSERT_EQ(invoke_now(account_resource("dav-1"), "edit").status, "completed");
  ASSERT_TRUE(frames_until([&] { return page()->form().editing_id == "dav-1"; }));
  page()->form().display_name.publish("Work files");
  // Once the page has it, it checks until the test answers.
  const auto [end, limit] = give_up_once_taken(kAccountsSection, "save-form", [&] { return fake_->call_count() == 1; });
  EXPECT_EQ(end.status, "timed-out");
  EXPECT_EQ(end.message, goes_on_after(limit));
  EXPECT_EQ(fake_->call_count(), 1);

  fake_->respond(AccountCheckOutcome::success("signed in"));
  ASSERT_TRUE(frames_until([&] { return !page()->form().is_open(); }));
  const auto store = settings::accounts::load_account_store(over_);
  ASSERT_NE(store.get("dav-1"), nullptr);
  EXPECT_EQ(store.get("dav-1")->display_name, "Work files");
}

// A removal whose caller's time runs out while it waits for the keyring: the caller hears that it
// may still be applied, and it is.
class RemovalTimedOut : public GivesUpOnceTaken<RemovalGivenUp> {};

TEST_P(RemovalTimedOut, AnswersThatItMayStillBeAppliedAndIsCarriedOut) {
  // Once started, it waits for the silent keyring.
  const auto [end, limit] = give_up_once_taken(resource(0), "remove", [&] { return (root().*GetParam().running)(); });
  EXPECT_EQ(end.status, "timed-out");
  EXPECT_EQ(end.message, goes_on_after(limit));

  bus_->release();
  ASSERT_TRUE(frames_until([&] { return !(root().*GetParam().running)(); }));
  EXPECT_FALSE(still_stored(0)) << "the removal answered as going on was not carried out";
  EXPECT_TRUE(still_stored(1));
}

INSTANTIATE_TEST_SUITE_P(AccountsAndProviders, RemovalTimedOut, ::testing::ValuesIn(removal_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace accounts_pane_test
