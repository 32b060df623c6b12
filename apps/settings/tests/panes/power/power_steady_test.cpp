// The Power page while the power-profile service is slow to make a change, answers after the page
// stopped waiting, or goes away during the call: only the profile rests and the other controls keep
// working (in the window and from outside), a late answer is shown once the call returns, and a
// service that went is said to have stopped.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../door/offscreen_app.h"
#include "harness/freeze_watch.h"
#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/widgets/dropdown.h"
#include "panes/power/power_pane.h"
#include "panes/service_presence.h"
#include "power_stand_in.h"

namespace settings::panes::power {
namespace {

using namespace std::chrono_literals;
using panes::OperationStatus;
using panes::testing::find_widget;
using panes::testing::HeldCall;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;

using stand_in::hold_changes;
using stand_in::kService;
// Compared word for word with both the operation status and the page's text, so any change to this
// wording in the pane has to be made here too.
const std::string kLate = "The power-profile service did not answer in time; the change may still be applied.";

// Reads the dropdown's text through its cell snapshot. A missing widget, or one that is not a
// Dropdown, gives "(no dropdown)", so an equality check fails with a readable value instead of
// dereferencing null.
std::string dropdown_value(PowerPane& pane, std::string_view key) {
  auto* dropdown = dynamic_cast<orvo_ui::Dropdown*>(find_widget(pane, key));
  return dropdown ? dropdown->cell().snapshot() : std::string("(no dropdown)");
}

// A control that cannot be found counts as not enabled, so the checks that other controls stay
// enabled also fail when an id is missing from the page.
bool enabled(PowerPane& pane, std::string_view id) {
  auto* control = find_widget(pane, id);
  return control && control->is_enabled();
}

// The page as the shell mounts it, its profile service's stand-in holding every change.
struct HeldPage {
  // Wires the pane to the harness's operation and status cells and to the app's parked-operations
  // list, so a handed-over operation takes the same path it takes in the shell. `limit` is how
  // long the pane waits for a profile answer before calling it late.
  explicit HeldPage(std::chrono::milliseconds limit = kProfileAnswerLimit)
      : pane(PowerPane::load()
                 .with_pane_operation(harness.operation_cell())
                 .with_operation_status(harness.status_cell())
                 .with_parked_operations(harness.app().parked_operations())
                 .with_profile_answer_limit(limit)) {}

  // Members are initialised in declaration order, and the pane's initialiser reads the harness's
  // cells, so the harness must stay declared before the pane.
  PaneHarness harness;
  PowerPane pane;
};

// The profile change is held inside the mock's Set. While that hold lasts, every other control
// must stay enabled, the change must sit in the parked list instead of blocking, and a lock
// timeout must complete.
TEST(PowerSlowProfileChange, OnlyTheProfileRestsWhileTheOthersAnswer) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kService, "--template", "power_profiles_daemon");
  HeldPage page;
  PaneInALoop loop(page.pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return page.pane.facts_ready() && page.pane.facts().available_profiles.size() == 3; }));
  HeldCall held;
  ASSERT_TRUE(hold_changes(held));

  // The returned key names this operation; it is matched later against the parked list and the
  // status.
  const std::string profile = page.harness.hand_over(panes::PaneOperation(PowerOperation::SetProfile{"Performance"}));
  ASSERT_TRUE(loop.frames_until([&] { return held.entered() && page.pane.applying(); }));
  // One more frame, so the enabled checks below read widgets drawn after the pane began applying.
  loop.frame();
  EXPECT_FALSE(enabled(page.pane, kProfileKey)) << "the profile whose change waits rests";
  // The suspend toggle is named by its literal id and the rest by the pane's key constants. Each
  // of them must still be enabled.
  for (const std::string_view id : {std::string_view("settings.power.auto_suspend"), kSuspendKey, kBlankKey, kLockKey,
                                    kSaverIdleKey, kBalancedIdleKey, kPerformanceIdleKey, kLidKey, kPowerKeyKey,
                                    kCriticalKey}) {
    EXPECT_TRUE(enabled(page.pane, id)) << id << " rests with the profile";
  }
  // Parked with the shell, whose runner takes the next operation meanwhile.
  const auto parked = page.harness.app().parked_operations().snapshot();
  // A single entry with no outcome yet (std::nullopt) shows the profile change was moved off the
  // runner while still open.
  ASSERT_EQ(parked.size(), 1u);
  EXPECT_EQ(parked.front(), (panes::ParkedOperation{profile, std::nullopt}));

  // The runner is free, so this operation finishes on its own. held.answered() staying false
  // proves it did not wait behind the profile change.
  const std::string lock = page.harness.hand_over(panes::PaneOperation(PowerOperation::SetLockTimeout{"10 minutes"}));
  ASSERT_TRUE(loop.frames_until([&] { return !page.harness.status().is_running(lock); }));
  EXPECT_EQ(page.harness.status(), OperationStatus(OperationStatus::Succeeded{lock, "Automatic lock timeout saved."}));
  EXPECT_FALSE(held.answered()) << "the lock timeout was saved while the profile change waited";
  EXPECT_EQ(page.pane.prefs().lock_minutes, 10u);

  held.release();
  ASSERT_TRUE(loop.frames_until([&] { return !page.pane.applying(); }));
  // After the release, the parked entry carries the success outcome, and the runner reports it
  // from there rather than the pane setting the status.
  EXPECT_EQ(page.harness.app().parked_operations().snapshot(),
            (panes::ParkedOperations{{profile, OperationStatus::Succeeded{profile, "Performance is now active."}}}))
      << "the profile's outcome is left for the runner to report";
  loop.frame();
  EXPECT_TRUE(enabled(page.pane, kProfileKey));
  EXPECT_EQ(dropdown_value(page.pane, kProfileKey), "Performance");
}

