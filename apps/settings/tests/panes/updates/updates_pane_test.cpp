/*
 * Drives UpdatesPane through a PaneHarness. Each test builds the pane over a FakeUpdateSystem,
 * hands over an operation under a key, then passes the pane until the status cell no longer
 * reports that key running. It then checks the published status, the pane's state, the saved
 * settings file and how often the fake saw each command line. The fake's gate holds commands in
 * flight, which makes pending work, refused concurrent work and a pane dropped mid-check
 * observable. The fixture's destructor reopens the gate and requires every worker to have
 * finished.
 */
#include <pthread.h>

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_update_system.h"
#include "harness/pane_harness.h"
#include "lib/settings_document.h"
#include "panes/updates/updates_pane.h"

namespace settings::panes::updates {
namespace {

using panes::testing::PaneHarness;
using panes::OperationStatus;
using testing::Answer;
using testing::FakeUpdateSystem;
using Op = actions::UpdateOperation;
namespace firmware = os_actions::firmware;

// Only a reading with a previous image lets a rollback be reviewed or carried out, so every
// rollback test answers the status command with this.
constexpr std::string_view kStatusWithRollback =
    R"({"status":{"rollback":{"image":{"image":{"image":"quay.io/orvo/os:42"}}}}})";

// These build the expected final statuses, compared whole with harness.status(), so the key and
// the exact message must both match.
OperationStatus succeeded(const std::string& key, std::string message) {
  return OperationStatus::Succeeded{key, std::move(message)};
}
OperationStatus failed(const std::string& key, std::string message) {
  return OperationStatus::Failed{key, std::move(message)};
}

class UpdatesPaneTest : public ::testing::Test {
 public:
  // The gate is opened before waiting, so a worker held by a test that ended with the gate closed
  // can finish. The expectation then flags any worker still alive.
  ~UpdatesPaneTest() override {
    fake->open_gate();
    EXPECT_TRUE(fake->wait_for_workers()) << "a worker outlived the test";
  }

  // The pane takes fake->services() when it is built. A test that swaps in a new fake must build
  // the pane again afterwards for the new fake to be used.
  std::unique_ptr<UpdatesPane> make_pane() {
    return std::make_unique<UpdatesPane>(UpdatesPane(fake->services())
                                             .with_pane_operation(harness.operation_cell())
                                             .with_operation_status(harness.status_cell()));
  }
  // The pane, once its first reading has arrived.
  void open_pane() {
    pane = make_pane();
    // passes_until reports whether the condition was reached. This is an ASSERT because every
    // later check assumes a loaded pane.
    ASSERT_TRUE(PaneHarness::passes_until(*pane, [&] { return pane->state().loaded; }));
  }
  void pass() { PaneHarness::pass(*pane); }
  // Hands the operation over and passes until it is no longer running.
  std::string run(Op operation) {
    // The key returned by hand_over is the one the final status must carry.
    std::string key = harness.hand_over(operation);
    pass_while_running(key);
    return key;
  }
  void pass_while_running(const std::string& key) {
    EXPECT_TRUE(PaneHarness::passes_until(*pane, [&] { return !harness.status().is_running(key); }));
  }
  // This reads the value as the pane's own document holds it, separate from pane->state(). It is
  // used to check what the switch shows after a refused change.
  std::optional<bool> document_bool(std::string_view key) const {
    return lib::read_bool(*pane->own_document(), orvo_doc::kRoot, key);
  }

