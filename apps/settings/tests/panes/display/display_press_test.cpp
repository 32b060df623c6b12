// The trial card is built anew each second for its countdown: a click on Keep or Revert now aimed
// at the moment the countdown changes, quick or held as people press, acts once. The presses come
// through the offscreen script at the person's pace.
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "display_fixture.h"
#include "harness/script_loop.h"

namespace settings::panes::display::testing {
namespace {

using panes::testing::find_widget;
using panes::testing::ScriptLoop;
using State = hw::DisplayTransactionState;

// The trial card's sentence with the seconds left.
std::string countdown_caption(orvo_ui::Widget& pane) {
  for (const std::string& text : panes::testing::texts_of(pane)) {
    if (text.starts_with("Every display should be visible.")) return text;
  }
  return "(none)";
}

struct TrialCase {
  const char* name;
  const char* button;
  // How long before the countdown changes the press comes, and how long it is held.
  int before_ms;
  int held_ms;
};

class TrialPress : public ::testing::TestWithParam<TrialCase> {};

TEST_P(TrialPress, AClickAimedAsTheCountdownChangesActs) {
  const TrialCase c = GetParam();
  auto decisions = std::make_shared<std::atomic<int>>(0);
  // A trial with a minute left, so that the countdown goes on changing through the test. The page
  // keeps its own status: its presses act without the shell.
  const std::int64_t deadline = hw::unix_ms() + 60'000;
  Mounted mounted(kTwoOutputs, /*reporting=*/false, [&](Mounted&, DisplayServices& services) {
    services.load_transaction = [deadline] {
      return std::expected<std::optional<hw::DisplayTransaction>, std::string>(
          hw::DisplayTransaction{7, State::AwaitingConfirmation, std::nullopt, deadline});
    };
    const auto decide = [decisions](const hw::DisplayTransaction&) {
      ++*decisions;
      return std::expected<void, std::string>();
    };
    services.request_confirmation = decide;
    services.request_revert = decide;
  });
  ScriptLoop page(*mounted.pane, 900, 3000);
  const orvo_ui::Widget* button = find_widget(*mounted.pane, c.button);
  ASSERT_NE(button, nullptr);
  const std::string at = page.at(*button);
  page.run("move " + at + "\nsleep 100");

  // Until the shown seconds change next, less the lead of the press.
  const std::int64_t to_change = (deadline - hw::unix_ms()) % 1000;
  const std::int64_t wait = (to_change - c.before_ms + 1000) % 1000;
  const std::string seconds_before = countdown_caption(*mounted.pane);
  page.run("sleep " + std::to_string(wait) + "\npress " + at + "\nsleep " + std::to_string(c.held_ms) +
           "\nrelease " + at + "\nsleep 30");
  EXPECT_NE(countdown_caption(*mounted.pane), seconds_before) << "the card was not built anew during the press";
  EXPECT_TRUE(page.frames_until([&] { return decisions->load() > 0; })) << "the click did nothing";
  EXPECT_EQ(decisions->load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    KeepAndRevert, TrialPress,
    ::testing::Values(TrialCase{"KeepClicked", "settings.display.keep", 15, 30},
                      TrialCase{"KeepHeld", "settings.display.keep", 40, 120},
                      TrialCase{"RevertClicked", "settings.display.revert", 15, 30},
                      TrialCase{"RevertHeld", "settings.display.revert", 40, 120}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings::panes::display::testing
