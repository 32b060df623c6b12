#pragma once
// A stand-in fwupdmgr on a PATH of its own, for the firmware tests.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "temp_tree.h"

namespace os_actions_testing {

// A stand-in fwupdmgr on a PATH of its own: it logs its command line and answers per subcommand
// ("update-<device id>" for installs) with the output and status it was given; unset means exit 0.
class StubFwupdmgr {
 public:
  StubFwupdmgr() : saved_path_(::getenv("PATH")) {
    install();
    ::setenv("PATH", (tree_.root() / "bin").c_str(), 1);
  }
  ~StubFwupdmgr() { ::setenv("PATH", saved_path_.c_str(), 1); }

  void answer(const std::string& key, std::string_view standard_output, int status = 0,
              std::string_view standard_error = "") {
    tree_.write("answers/" + key + "/stdout", standard_output);
    tree_.write("answers/" + key + "/stderr", standard_error);
    tree_.write("answers/" + key + "/status", std::to_string(status));
  }
  // Puts fwupdmgr (back) on the PATH.
  void install() {
    const auto log = tree_.root() / "log";
    const auto answers = tree_.root() / "answers";
    tree_.script("bin/fwupdmgr",
                 "{ printf 'fwupdmgr'; for a in \"$@\"; do printf ' %s' \"$a\"; done; echo; } >> '" + log.string() +
                     "'\n"
                     "key=$1\n"
                     "if [ \"$1\" = update ]; then for a; do last=$a; done; key=\"update-$last\"; fi\n"
                     "d='" + answers.string() + "'/$key\n"
                     "[ -f \"$d/stdout\" ] && /bin/cat \"$d/stdout\"\n"
                     "[ -f \"$d/stderr\" ] && /bin/cat \"$d/stderr\" >&2\n"
                     "[ -f \"$d/status\" ] && exit $(/bin/cat \"$d/status\")\n"
                     "exit 0");
  }
  void remove() { std::filesystem::remove(tree_.root() / "bin/fwupdmgr"); }

  std::vector<std::string> log() const {
    std::ifstream in(tree_.root() / "log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  TempTree tree_;
  std::string saved_path_;
};

}  // namespace os_actions_testing