  PaneHarness harness;
  std::shared_ptr<FakeUpdateSystem> fake = std::make_shared<FakeUpdateSystem>();
  std::unique_ptr<UpdatesPane> pane;
};

TEST_F(UpdatesPaneTest, ACheckRunsOnItsWorkerEndsOnceAndSavesWhenItChecked) {
  // The file holds sections this pane does not own. The checks further down require that saving
  // last_checked leaves "input" and "other" as they were.
  harness.home().write("config/orvo/settings.json",
                       R"({"input": {"tap_to_click": false}, "other": {"kept": 1}, "updates": {"auto": true,
                          "channel": "Stable", "last_checked": "Never"}})");
  open_pane();
  pass();
  // With the gate closed the check is held at the fake, so the checking state and the
  // still-running status can be seen before it ends.
  fake->close_gate();
  const std::string key = harness.hand_over(Op::Check{});
  pass();
  ASSERT_TRUE(fake->wait_for_check());
  // A thread name keeps at most 15 bytes, so the worker's longer name is seen cut to its first 15
  // characters.
  EXPECT_EQ(fake->check_thread(), "orvo-update-che");  // the kernel keeps 15 bytes
  EXPECT_TRUE(pane->state().checking);
  EXPECT_TRUE(pane->needs_redraw());
  pass();
  EXPECT_TRUE(harness.status().is_running(key)) << "still running while the check waits";

  fake->open_gate();
  pass_while_running(key);
  EXPECT_EQ(harness.status(), succeeded(key, "update check finished"));
  EXPECT_FALSE(pane->state().checking);
  // The new last-checked value must reach both the pane's state and the saved file, which is read
  // back just below.
  EXPECT_EQ(pane->state().prefs.last_checked, "2026-12-10 14:05");
  const auto saved = nlohmann::json::parse(*harness.home().read("config/orvo/settings.json"));
  EXPECT_EQ(saved["updates"]["last_checked"], "2026-12-10 14:05");
  EXPECT_EQ(saved["input"]["tap_to_click"], false);
  EXPECT_EQ(saved["other"]["kept"], 1);
  // The update command ran exactly once for this single check.
  EXPECT_EQ(fake->count(FakeUpdateSystem::kUpdateLine), 1);

  // Nothing more is reported under that key.
  harness.mark_running(key);
  pass();
  pass();
  EXPECT_TRUE(harness.status().is_running(key));
}

TEST_F(UpdatesPaneTest, ASecondCheckWhileOneRunsIsRefusedAndStartsNoWorker) {
  open_pane();
  // Workers are counted from here, so the later check can tell whether the refused second check
  // started one of its own.
  const int workers_before = fake->workers_started;
  fake->close_gate();
  const std::string key = harness.hand_over(Op::Check{});
  pass();
  ASSERT_TRUE(fake->wait_for_check());
  // The caller gave up on the first; the check itself goes on.
  (void)harness.status_cell().publish(OperationStatus::Idle{});
  pass();
  harness.hand_over(Op::Check{});
  pass();
  EXPECT_EQ(harness.status(), failed(key, "an update check is already running"));
  // Exactly one worker was started, the first check's, and the held check keeps checking true.
  EXPECT_EQ(fake->workers_started, workers_before + 1);
  EXPECT_TRUE(pane->state().checking);
}

