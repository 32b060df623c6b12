// The client tool run by scripts, against a door served by a stand-in root: every run of one
// script is one caller, also when each run is wrapped by `timeout` (which starts a process group
// of its own for every run) and when the shell runs the last command in its own place (so that
// run's parent is the shell's parent) and when each run goes through an `sh -c` of its own that
// starts it as its child; two scripts run at once are two callers.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "entry.h"
#include "orvo_actions/action_constructors.h"
#include "orvo_ui/action_door.h"
#include "orvo_ui/action_host.h"
#include "orvo_ui/widget.h"
#include "tool_door.h"

namespace settings::door_tests {
namespace {

using namespace orvo_ui;

// A section whose actions "a" and "b" complete at once; the caller of each start is noted under
// the action's payload (its name as a JSON text).
class CallerNotingRoot : public Widget {
 public:
  std::string_view type_name() const override { return "settings::door_tests::CallerNotingRoot"; }
  std::string_view name() const override { return "CallerNotingRoot"; }
  void sync(SyncContext&) override {}
  NodeId build_layout(LayoutTree&, LayoutContext&, NodeMap&) override { return 0; }
  void apply_layout(const LayoutTree&, NodeId, double, double) override {}
  void draw(Scene&, Affine, TextRenderer&, const Theme&, const PresenceContext&) override {}
  void handle_event(const Event&, EventContext&) override {}
  Rect get_rect() const override { return {}; }

  std::vector<orvo_actions::Resource> resources() override {
    auto action = [](std::string name) {
      return orvo_actions::typed_operation_spec(name, name, "", orvo_actions::OperationClass::Effect,
                                                "settings.audio-operation", {}, [name](const orvo_actions::ActionArgs&) {
                                                  return orvo_actions::EncodedAction{"settings.audio-operation", "\"" + name + "\""};
                                                });
    };
    auto section = orvo_actions::Resource::make("settings.section:sound", "settings.section", "Sound")
                       .with_action(action("a"))
                       .with_action(action("b"));
    return {orvo_actions::Resource::make("settings.root", "settings.root", "Settings").with_child(std::move(section))};
  }
  StartAnswer start_resource_operation_with_document(const RequestId&, OperationClass, std::string_view,
                                                     std::string_view payload, orvo_doc::Document*) override {
    callers[std::string(payload)].push_back(starting_request_caller());
    return start::Completed{};
  }

  std::map<std::string, std::vector<std::uint64_t>> callers;
};

struct ToolCallers : ToolDoor<CallerNotingRoot> {
  // Runs the programs (each a shell and its command text) at once while this thread serves the
  // door as the interface thread would; `$A` and `$B` in a text are the tool invoking "a" or "b".
  void run_at_once(const std::vector<std::pair<std::string, std::string>>& programs) {
    const std::string tool = std::string(ORVO_SETTINGS_ACTIONS) + " invoke settings.section:sound ";
    const auto env = environment_with({{"XDG_RUNTIME_DIR", dir.native()}, {"A", tool + "a"}, {"B", tool + "b"}});
    std::vector<std::unique_ptr<ChildProcess>> running;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const auto own = dir / ("program-" + std::to_string(i));
      std::filesystem::create_directories(own);
      running.push_back(std::make_unique<ChildProcess>(programs[i].first, std::vector<std::string>{"-c", programs[i].second},
                                                       env, own));
      ASSERT_TRUE(running.back()->started());
    }
    // Each program starts the tool three or four times, which a busy machine may take a minute or
    // more for: a program is waited for as long as it may take to end at all.
    for (auto& program : running) {
      const auto status = program->wait(
          [&] {
            door->serve(root);
            host.poll(root);
          },
          std::chrono::minutes(4));
      EXPECT_EQ(status, 0) << program->err();
    }
  }
};

TEST_F(ToolCallers, OneScriptsRunsAreOneCallerAndTwoScriptsAreTwo) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> programs;  // program "a" first, then "b"
  };
  const Case cases[] = {
      {"bash -c, the last run in the shell's place", {{"/bin/bash", "$A; $A; $A"}}},
      {"every run under timeout", {{"/bin/bash", "timeout 30 $A; timeout 30 $A; timeout 30 $A"}}},
      {"runs with and without timeout", {{"/bin/bash", "timeout 30 $A; $A; timeout 30 $A; $A"}}},
      {"sh -c", {{"/bin/sh", "$A; timeout 30 $A; $A"}}},
      {"each run through sh -c of its own, as Python's shell=True, os.system and make do",
       {{"/bin/bash",
         "/bin/sh -c \"$A\"; /bin/sh -c \"$A >/dev/null\"; /bin/sh -c \"timeout 30 $A\"; /bin/sh -c \"$A\""}}},
      {"two programs at once running each step through sh -c",
       {{"/bin/bash", "/bin/sh -c \"$A\"; /bin/sh -c \"$A\"; /bin/sh -c \"$A\""},
        {"/bin/bash", "/bin/sh -c \"$B\"; /bin/sh -c \"$B\"; /bin/sh -c \"$B\""}}},
      {"a script file", {{"/bin/bash", "printf '%s\\n' \"$A\" \"timeout 30 $A\" \"$A\" > run.sh; bash run.sh"}}},
      {"two scripts at once",
       {{"/bin/bash", "$A; timeout 30 $A; $A; timeout 30 $A"}, {"/bin/bash", "$B; timeout 30 $B; $B; timeout 30 $B"}}},
  };
  for (const Case& c : cases) {
    root.callers.clear();
    run_at_once(c.programs);
    ASSERT_EQ(root.callers.size(), c.programs.size()) << c.what;
    std::vector<std::uint64_t> firsts;
    for (const auto& [action, callers] : root.callers) {
      ASSERT_GE(callers.size(), 2U) << c.what;
      for (std::uint64_t caller : callers) EXPECT_EQ(caller, callers.front()) << c.what << ": a run of " << action;
      firsts.push_back(callers.front());
    }
    if (firsts.size() == 2) {
      EXPECT_NE(firsts[0], firsts[1]) << c.what << ": two scripts taken for one caller";
    }
  }
}

}  // namespace
}  // namespace settings::door_tests
