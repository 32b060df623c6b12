// The application started offscreen beside the stand-in compositor, clicked and keyed by its own
// script with real timing. Revert now stands where Apply was, so a second click of the person who
// applied, soon or a little later, never keeps the layout on trial; the focus of the button pressed
// goes to the trial's safe choice and, once the trial ends, back to Apply, never to another setting.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../door/mirrored_window.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_testing/wait.h"
#include "settings_store/display_transaction.h"

namespace settings::panes::display::testing {
namespace {

using namespace std::chrono_literals;
namespace hw = settings_store::hardware;
using State = hw::DisplayTransactionState;

constexpr std::string_view kApply = "settings.display.apply";
// A window tall enough to show the whole page, Apply and Night light included.
constexpr std::string_view kOpenPage = "resize 1280 1400\nclick 130 26\ntext displays\nkey enter\n";

// The application and the stand-in compositor in one home, with the script's clicks at Apply.
class TrialPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto env = door_tests::environment_with(
        {{"XDG_RUNTIME_DIR", app_.runtime().native()}, {"XDG_CONFIG_HOME", app_.config().native()}});
    std::filesystem::create_directories(app_.home() / "standin");
    stand_in_ = std::make_unique<door_tests::ChildProcess>(
        ORVO_DISPLAY_STANDIN, std::vector<std::string>{"--apply-delay-ms", "20", "eDP-1:1920x1080:builtin"}, env,
        app_.home() / "standin");
    paths_ = std::make_unique<system_paths::ScopedOverride>(app_.home(), app_.config(), app_.runtime());
    ASSERT_TRUE(orvo_testing::wait_until([] { return hw::DisplayTransaction::service_running(); }))
        << stand_in_->err();
    door_tests::MirroredWindow window(app_, 1280, 1400);
    window.run(std::string(kOpenPage.substr(kOpenPage.find('\n') + 1)));
    ASSERT_TRUE(window.shows(kApply));
    apply_ = window.click(kApply);
  }
  void TearDown() override {
    if (stand_in_) stand_in_->signal(SIGTERM);
  }

  // Runs `steps` once Apply can be pressed (a layout change staged from outside), then waits until
  // the script has done them.
  void run(const std::string& steps) {
    const auto staged = app_.home() / "staged";
    std::string script(kOpenPage);
    script += "wait-file " + staged.native() + " 60\nwait " + std::string(kApply) + " 60\n" + steps + "touch " +
              clicked_.native() + "\nwait-file " + finish_.native() + " 60\n";
    ASSERT_TRUE(app_.start_script(script)) << app_.process().err();
    const auto run = app_.tool({"--timeout", "30", "invoke", "settings.display-output:eDP-1", "scale", R"({"choice":"150%"})"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ofstream(staged).put('\n');
    ASSERT_TRUE(orvo_testing::wait_until([&] { return std::filesystem::exists(clicked_); }, 90s)) << app_.process().err();
  }
  std::optional<hw::DisplayTransaction> transaction() {
    auto loaded = hw::DisplayTransaction::load();
    return loaded ? *loaded : std::nullopt;
  }
  bool night_light_on() {
    const auto saved = nlohmann::json::parse(std::ifstream(app_.settings_file()), nullptr, false);
    if (!saved.is_object() || !saved.contains("display") || !saved["display"].is_object()) return false;
    return saved["display"].value("night_light", false);
  }
  void finish() {
    std::ofstream(finish_).put('\n');
    EXPECT_EQ(app_.process().wait({}, 60s), 0) << app_.process().err();
  }

  door_tests::OffscreenApp app_;
  std::unique_ptr<door_tests::ChildProcess> stand_in_;
  std::unique_ptr<system_paths::ScopedOverride> paths_;
  std::string apply_;
  std::filesystem::path clicked_ = app_.home() / "clicked";
  std::filesystem::path finish_ = app_.home() / "finish";
};

class TrialSecondClick : public TrialPlace, public ::testing::WithParamInterface<int> {};

TEST_P(TrialSecondClick, ASecondClickWhereApplyWasNeverKeepsTheLayoutOnTrial) {
  run(apply_ + "\nsleep " + std::to_string(GetParam()) + "\n" + apply_ + "\nsleep 1000\n");
  const auto trial = transaction();
  ASSERT_TRUE(trial.has_value()) << "the first click applied";
  EXPECT_NE(trial->state, State::Kept);
  EXPECT_NE(trial->state, State::ConfirmRequested);
  finish();
}

INSTANTIATE_TEST_SUITE_P(Gaps, TrialSecondClick, ::testing::Values(150, 700, 1500),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Again" + std::to_string(info.param) + "ms";
                         });

using TrialFocus = TrialPlace;

TEST_F(TrialFocus, TheFocusGoesToRevertNowDuringTheTrialAndBackToApplyAfter) {
  // Space 1.5 s after Apply presses the trial's safe choice; once reverted, Space on the rested Apply
  // does nothing; Night light below is never turned on.
  run(apply_ + "\nsleep 1500\nkey space\nsleep 1500\nkey space\nsleep 500\n");
  const auto trial = transaction();
  ASSERT_TRUE(trial.has_value());
  EXPECT_TRUE(orvo_testing::wait_until([&] {
    const auto now = transaction();
    return now && now->state == State::Reverted;
  })) << "Space pressed Revert now";
  EXPECT_EQ(transaction()->id, trial->id) << "nothing was applied again";
  EXPECT_FALSE(night_light_on());
  finish();
}

}  // namespace
}  // namespace settings::panes::display::testing