// Three ways a check ends without results: the worker cannot start, the worker stops without
// reporting, or the update command exits non-zero. Each must publish its own failure, clear
// checking, keep last_checked at "Never" and write no settings file.
TEST_F(UpdatesPaneTest, ACheckThatCannotRunEndsWithItsReason) {
  struct Case {
    const char* name;
    FakeUpdateSystem::Workers workers;
    Answer update;
    std::string status_message;
    std::string pane_message;
  };
  // In the last case the command's stderr "network unreachable\n" becomes "Updates could not be
  // checked: network unreachable". The trailing newline is dropped, and the status and the pane
  // share one sentence.
  const Case cases[] = {
      {"worker refused", FakeUpdateSystem::Workers::Refuse, {}, "update check worker could not start",
       "Updates could not be checked: worker could not start"},
      {"worker ends silently", FakeUpdateSystem::Workers::Swallow, {}, "update check worker stopped",
       "Updates could not be checked: worker stopped"},
      {"check failed", FakeUpdateSystem::Workers::Run, {1, "", "network unreachable\n"},
       "Updates could not be checked: network unreachable", "Updates could not be checked: network unreachable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no settings file and a fresh fake, so files and command counts from
    // one case cannot leak into the next. open_pane then rebuilds the pane over the new fake.
    std::filesystem::remove(harness.home().config() / "orvo/settings.json");
    fake = std::make_shared<FakeUpdateSystem>();
    fake->workers = c.workers;
    fake->answer(std::string(FakeUpdateSystem::kUpdateLine), c.update);
    open_pane();
    const std::string key = run(Op::Check{});
    EXPECT_EQ(harness.status(), failed(key, c.status_message));
    EXPECT_EQ(pane->state().message, c.pane_message);
    EXPECT_FALSE(pane->state().checking);
    EXPECT_EQ(pane->state().prefs.last_checked, "Never");
    EXPECT_FALSE(harness.home().read("config/orvo/settings.json")) << "nothing saved";
  }
}

// One case per outcome of the change handlers and of rollback. Each case answers chosen commands,
// runs any preparatory operations, runs one operation, then checks its status, the pane message
// and whether a given command ran.
TEST_F(UpdatesPaneTest, HandlerOutcomes) {
  const std::string kEnable = "systemctl enable --now bootc-fetch-apply-updates.timer";
  const std::string kDisable = "systemctl disable --now bootc-fetch-apply-updates.timer";
  const std::string kIsEnabled = "systemctl is-enabled bootc-fetch-apply-updates.timer";
  const std::string kRollback = "systemctl start --wait orvo-deployment-rollback.service";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Answer>> answers;
    std::vector<Op> before;  // operations carried out first
    Op operation;
    bool ok;
    std::string status_message;
    std::optional<std::string> pane_message;
    // The "!" prefix is stripped before counting, and the count must then be zero. Without "!" the
    // command must have run exactly once, and with no command nothing is counted.
    std::optional<std::string> command;  // a command that must (or, with "!", must not) have run
  };
  // Cases whose wanted state is already in place expect success, an "already selected" status, no
  // pane message and no command. An unsupported schedule name fails without a pane message. Both
  // rollback cases first open the review.
  const Case cases[] = {
      {"automatic accepted but still off",
       {{kIsEnabled, {0, "disabled\n", ""}}},
       {},
       Op::SetAutomatic{true},
       false, "the system did not accept the automatic-update timer change",
       "Automatic updates are still off. The system did not accept the change.",
       kEnable},
      {"automatic already so", {}, {}, Op::SetAutomatic{true},
       true, "automatic-update timer was already selected", std::nullopt, "!" + kEnable},
      {"automatic refused", {{kDisable, {1, "", "Failed to disable unit: Access denied\n"}}}, {}, Op::SetAutomatic{false},
       false, "Automatic updates could not be changed: Failed to disable unit: Access denied",
       "Automatic updates could not be changed: Failed to disable unit: Access denied", kDisable},
      {"automatic changed", {}, {}, Op::SetAutomatic{false},
       true, "automatic-update timer changed", std::nullopt, kDisable},
      {"schedule already so", {}, {}, Op::SetSchedule{"System schedule"},
       true, "update schedule was already selected", std::nullopt,
       "!systemctl start --wait orvo-update-policy@schedule-system.service"},
      {"schedule unsupported", {}, {}, Op::SetSchedule{"Monthly"},
       false, "unsupported update schedule", std::nullopt, std::nullopt},
      {"schedule changed", {}, {}, Op::SetSchedule{"Weekly"}, true, "update schedule changed",
       std::nullopt, "systemctl start --wait orvo-update-policy@schedule-weekly.service"},
      {"schedule refused",
       {{"systemctl start --wait orvo-update-policy@schedule-daily.service", {1, "", "unit failed\n"}}},
       {},
       Op::SetSchedule{"Daily"},
       false, "Download schedule could not be changed: unit failed",
       "Download schedule could not be changed: unit failed",
       std::nullopt},
      {"metered allowed", {}, {}, Op::SetMetered{true}, true, "metered-network policy changed",
       std::nullopt, "systemctl start --wait orvo-update-policy@metered-allow.service"},
      {"metered already avoided", {}, {}, Op::SetMetered{false},
       true, "metered-network policy was already selected", std::nullopt,
       "!systemctl start --wait orvo-update-policy@metered-avoid.service"},
      {"metered refused",
       {{"systemctl start --wait orvo-update-policy@metered-allow.service", {1, "", "denied\n"}}},
       {},
       Op::SetMetered{true},
       false, "Metered-network policy could not be changed: denied",
       "Metered-network policy could not be changed: denied",
       std::nullopt},
      {"rollback", {}, {Op::ReviewRollback{}}, Op::Rollback{},
       true, "previous system image selected for next boot",
       "Done. The previous image is what this machine will boot next. Restart when you are ready — nothing has been "
       "removed, so this is reversible.",
       kRollback},
      {"rollback failed", {{kRollback, {1, "", "no previous deployment\n"}}}, {Op::ReviewRollback{}}, Op::Rollback{},
       false, "Rolling back failed: no previous deployment",
       "Rolling back failed: no previous deployment", kRollback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(harness.home().config() / "orvo/settings.json");
    fake = std::make_shared<FakeUpdateSystem>();
    fake->answer("bootc status --format json", {0, std::string(kStatusWithRollback), ""});
    // Only the "accepted but still off" case has a fake whose timer ignores the enable command,
    // with is-enabled answering "disabled". The pane must read the timer back and report that the
    // change was not accepted, even though the enable command ran.
    fake->timer_obeys = std::string_view(c.name) != "automatic accepted but still off";
    for (const auto& [line, answer] : c.answers) fake->answer(line, answer);
    open_pane();
    pass();
    // Operations that must come first, such as ReviewRollback before Rollback, run to their end
    // before the operation under test is handed over.
    for (const auto& before : c.before) run(before);
    // This is taken before the operation so a refused change can be shown to leave the document's
    // switch where the system has it.
    const bool was_automatic = pane->state().prefs.automatic;
    const std::string key = run(c.operation);
    EXPECT_EQ(harness.status(), c.ok ? succeeded(key, c.status_message) : failed(key, c.status_message));
    EXPECT_EQ(pane->state().message, c.pane_message);
    // An optional holding "!" is a must-not-run check and any other optional is a must-run-once
    // check. The order of the two branches matters, because a "!" command would also satisfy the
    // second test.
    if (c.command && c.command->starts_with("!")) {
      EXPECT_EQ(fake->count(c.command->substr(1)), 0);
    } else if (c.command) {
      EXPECT_EQ(fake->count(*c.command), 1);
    }
    // After a refused disable the switch in the document stays at its earlier value and no
    // settings file is written.
    if (std::string_view(c.name) == "automatic refused") {
      EXPECT_EQ(document_bool(kAutoKey), was_automatic) << "the switch shows what the system has";
      EXPECT_FALSE(harness.home().read("config/orvo/settings.json")) << "nothing saved";
    }
    // The saved file records automatic updates as off, since the timer stayed off. A following
    // Check must not send the enable command again, so its count stays at 1.
    if (std::string_view(c.name) == "automatic accepted but still off") {
      const auto saved = nlohmann::json::parse(*harness.home().read("config/orvo/settings.json"));
      EXPECT_EQ(saved["updates"]["auto"], false);
      // The next operation does not ask for the refused change again.
      run(Op::Check{});
      EXPECT_EQ(fake->count(kEnable), 1);
    }
    // After a successful rollback the review is closed. It stays open only when the rollback
    // command failed, so the user can see the failure there.
    if (std::string_view(c.name).starts_with("rollback")) {
      EXPECT_EQ(pane->state().review_open, std::string_view(c.name) == "rollback failed");
    }
  }
}

// A review and a rollback handed over one after the other each get their own key and outcome, and
// the rollback closes the review.
TEST_F(UpdatesPaneTest, ReviewThenRollbackInOneStream) {
  fake->answer("bootc status --format json", {0, std::string(kStatusWithRollback), ""});
  open_pane();
  const std::string review = run(Op::ReviewRollback{});
  EXPECT_EQ(harness.status(), succeeded(review, "rollback details opened"));
  EXPECT_TRUE(pane->state().review_open);
  const std::string rollback = run(Op::Rollback{});
  EXPECT_EQ(harness.status(), succeeded(rollback, "previous system image selected for next boot"));
  EXPECT_FALSE(pane->state().review_open);
}

// Two restart requests in a row issue one reboot command, yet each request is answered. When
// refused, "Interactive authentication required.\n" becomes "...failed: Interactive authentication
// required", with both the newline and the final period dropped.
TEST_F(UpdatesPaneTest, RestartIsAskedForOnceAndEveryRequestIsAnswered) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "accepted");
    // A fresh fake per round keeps the reboot count per round, so the expected count is 1 in each
    // round.
    fake = std::make_shared<FakeUpdateSystem>();
    if (refused) fake->answer("systemctl reboot", {1, "", "Interactive authentication required.\n"});
    open_pane();
    const std::string expected_message =
        refused ? "Restarting into the staged update failed: Interactive authentication required"
                : "restart command accepted by the system";
    for (int i = 0; i < 2; ++i) {
      const std::string key = run(Op::Restart{});
      const OperationStatus expected =
          refused ? failed(key, expected_message) : succeeded(key, expected_message);
      EXPECT_EQ(harness.status(), expected) << "request " << i;
    }
    EXPECT_EQ(fake->count("systemctl reboot"), 1);
  }
}

