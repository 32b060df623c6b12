// Choosing a power profile while its service takes its time: the profile dropdown rests and keeps
// the focus, so that the next key (Space, as to open it again) does nothing instead of turning off
// "Suspend when idle" after it; once the service answers, the dropdown takes the keys again.
#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "harness/freeze_watch.h"
#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/widgets/dropdown.h"
#include "panes/power/power_pane.h"
#include "power_stand_in.h"

namespace settings::panes::power {
namespace {

using namespace std::chrono_literals;
using panes::testing::find_widget;
using panes::testing::HeldCall;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;

using stand_in::hold_changes;
using stand_in::kService;
constexpr std::string_view kSuspendWhenIdle = "settings.power.auto_suspend";

enum class ChosenBy { Mouse, Keys };

struct ChoiceCase {
  const char* name;
  ChosenBy by;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

orvo_ui::Dropdown* profile_dropdown(PowerPane& pane) {
  return dynamic_cast<orvo_ui::Dropdown*>(find_widget(pane, kProfileKey));
}

std::string focused_id(const PaneInALoop& loop) {
  return loop.focused() ? loop.focused()->widget_id().value_or("") : std::string("(none)");
}

class PowerRestingFocus : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PowerRestingFocus, TheDropdownKeepsTheFocusAndSpaceChangesNothingWhileTheChangeWaits) {
  const ChoiceCase c = GetParam();
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kService, "--template", "power_profiles_daemon");
  PaneHarness harness;
  // The page waits for the service longer than the test holds it.
  PowerPane pane = PowerPane::load().with_profile_answer_limit(120s);
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return pane.facts_ready() && pane.facts().available_profiles.size() == 3; }));
  const bool suspend = pane.prefs().auto_suspend;
  ASSERT_NE(find_widget(pane, kSuspendWhenIdle), nullptr);

  // From now on the stand-in holds each profile change until it is let go.
  HeldCall held;
  ASSERT_TRUE(hold_changes(held));

  // Performance chosen in the dropdown, by the mouse or by the keys.
  orvo_ui::Dropdown* profile = profile_dropdown(pane);
  ASSERT_NE(profile, nullptr);
  const auto& choices = profile->choices();
  const auto performance = std::find(choices.begin(), choices.end(), "Performance") - choices.begin();
  ASSERT_LT(static_cast<std::size_t>(performance), choices.size());
  if (c.by == ChosenBy::Mouse) {
    loop.click(*profile);
    ASSERT_TRUE(profile->is_open());
    loop.click_at(profile->entry_rect(performance).center());
  } else {
    for (int i = 0; i < 40 && focused_id(loop) != kProfileKey; ++i) loop.press(orvo_ui::NamedKey::Tab);
    ASSERT_EQ(focused_id(loop), kProfileKey);
    loop.press(orvo_ui::NamedKey::Space);
    ASSERT_TRUE(profile->is_open());
    while (profile->highlighted() < static_cast<std::size_t>(performance)) loop.press(orvo_ui::NamedKey::Down);
    loop.press(orvo_ui::NamedKey::Enter);
  }
  ASSERT_TRUE(loop.frames_until([&] { return held.entered() && pane.applying(); }, 10s))
      << "the profile change never reached the service";
  loop.frame();
  profile = profile_dropdown(pane);
  ASSERT_NE(profile, nullptr);
  EXPECT_FALSE(profile->is_enabled()) << "the profile rests while the service works";
  EXPECT_EQ(focused_id(loop), kProfileKey) << "the focus left the resting dropdown";

  // Space, as to open the dropdown again: nothing opens, and suspend stays as it was.
  loop.press(orvo_ui::NamedKey::Space);
  loop.frame();
  EXPECT_FALSE(profile_dropdown(pane)->is_open());
  EXPECT_EQ(pane.prefs().auto_suspend, suspend) << "Space changed \"Suspend when idle\"";
  EXPECT_EQ(focused_id(loop), kProfileKey);
  EXPECT_FALSE(held.answered());

  // The service answers: the dropdown, still focused, takes the keys again.
  held.release();
  ASSERT_TRUE(loop.frames_until([&] { return !pane.applying(); }, 10s));
  ASSERT_TRUE(loop.frames_until([&] { return profile_dropdown(pane) && profile_dropdown(pane)->is_enabled(); }));
  EXPECT_EQ(profile_dropdown(pane)->cell().snapshot(), "Performance");
  EXPECT_EQ(focused_id(loop), kProfileKey);
  loop.press(orvo_ui::NamedKey::Space);
  EXPECT_TRUE(profile_dropdown(pane)->is_open());
  loop.press(orvo_ui::NamedKey::Escape);
  EXPECT_EQ(pane.prefs().auto_suspend, suspend);
}

INSTANTIATE_TEST_SUITE_P(ChosenBy, PowerRestingFocus,
                         ::testing::Values(ChoiceCase{"Mouse", ChosenBy::Mouse}, ChoiceCase{"Keys", ChosenBy::Keys}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings::panes::power
