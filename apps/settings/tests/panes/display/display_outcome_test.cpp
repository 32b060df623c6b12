// The Displays pane's outcomes say what really happened: a request the outputs cannot take is
// refused with the reason, "already has" only when the layout has it, and Apply, Keep and Revert
// end with the compositor's verdict (or a failure when it never answers).
#include <atomic>
#include <future>

#include <gtest/gtest.h>

#include "display_fixture.h"
#include "display_stand_in.h"
#include "orvo_ui/wake.h"

namespace settings::panes::display::testing {
namespace {

using actions::DisplayOperation;
using State = hw::DisplayTransactionState;

// A monitor that could show HDR and variable refresh, but not through this compositor now, and a
// monitor that is plugged out.
constexpr std::string_view kLimitedOutputs = R"({"outputs": [
  {"connector": "DP-1", "display_name": "Wide", "connected": true,
   "hdr_capable": true, "vrr_capable": true, "hdr_note": "HDR needs a newer compositor.",
   "modes": [{"width": 2560, "height": 1440, "refresh_mhz": 60000}],
   "current_mode": {"width": 2560, "height": 1440, "refresh_mhz": 60000}},
  {"connector": "HDMI-A-1", "display_name": "Studio", "connected": false,
   "modes": [{"width": 1920, "height": 1080, "refresh_mhz": 60000}]}]})";

// The pane sees DP-1 as able to do HDR and variable refresh while the compositor cannot, and
// HDMI-A-1 as plugged out. Each case is checked right after its run, with no pass in between, so
// every refusal has to end at once and name its reason. The three requests that succeed ask for
// what DP-1 already has, so they end with the unchanged-layout sentence.
TEST(DisplayOutcomes, OutputRequestsThatStageNothingSayWhy) {
  Mounted mounted(kLimitedOutputs);
  const std::string unchanged(kUnchangedLayoutSentence);
  struct Case {
    DisplayOperation operation;
    bool succeeded;
    std::string message;
  };
  const std::vector<Case> cases = {
      {DisplayOperation::SetHdr{"DP-1", true}, false, "HDR cannot be changed on Wide: HDR needs a newer compositor."},
      {DisplayOperation::SetVrr{"DP-1", true}, false,
       "Variable refresh rate cannot be changed on Wide: Display support detected; compositor output support unavailable."},
      {DisplayOperation::SetHdr{"DP-1", false}, true, unchanged},
      {DisplayOperation::SetOutputScale{"HDMI-A-1", "150%"}, false, "Studio is not connected."},
      {DisplayOperation::SetEnabled{"DVI-1", false}, false, "The display DVI-1 is not connected."},
      {DisplayOperation::SetModeLabel{"DP-1", "640 × 480"}, false, "Wide does not offer the mode 640 × 480."},
      {DisplayOperation::SetMode{"DP-1", {1024, 768, 60000}}, false,
       fmt::format("Wide does not offer the mode {}.", hw::OutputMode{1024, 768, 60000}.label())},
      {DisplayOperation::SetOutputScale{"DP-1", "110%"}, false, "\"110%\" is not a display scale."},
      {DisplayOperation::SetTransformLabel{"DP-1", "Sideways"}, false, "\"Sideways\" is not a display orientation."},
      {DisplayOperation::SetPosition{"DP-1", "Left of Studio"}, false,
       "\"Left of Studio\" does not place Wide beside another connected display."},
      {DisplayOperation::SetPrimary{"DP-1", false}, false,
       "Wide stays the primary display until another display is made primary."},
      {DisplayOperation::SetOutputScale{"DP-1", "100%"}, true, unchanged},
      {DisplayOperation::SetPrimary{"DP-1", true}, true, unchanged},
  };
  // Every case runs on the same mounted pane in list order, so a refusal that staged anything
  // would carry over into the cases after it.
  for (const auto& test : cases) {
    const std::string key = mounted.run(test.operation);
    EXPECT_EQ(mounted.harness.status(), ended(test.succeeded, key, test.message)) << key;
  }
  // Refusals and "already has" answers alike must leave the pane with no staged configuration
  // after all thirteen cases.
  EXPECT_FALSE(mounted.pane->staged_configuration().has_value());
}