// The installation is driven by events the test sends through fake->install_events. The pane must
// show progress, stay running until a finished event arrives, then publish its outcome and list
// the firmware again.
TEST_F(UpdatesPaneTest, FirmwareInstallationReportsProgressAndEndsWhenFinished) {
  fake->upgrades = std::vector<firmware::FirmwareUpgrade>{{"dev1", "Dock", "1.0", "1.1", std::nullopt, {}}};
  open_pane();
  // The listings count taken here lets the test prove that the finished event causes exactly one
  // more listing.
  const int listed = fake->listings;
  const std::string key = harness.hand_over(Op::InstallFirmware{});
  pass();
  EXPECT_EQ(fake->installs, 1);
  ASSERT_TRUE(std::holds_alternative<FirmwareInstalling>(pane->state().install));
  // Before any event arrives the installing state carries a preparing text.
  EXPECT_EQ(std::get<FirmwareInstalling>(pane->state().install).status, "Preparing firmware transaction…");
  EXPECT_TRUE(pane->needs_redraw());

  (void)fake->install_events->send(firmware::InstallProgress{"Installing Dock", 40});
  pass();
  (void)fake->install_events->send(firmware::InstallProgress{"Installing Dock", 25});
  pass();
  // Progress 40 followed by 25 leaves the percentage at 40, so a lower report never moves the
  // shown progress backwards.
  EXPECT_EQ(std::get<FirmwareInstalling>(pane->state().install).percent, 40);
  EXPECT_TRUE(harness.status().is_running(key));

  // The fake's list is emptied before the finished event, so the listing taken after it comes back
  // empty.
  fake->upgrades = std::vector<firmware::FirmwareUpgrade>{};
  (void)fake->install_events->send(firmware::InstallFinished{true});
  pass();
  EXPECT_EQ(harness.status(), succeeded(key, "firmware installation finished"));
  // The lists are read again on a worker.
  EXPECT_TRUE(PaneHarness::passes_until(*pane, [&] { return pane->state().upgrades->empty(); }));
  EXPECT_EQ(fake->listings, listed + 1) << "the lists are read again";
  EXPECT_TRUE(pane->state().upgrades->empty());
  EXPECT_EQ(pane->state().message, "Firmware installation finished. Restart to activate the update.");
  // Once the installation has ended and the list has been read again, the pane no longer asks to
  // be redrawn.
  EXPECT_FALSE(pane->needs_redraw());
}

