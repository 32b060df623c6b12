// The whole application offscreen with two mail accounts on a local IMAP server, its account form
// driven by scripts that run the command-line tool: a script's save is for the form it opened, also
// when the shell runs the save in its own place and when each run is wrapped by `timeout`, and two
// scripts at once never hear "succeeded" for a save of the other's account.
#include "form_scripts.h"

namespace {

using accounts_pane_test::FormScripts;

TEST_F(FormScripts, AScriptsSaveIsForTheFormItOpened) {
  // The script opens m2 itself, then a shell of its own opens m1 and runs the save in its own place:
  // the save is the inner shell's, for m1, not the script's for m2.
  auto nested = start("nested", "$EDIT2; bash -c '$EDIT1; $SAVE'; true");
  EXPECT_EQ(nested->wait(), 0) << nested->err();
  EXPECT_EQ(sign_ins_.take(), std::vector<std::string>{"ada"});

  // Every run under timeout, each in a process group of its own.
  auto wrapped = start("wrapped", "timeout 30 $EDIT2 && timeout 30 $SAVE");
  EXPECT_EQ(wrapped->wait(), 0) << wrapped->err();
  EXPECT_EQ(sign_ins_.take(), std::vector<std::string>{"bob"});

  // Another program opens m1 between the wrapped script's opening of m2 and its save: the save is
  // refused as the form was opened again, and nobody's account is checked.
  auto crossed = start("crossed", "timeout 30 $EDIT2 && touch opened && while [ ! -e go ]; do sleep 0.02; done && "
                                  "timeout 30 $SAVE");
  ASSERT_TRUE(orvo_testing::wait_until([&] { return std::filesystem::exists(folder("crossed") / "opened"); }));
  auto other = start("other", "$EDIT1");
  EXPECT_EQ(other->wait(), 0) << other->err();
  std::ofstream(folder("crossed") / "go");
  EXPECT_EQ(crossed->wait(), 1) << crossed->out();
  EXPECT_NE(crossed->err().find("the form was opened again before the account was saved"), std::string::npos)
      << crossed->err();
  EXPECT_EQ(sign_ins_.take(), std::vector<std::string>{});
}

TEST_F(FormScripts, TwoScriptsAtOnceNeverHearSucceededForTheOthersAccount) {
  for (int round = 0; round < 5; ++round) {
    auto ada = start("ada", "timeout 30 $EDIT1; timeout 30 $SAVE");
    auto bob = start("bob", "timeout 30 $EDIT2; $SAVE");
    const bool ada_saved = ada->wait() == 0;
    const bool bob_saved = bob->wait() == 0;
    // Whichever opened last saves its own form; the other's is refused or saved in turn.
    EXPECT_TRUE(ada_saved || bob_saved) << "round " << round << ": " << ada->err() << bob->err();
    const std::vector<std::string> checked = sign_ins_.take();
    EXPECT_EQ(std::ranges::count(checked, "ada"), ada_saved ? 1 : 0) << "round " << round << ": " << ada->err();
    EXPECT_EQ(std::ranges::count(checked, "bob"), bob_saved ? 1 : 0) << "round " << round << ": " << bob->err();
  }
}

}  // namespace