// A compositor whose transaction the test scripts: the state it reports and what it accepts.
struct ScriptedCompositor {
  // The transaction that load_transaction reports on the pane's next look; a test step edits it in
  // place.
  std::optional<hw::DisplayTransaction> transaction;
  // Counts calls to request_confirmation and request_revert; each call is answered with success
  // and nothing else.
  int decisions = 0;
};

// Builds a pane whose compositor is only this script, so the pane's outcome follows from whatever
// state the test writes into the transaction.
Mounted scripted(const std::shared_ptr<ScriptedCompositor>& compositor) {
  return Mounted(kTwoOutputs, true, [compositor](Mounted&, DisplayServices& services) {
    services.request_transaction = [compositor](const hw::DisplayConfig&) {
      // Starts in Requested, so the pane keeps waiting until a step moves the state or the clock
      // runs past.
      compositor->transaction = hw::DisplayTransaction{7, State::Requested, std::nullopt, std::nullopt};
      return *compositor->transaction;
    };
    services.load_transaction = [compositor] {
      return std::expected<std::optional<hw::DisplayTransaction>, std::string>(compositor->transaction);
    };
    const auto decide = [compositor](const hw::DisplayTransaction&) {
      ++compositor->decisions;
      return std::expected<void, std::string>();
    };
    services.request_confirmation = decide;
    services.request_revert = decide;
  });
}

// Apply, Keep and Revert must stay running until the scripted compositor answers. They then end
// with the compositor's verdict or its message, or with a failure once the wait has run out.
TEST(DisplayOutcomes, ApplyKeepAndRevertEndWithTheCompositorsVerdict) {
  using Step = std::function<void(ScriptedCompositor&)>;
  // Overwrites the state and message of the current transaction, which must already exist: Apply
  // creates it through request_transaction, and the other cases set it up first.
  const auto becomes = [](State state, std::optional<std::string> message = std::nullopt) -> Step {
    return [state, message](ScriptedCompositor& c) {
      c.transaction->state = state;
      c.transaction->message = message;
    };
  };
  struct Case {
    std::string name;
    DisplayOperation operation;
    Step answer;  // none: the compositor never answers
    bool succeeded;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"apply tried", DisplayOperation::Apply{}, becomes(State::AwaitingConfirmation), true, std::string(kTestingSentence)},
      {"apply rejected", DisplayOperation::Apply{}, becomes(State::Rejected, "UnsupportedMode on HDMI-A-1"), false,
       "UnsupportedMode on HDMI-A-1"},
      {"apply unanswered", DisplayOperation::Apply{}, {}, false, "The compositor did not take up the display change in time."},
      {"keep kept", DisplayOperation::Confirm{}, becomes(State::Kept), true, "Display changes kept."},
      {"keep too late", DisplayOperation::Confirm{}, becomes(State::Reverted), false,
       "Display configuration could not be kept: the trial ended and the previous layout was restored."},
      {"keep unanswered", DisplayOperation::Confirm{}, {}, false,
       "The compositor did not confirm the decision in time; the display layout is not known."},
      {"revert reverted", DisplayOperation::Revert{}, becomes(State::Reverted), true, "Display changes reverted."},
  };
  // Each case gets a fresh compositor and pane, so no transaction or staged change leaks into the
  // next case.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto compositor = std::make_shared<ScriptedCompositor>();
    Mounted mounted = scripted(compositor);
    // Keep and Revert need a transaction already awaiting confirmation, with a deadline 10'000 ms
    // ahead that a pass reads in. Apply needs a staged change, here HDMI-A-1 at 150%.
    if (!std::holds_alternative<DisplayOperation::Apply>(test.operation)) {
      compositor->transaction = hw::DisplayTransaction{7, State::AwaitingConfirmation, std::nullopt, hw::unix_ms() + 10'000};
      mounted.pass();
    } else {
      mounted.run(DisplayOperation::SetOutputScale{"HDMI-A-1", "150%"});
    }
    const std::string key = mounted.run(test.operation);
    // Three passes with the transaction untouched show that the pane does not end the operation on
    // its own.
    for (int i = 0; i < 3; ++i) mounted.pass();
    ASSERT_TRUE(mounted.harness.status().is_running(key)) << "nothing is said before the compositor answers";
    if (test.answer) {
      test.answer(*compositor);
    } else {
      // The unanswered cases move the machine's clock 20 seconds on, past the 10-second deadline,
      // so the pane's wait runs out and the failure sentence is expected.
      mounted.machine->now += std::chrono::seconds(20);
    }
    mounted.pass();
    EXPECT_EQ(mounted.harness.status(), ended(test.succeeded, key, test.message));
  }
}