TEST_F(UpdatesPaneTest, AFirmwareToolThatIsNotInstalledIsSaidOnceAndAnsweringBringsTheFirmwareBack) {
  // Both listing and refresh fail as not installed, so the firmware service is seen as missing as
  // soon as the pane loads.
  const Failure missing(FailureKind::NotInstalled, "program \"fwupdmgr\" was not found", "the program fwupdmgr");
  const std::string caption =
      "The firmware service is not installed, so device firmware cannot be checked or updated here.";
  fake->upgrades = std::unexpected(missing);
  fake->refreshed = std::unexpected(missing);
  open_pane();
  EXPECT_TRUE(pane->firmware_service().missing());
  std::string key = run(Op::RefreshFirmware{});
  // The status carries the full caption, while the pane message under Try again only says it is
  // still not installed.
  EXPECT_EQ(harness.status(), failed(key, caption));
  // The caption above says the rest; under Try again, that it tried.
  EXPECT_EQ(pane->state().message, "The firmware service is still not installed.");

  // A refresh that succeeds clears the missing state.
  fake->refreshed = FirmwareInventory{};
  key = run(Op::RefreshFirmware{});
  EXPECT_EQ(harness.status(), succeeded(key, "firmware metadata refreshed"));
  EXPECT_FALSE(pane->firmware_service().missing());
}

