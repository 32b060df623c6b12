// Starts a long sleep through bounded_command on a thread of its own, waits until the sleep has
// written its pid, then ends the program while the command still runs: by returning from main, or by
// quick_exit as the application does while its workers run; with let_finish the sleep was started
// to be left running and main returns.
//   orvo-bounded-command-exit-helper return|quick_exit|let_finish PID_FILE
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "orvo_runtime/bounded_command.h"

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s return|quick_exit|let_finish PID_FILE\n", argv[0]);
    return 2;
  }
  const std::string_view how = argv[1];
  const std::filesystem::path pid_file = argv[2];
  const std::filesystem::path written = pid_file.native() + ".tmp";
  const auto at_exit = how == "let_finish" ? bounded_command::AtExit::LetFinish : bounded_command::AtExit::Kill;
  std::thread([at_exit, script = "echo $$ > '" + written.native() + "' && mv '" + written.native() + "' '" +
                                 pid_file.native() + "' && exec sleep 300"] {
    const std::vector<std::string> arguments{"-c", script};
    (void)bounded_command::run("sh", arguments, std::nullopt, 1024, std::chrono::minutes(10), at_exit);
  }).detach();

  for (auto waited = 0ms; !std::filesystem::exists(pid_file); waited += 10ms) {
    if (waited > 20s) {
      std::fprintf(stderr, "the command never started\n");
      return 1;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (how == "quick_exit") std::quick_exit(0);
  return 0;
}