TEST(DisplayOutcomes, TheStandInCompositorsRejectionEndsApplyFailed) {
  StandIn stand_in;
  Mounted mounted("", true, [&](Mounted& m, DisplayServices& services) {
    stand_in.start(m.harness.home());
    // The pane believes the monitor offers a mode the compositor does not.
    services.load_snapshot = [] {
      // Only a snapshot that loaded gets the extra 1024×768 mode; a failed load is returned as it
      // is.
      auto snapshot = settings_store::DisplayHardwareSnapshot::load();
      if (snapshot) {
        for (auto& output : snapshot->outputs) {
          if (output.connector == "HDMI-A-1") output.modes.push_back({1024, 768, 60000});
        }
      }
      return snapshot;
    };
  });
  mounted.run(DisplayOperation::SetMode{"HDMI-A-1", {1024, 768, 60000}});
  const std::string key = mounted.run(DisplayOperation::Apply{});
  // pass_until gives back false when it gives up, and the assertion stops the test instead of
  // reading a status that is still running.
  ASSERT_TRUE(mounted.pass_until([&] { return !mounted.harness.status().is_running(key); }));
  const auto status = mounted.harness.status();
  const auto* failed = std::get_if<panes::OperationStatus::Failed>(&status);
  ASSERT_NE(failed, nullptr);
  EXPECT_NE(failed->message.find("UnsupportedMode"), std::string::npos) << failed->message;
  EXPECT_FALSE(mounted.pane->staged_configuration().has_value());
}

// Counts the wakes that reach a loop.
class CountingLoop final : public orvo_ui::LoopSignal {
 public:
  // Becomes the process's wake target for its lifetime; the destructor uninstalls it so no later
  // wake reaches a destroyed object.
  CountingLoop() { orvo_ui::wake::install(this); }
  ~CountingLoop() override { orvo_ui::wake::install(nullptr); }
  // Each wake is counted and the pending wake cleared, so a later wake is counted again.
  void signal() override {
    ++count;
    orvo_ui::wake::clear_pending();
  }
  // Atomic because the wake can come from the probe worker's thread while the test thread reads
  // the count.
  std::atomic<int> count{0};
};

// The sensor probe blocks on a shared future until the test sets the promise. The first pass
// therefore sees the pane still probing with no sensor, and only the worker's answer can wake the
// loop.
TEST(DisplayOutcomes, TheLightSensorsAnswerWakesTheLoopAndRebuildsThePage) {
  panes::testing::PaneHarness harness;
  write_snapshot(kTwoOutputs);
  CountingLoop loop;
  std::promise<void> answer;
  auto machine = std::make_shared<FakeMachine>();
  DisplayServices services = fake_services(machine);
  services.has_ambient_light_sensor = [gate = answer.get_future().share()] {
    gate.wait();
    return true;
  };
  DisplayPane pane = DisplayPane(std::move(services)).with_pane_operation(harness.operation_cell());
  panes::testing::PaneHarness::pass(pane);
  EXPECT_TRUE(pane.probing());
  EXPECT_FALSE(pane.ambient_light_sensor());
  (void)pane.take_structure_dirty();

  // No input and no frame: the worker's answer itself wakes the loop.
  const int before = loop.count;
  answer.set_value();
  // Polls for at most 1000 × 5 ms, five seconds, with neither a pass nor a frame, so only the
  // worker's answer can raise the count.
  for (int i = 0; i < 1000 && loop.count == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(loop.count, before);
  panes::testing::PaneHarness::pass(pane);
  EXPECT_FALSE(pane.probing());
  EXPECT_TRUE(pane.ambient_light_sensor());
  EXPECT_TRUE(pane.take_structure_dirty()) << "the woken frame builds the page anew";
}

}  // namespace
}  // namespace settings::panes::display::testing