TEST_F(UpdatesPaneTest, FirmwareWorkIsRefusedWhileOtherFirmwareWorkRunsOrTheListingFailed) {
  // With the listing failed as not running, an install is refused before any installer starts, so
  // installs stays 0.
  fake->upgrades = std::unexpected(Failure(FailureKind::NotRunning, "fwupd is not running"));
  open_pane();
  const int workers_before = fake->workers_started;
  std::string key = run(Op::InstallFirmware{});
  EXPECT_EQ(harness.status(), failed(key, "Firmware upgrades could not be installed: the service is not running"));
  EXPECT_EQ(fake->installs, 0);

  // A refresh that lists one upgrade, then an installation left running.
  fake->refreshed = FirmwareInventory{{{"dev1", "Dock", "1.0", "1.1", std::nullopt, {}}}, {}};
  key = run(Op::RefreshFirmware{});
  EXPECT_EQ(harness.status(), succeeded(key, "firmware metadata refreshed"));
  key = harness.hand_over(Op::InstallFirmware{});
  pass();
  ASSERT_EQ(fake->installs, 1);
  (void)harness.status_cell().publish(OperationStatus::Idle{});  // the caller gave up
  pass();
  // A refresh and an install handed over while the installation runs are both refused. Neither
  // adds a worker or an installation, so the worker count stays one above its starting value.
  for (const Op& operation : {Op{Op::RefreshFirmware{}}, Op{Op::InstallFirmware{}}}) {
    key = run(operation);
    EXPECT_EQ(harness.status(), failed(key, "firmware work is already in progress"));
  }
  EXPECT_EQ(fake->installs, 1);
  EXPECT_EQ(fake->workers_started, workers_before + 1);

  // An installer that goes away without its last event ends the work.
  fake->install_events.reset();
  pass();
  EXPECT_EQ(pane->state().message, "Firmware installation failed: firmware installation stopped");
  EXPECT_FALSE(pane->needs_redraw());
}