// The same overlap, driven from outside through the actions tool against an offscreen app. A
// 60-second tool timeout keeps the tool itself from giving up before the page's limit does.
TEST(PowerSlowProfileChange, OutsideALockTimeoutIsSavedWhileTheProfileChangeWaits) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kService, "--template", "power_profiles_daemon");
  door_tests::OffscreenApp app("{}");
  ASSERT_TRUE(app.start()) << app.process().err();
  HeldCall held;
  ASSERT_TRUE(hold_changes(held));

  // A client of its own, in a folder of its own, waits for the profile change.
  const auto folder = app.home() / "profile-tool";
  std::filesystem::create_directories(folder);
  // XDG_RUNTIME_DIR points the tool at the app's runtime folder, so it reaches this app and no
  // other.
  door_tests::ChildProcess profile_tool(ORVO_SETTINGS_ACTIONS,
                                        {"--timeout", "60", "invoke", "settings.section:power", "profile",
                                         R"({"choice":"Performance"})"},
                                        door_tests::environment_with({{"XDG_RUNTIME_DIR", app.runtime().native()}}), folder);
  // wait() blocks until the tool exits, so it runs on its own thread while the test issues the
  // lock-after call.
  auto profile = std::async(std::launch::async, [&profile_tool] { return profile_tool.wait(); });
  ASSERT_TRUE(orvo_testing::wait_until([&] { return held.entered(); })) << "the profile change never reached the service";
  // This time is taken only after the test has seen the call, which is later than when the page
  // started counting, so `waited` can fall short of the page's real wait.
  const auto entered = std::chrono::steady_clock::now();
  const door_tests::ToolRun lock =
      app.tool({"--timeout", "20", "invoke", "settings.section:power", "lock-after", R"({"choice":"10 minutes"})"});
  EXPECT_EQ(lock.status, 0) << lock.err;
  EXPECT_EQ(lock.out, "Automatic lock timeout saved.\n") << lock.err;
  EXPECT_FALSE(held.answered()) << "the lock timeout waited for the profile change";
  // A timeout from a zero wait means the profile tool has not exited yet.
  EXPECT_EQ(profile.wait_for(0s), std::future_status::timeout) << "the profile change ended before its service answered";
  // With exceptions turned off, unreadable JSON comes back as a discarded value, which fails
  // is_object below instead of throwing.
  const auto saved = nlohmann::json::parse(std::ifstream(app.settings_file()), nullptr, false);
  ASSERT_TRUE(saved.is_object());
  EXPECT_EQ(saved["power"]["lock_minutes"], 10);

  // On a loaded machine the lock timeout's own round trip may outlast the page's limit on the
  // profile change (counted from a moment before the test saw the call): the caller is then told
  // that the change may still be applied. Close to the limit either answer is true.
  const auto waited = std::chrono::steady_clock::now() - entered;
  held.release();
  const std::optional<int> status = profile.get();
  const bool late = profile_tool.err().find("the change may still be applied") != std::string::npos;
  // With a limit L: a wait under L − 1 s must succeed. A wait between L − 1 s and L succeeds
  // unless the late message already came. Anything else, including a wait of L or more, must end
  // with exit 1 and the late message.
  if (waited < kProfileAnswerLimit - 1s || (!late && waited < kProfileAnswerLimit)) {
    EXPECT_EQ(status, 0) << profile_tool.err();
    EXPECT_EQ(profile_tool.out(), "Performance is now active.\n") << profile_tool.err();
  } else {
    EXPECT_EQ(status, 1) << profile_tool.out();
    EXPECT_TRUE(late) << profile_tool.err();
  }
  // The app has to shut down cleanly after both tool runs.
  EXPECT_EQ(app.stop(), 0) << app.process().err();
}

