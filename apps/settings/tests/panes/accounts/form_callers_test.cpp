// A save from outside is never carried out or answered for a form another program opened: a
// caller the door no longer knows the form of (64 others opened forms since) and programs that
// name no caller and connect for every request are refused, saving nothing and told that the
// application does not know their form, when another program opened the form open now; a form the
// person opened in the window, and typed nothing in, is still saved from outside.
#include <deque>
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "root_on_door.h"

namespace accounts_pane_test {
namespace {

constexpr std::string_view kCallerNotKnown =
    "the application does not know which account form this caller opened; open the account again, then save";

class FormCallers : public AccountsRootOnDoor {
 protected:
  void SetUp() override {
    store_accounts({webdav_account("dav-1", "Files"), webdav_account("dav-2", "Photos")});
    save_vault({{"dav-1", "one"}, {"dav-2", "two"}});
    start_root();
  }

  static std::string edit(std::string_view id) { return invoke_line(account_resource(id), "edit"); }
  static std::string save() { return invoke_line(kAccountsSection, "save-form"); }
};

// A opens dav-1; 64 other programs open dav-2 after it, one after the other, so the door forgets
// which form A opened. A's save is refused and nothing is checked or saved; the last of the others
// still saves its own form.
TEST_F(FormCallers, ACallerForgottenAfter64OthersIsRefusedNotAnsweredForAnothersForm) {
  ASSERT_EQ(ask(edit("dav-1"), "program-a").status, "completed");
  for (int other = 0; other < 64; ++other) {
    ASSERT_EQ(ask(edit("dav-2"), "program-" + std::to_string(other)).status, "completed");
  }
  ASSERT_TRUE(requests_taken());
  ASSERT_EQ(page()->form().editing_id, "dav-2");

  const DoorAnswer refused = ask(save(), "program-a");
  EXPECT_NE(refused.status, "succeeded");
  EXPECT_EQ(refused.message, kCallerNotKnown);
  ASSERT_TRUE(requests_taken());
  EXPECT_EQ(fake_->call_count(), 0) << "a save was carried out on another program's form";

  auto own = std::async(std::launch::async, [this] {
    DoorSession session(socket());
    nlohmann::json request = nlohmann::json::parse(save());
    request["caller"] = "program-63";
    auto answered = session.exchange(request.dump());
    return answered ? read_answer(*answered) : DoorAnswer{"", "no-answer", ""};
  });
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; }));
  EXPECT_EQ(fake_->last_account, "dav-2");
  fake_->respond(AccountCheckOutcome::success("signed in"));
  EXPECT_EQ(answer(own).status, "succeeded");
}

// Two programs that name no caller, each connecting for every request: neither's save is carried
// out on the form the other opened, nor on its own, which the door cannot tell from the other's.
TEST_F(FormCallers, ProgramsThatNameNoCallerNeverSaveAnothersForm) {
  ASSERT_EQ(ask(edit("dav-1"), std::nullopt).status, "completed");
  ASSERT_EQ(ask(edit("dav-2"), std::nullopt).status, "completed");
  for (int program = 0; program < 2; ++program) {
    const DoorAnswer refused = ask(save(), std::nullopt);
    EXPECT_NE(refused.status, "succeeded") << program;
    EXPECT_EQ(refused.message, kCallerNotKnown) << program;
  }
  ASSERT_TRUE(requests_taken());
  EXPECT_EQ(fake_->call_count(), 0) << "a save was carried out on another program's form";
  EXPECT_EQ(page()->form().editing_id, "dav-2") << "a refused save changed the form";
}

// The form the person opened in the window is theirs to save from outside, by any program.
TEST_F(FormCallers, AFormThePersonOpenedIsSavedFromOutside) {
  press(*page(), settings::panes::accounts::key::edit("dav-1"));
  ASSERT_TRUE(frames_until([&] { return page()->form().editing_id == "dav-1"; }));
  auto save_it = std::async(std::launch::async, [this] {
    DoorSession session(socket());
    auto answered = session.exchange(save());
    return answered ? read_answer(*answered) : DoorAnswer{"", "no-answer", ""};
  });
  ASSERT_TRUE(frames_until([&] { return fake_->call_count() == 1; }));
  EXPECT_EQ(fake_->last_account, "dav-1");
  fake_->respond(AccountCheckOutcome::success("signed in"));
  EXPECT_EQ(answer(save_it).status, "succeeded");
}

}  // namespace
}  // namespace accounts_pane_test