// Every command here waits at the gate. Building the pane and passing it must still return, which
// is only possible if the first reading runs off the interface thread.
TEST_F(UpdatesPaneTest, NoCommandRunsOnTheInterfaceThreadAndOperationsWaitForTheFirstReading) {
  fake->answer("bootc status --format json", {0, std::string(kStatusWithRollback), ""});
  fake->gate_every_command();
  fake->close_gate();
  fake->watch_interface_thread();
  pane = make_pane();  // returns although every command waits at the gate
  pass();
  // An operation handed over before the first reading has arrived stays running and issues nothing
  // until the reading is in.
  const std::string key = harness.hand_over(Op::SetMetered{true});
  pass();
  pass();
  EXPECT_FALSE(pane->state().loaded);
  EXPECT_TRUE(harness.status().is_running(key)) << "the operation waits for the reading";
  EXPECT_EQ(fake->count("systemctl start --wait orvo-update-policy@metered-allow.service"), 0);

  // Once the gate opens, the reading finishes first (loaded, previous image known) and the waiting
  // metered change then runs once.
  fake->open_gate();
  pass_while_running(key);
  EXPECT_TRUE(pane->state().loaded);
  EXPECT_EQ(pane->state().previous_image, "quay.io/orvo/os:42");
  EXPECT_EQ(harness.status(), succeeded(key, "metered-network policy changed"));
  EXPECT_EQ(fake->count("systemctl start --wait orvo-update-policy@metered-allow.service"), 1);

  // Every kind of change and the restart run on their workers, never on this thread.
  for (const Op& operation : {Op{Op::SetAutomatic{false}}, Op{Op::SetSchedule{"Weekly"}}, Op{Op::ReviewRollback{}},
                              Op{Op::Rollback{}}, Op{Op::RefreshFirmware{}}, Op{Op::Restart{}}}) {
    run(operation);
  }
  EXPECT_EQ(fake->count("systemctl reboot"), 1);
  EXPECT_EQ(fake->count("systemctl start --wait orvo-deployment-rollback.service"), 1);
  EXPECT_EQ(fake->interface_commands(), 0);
}

TEST_F(UpdatesPaneTest, AChangeStaysPendingUntilItsWorkerReportsAndRefusesAnother) {
  // The metered change is set to fail, so its late outcome can be recognised by its pane message.
  fake->answer("systemctl start --wait orvo-update-policy@metered-allow.service", {1, "", "denied\n"});
  open_pane();
  fake->gate_every_command();
  fake->close_gate();
  const std::string key = harness.hand_over(Op::SetMetered{true});
  pass();
  pass();
  // Two passes are not enough for the held change to finish, so its key still reads as running.
  EXPECT_TRUE(harness.status().is_running(key)) << "settle sees the change pending";
  // The caller gave up on it; the change itself goes on, and a second one is refused.
  (void)harness.status_cell().publish(OperationStatus::Idle{});
  pass();
  const std::string second = harness.hand_over(Op::SetSchedule{"Daily"});
  pass();
  EXPECT_EQ(harness.status(), failed(second, "another update change is still in progress"));
  EXPECT_EQ(fake->count("systemctl start --wait orvo-update-policy@schedule-daily.service"), 0);

  fake->open_gate();
  const std::string refused = "Metered-network policy could not be changed: denied";
  // When the gate opens, the first change's failure reaches the pane message. The status cell
  // keeps the second request's refusal, because a late outcome does not overwrite a later
  // operation's status.
  EXPECT_TRUE(PaneHarness::passes_until(*pane, [&] { return pane->state().message == refused; }))
      << pane->state().message.value_or("(none)");
  EXPECT_EQ(harness.status(), failed(second, "another update change is still in progress"))
      << "nothing is written over the later operation's outcome";
}

TEST_F(UpdatesPaneTest, APaneDroppedDuringACheckEndsItOnceAsInterrupted) {
  open_pane();
  fake->close_gate();
  const std::string key = harness.hand_over(Op::Check{});
  pass();
  ASSERT_TRUE(fake->wait_for_check());
  // Dropping the pane publishes the interrupted failure right away, since the status is checked
  // with no further pass.
  pane.reset();
  const OperationStatus interrupted = failed(key, std::string(kInterruptedSentence));
  EXPECT_EQ(harness.status(), interrupted);
  fake->open_gate();
  // The held worker finishes after the pane is gone. The status stays the interrupted failure, so
  // no second outcome is published.
  ASSERT_TRUE(fake->wait_for_workers()) << "the worker finishes and sends to nobody";
  EXPECT_EQ(harness.status(), interrupted);
}

}  // namespace
}  // namespace settings::panes::updates
