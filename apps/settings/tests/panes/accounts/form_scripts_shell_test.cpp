// Programs that run each step through `/bin/sh -c` (Debian's sh starts the command as its child
// rather than in its own place, so every step has a parent of its own) save the form they opened:
// a script whose steps are `sh -c` runs, and a Python program with subprocess's shell=True and
// os.system, as make recipes and xargs run theirs.
#include "form_scripts.h"

namespace {

class ShellSteps : public accounts_pane_test::FormScripts {};

TEST_F(ShellSteps, AProgramWhoseStepsRunThroughShSavesItsOwnForm) {
  auto script = start("script", "/bin/sh -c \"$EDIT2\" && /bin/sh -c \"$SAVE >saved.txt 2>&1\"");
  EXPECT_EQ(script->wait(), 0) << script->err();
  EXPECT_EQ(sign_ins_.take(), std::vector<std::string>{"bob"});

  std::filesystem::create_directories(folder("python"));
  std::ofstream(folder("python") / "steps.py")
      << "import os, subprocess, sys\n"
         "subprocess.run(os.environ['EDIT1'], shell=True, check=True)\n"
         "sys.exit(os.waitstatus_to_exitcode(os.system(os.environ['SAVE'])))\n";
  auto python = start("python", "/usr/bin/python3 steps.py");
  EXPECT_EQ(python->wait(), 0) << python->err();
  EXPECT_EQ(sign_ins_.take(), std::vector<std::string>{"ada"});
}

}  // namespace