TEST(PowerLateProfileAnswer, ThePageSaysItMayStillBeAppliedAndShowsTheAnswerWhenTheCallReturns) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kService, "--template", "power_profiles_daemon");
  // A 200 ms limit makes the page give up quickly while the hold lasts.
  HeldPage page(200ms);
  PaneInALoop loop(page.pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return page.pane.facts_ready() && page.pane.facts().available_profiles.size() == 3; }));
  HeldCall held;
  ASSERT_TRUE(hold_changes(held));

  const std::string key = page.harness.hand_over(panes::PaneOperation(PowerOperation::SetProfile{"Performance"}));
  ASSERT_TRUE(loop.frames_until([&] { return page.pane.profile_answer_late(); })) << "the page never stopped waiting";
  ASSERT_TRUE(held.entered());
  EXPECT_FALSE(held.answered());
  // The operation already fails with the late sentence, even though the service has not answered.
  EXPECT_EQ(page.harness.status(), OperationStatus(OperationStatus::Failed{key, kLate}));
  loop.frame();
  EXPECT_TRUE(shows_text(page.pane, kLate));
  // The dropdown falls back to what the service last confirmed, "Balanced", which is profile index
  // 1.
  EXPECT_EQ(dropdown_value(page.pane, kProfileKey), "Balanced") << "what the service last confirmed";
  EXPECT_EQ(page.pane.active_profile(), 1);

  // The service makes the change after all: the page shows it once the call returns.
  held.release();
  ASSERT_TRUE(loop.frames_until([&] { return !page.pane.applying(); }));
  loop.frame();
  // Once the call returns, the page takes the service's answer: index 2, shown as "Performance",
  // and the late sentence goes away.
  EXPECT_EQ(page.pane.active_profile(), 2);
  EXPECT_EQ(dropdown_value(page.pane, kProfileKey), "Performance");
  EXPECT_TRUE(shows_text(page.pane, "Performance is now active."));
  EXPECT_FALSE(shows_text(page.pane, kLate));
  // The status stays Failed, because the operation had already ended.
  EXPECT_EQ(page.harness.status(), OperationStatus(OperationStatus::Failed{key, kLate})) << "an ended operation ends once";
}

TEST(PowerProfileServiceGone, AServiceThatStopsDuringTheCallIsSaidToHaveStopped) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kService, "--template", "power_profiles_daemon");
  HeldPage page;
  PaneInALoop loop(page.pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return page.pane.facts_ready() && page.pane.facts().available_profiles.size() == 3; }));
  HeldCall held;
  ASSERT_TRUE(hold_changes(held));

  const std::string key = page.harness.hand_over(panes::PaneOperation(PowerOperation::SetProfile{"Performance"}));
  ASSERT_TRUE(loop.frames_until([&] { return held.entered(); }));
  // Stopping the mock while its Set is held ends the pending call. The failure must name the
  // stopped service, not the late sentence.
  bus.stop_mock(kService);
  ASSERT_TRUE(loop.frames_until([&] { return !page.harness.status().is_running(key); }));
  EXPECT_EQ(page.harness.status(),
            OperationStatus(OperationStatus::Failed{
                key, "Could not change the power profile: the power-profile service stopped before it answered"}));
  // Besides failing the operation, the page must switch to its service-missing view.
  ASSERT_TRUE(loop.frames_until([&] { return find_widget(page.pane, kServiceMissingId) != nullptr; }))
      << "the page never said the service is missing";
}

}  // namespace
}  // namespace settings::panes::power
