/*
 * Checks the firmware actions against a stub fwupdmgr that logs each command line and replies with
 * set output, exit status and error text per subcommand. Listing and history parse fwupdmgr's
 * JSON. Installation returns a receiver of events: a start with the device count, then one
 * progress event per device. It ends with either a failure at the first device that fails, or a
 * finish whose restart flag comes from a get-devices listing taken after all the updates.
 */
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "os_actions/firmware.h"
#include "os_fixtures.h"
#include "stub_fwupdmgr.h"

namespace {

using namespace std::chrono_literals;
namespace firmware = os_actions::firmware;
using os_actions_testing::StubFwupdmgr;

using os_actions_testing::fixture;

const std::string kFirmwareId = "a45df35ac0e948ee180fe216a5f703f32dda163f";
const std::string kDockId = "0b6b19df2bb1a3cbcbb3e7df8e1d0b8bd0c3f8e1";
// Every update command carries these flags in exactly this order, as the log comparison below
// requires.
const std::string kUnattended =
    "--assume-yes --no-reboot-check --no-unreported-check --no-metadata-check --no-remote-check --no-device-prompt "
    "--no-security-fix";

// Blocks on recv until it yields nothing, so it returns only after the event stream has closed.
std::vector<firmware::InstallEvent> drain(orvo_runtime::Receiver<firmware::InstallEvent>& events) {
  std::vector<firmware::InstallEvent> seen;
  while (auto event = events.recv()) seen.push_back(std::move(*event));
  return seen;
}

TEST(Firmware, ReadsTheUpgradeListFromFwupdmgr) {
  StubFwupdmgr stub;
  stub.answer("get-updates", fixture("fwupd-get-updates.json"));
  auto upgrades = firmware::get_firmware_updates();
  ASSERT_TRUE(upgrades.has_value()) << upgrades.error();
  // Each listing runs get-updates with --json and nothing else.
  EXPECT_EQ(stub.log(), std::vector<std::string>{"fwupdmgr get-updates --json"});
  ASSERT_EQ(upgrades->size(), 3u);  // the device without an id cannot be installed and is left out
  EXPECT_EQ((*upgrades)[0], (firmware::FirmwareUpgrade{kFirmwareId, "System Firmware", "2.90", "2.91",
                                                        "Firmware for the Example Laptop",
                                                        {"requires AC power", "requires the lid to be open"}}));
  EXPECT_EQ((*upgrades)[1].new_version, "1.0.7");
  EXPECT_EQ((*upgrades)[1].note, std::nullopt);
  EXPECT_EQ((*upgrades)[1].conditions, std::vector<std::string>{"battery on the moon"});  // unknown: readable id
  // A device with no versions, note or conditions is still listed, with those fields empty.
  EXPECT_EQ((*upgrades)[2], (firmware::FirmwareUpgrade{"5d6a0f3e9d1c", "Unknown device", std::nullopt,
                                                        std::nullopt, std::nullopt, {}}));
}

TEST(Firmware, ReadsTheHistory) {
  StubFwupdmgr stub;
  stub.answer("get-history", fixture("fwupd-get-history.json"));
  auto history = firmware::get_firmware_history();
  ASSERT_TRUE(history.has_value()) << history.error();
  EXPECT_EQ(stub.log(), std::vector<std::string>{"fwupdmgr get-history --json"});
  ASSERT_EQ(history->size(), 3u);
  EXPECT_EQ((*history)[0], (firmware::FirmwareHistoryEntry{"System Firmware", "Succeeded", "2.89", "2.90", {}}));
  EXPECT_EQ((*history)[1], (firmware::FirmwareHistoryEntry{"USB Dock", "Failed", "1.0.3", "1.0.4",
                                                            "device was unplugged during the update"}));
  EXPECT_EQ((*history)[2], (firmware::FirmwareHistoryEntry{"Touchpad", "Needs restart", {}, {}, {}}));
}

TEST(Firmware, NothingToDoIsSuccessAndOtherFailuresAreTheirOwnWords) {
  StubFwupdmgr stub;
  // Exit status 2 means nothing to do. Refresh succeeds and both listings come back empty,
  // whatever the output or error text says.
  stub.answer("refresh", "Metadata is up to date\n", 2);
  stub.answer("get-updates", "", 2, "No updatable devices\n");
  stub.answer("get-history", "", 2);
  EXPECT_TRUE(firmware::refresh_firmware_metadata().has_value());
  EXPECT_EQ(firmware::get_firmware_updates(), std::vector<firmware::FirmwareUpgrade>{});
  EXPECT_EQ(firmware::get_firmware_history(), std::vector<firmware::FirmwareHistoryEntry>{});

  stub.answer("refresh", "", 1, "\x1b[31mFailed to download: \xFF network unreachable\n");
  // Control bytes are stripped, so the escape byte goes but the text after it stays. The invalid
  // byte becomes the Unicode replacement character, and the trailing newline is trimmed.
  EXPECT_EQ(firmware::refresh_firmware_metadata().error().text,
            "[31mFailed to download: \xEF\xBF\xBD network unreachable");
  // Exit status 0 with truncated JSON is a parse error, not an empty history.
  stub.answer("get-history", "{\"Devices\": [", 0);
  EXPECT_EQ(firmware::get_firmware_history().error().text, "fwupdmgr gave a device listing that is not JSON");
}

TEST(FirmwareInstall, InstallsEachDeviceAndReportsTheRestart) {
  StubFwupdmgr stub;
  stub.answer("get-devices", fixture("fwupd-get-devices.json"));
  // The list is parsed straight from the fixture, and only its first two entries, the system
  // firmware and the dock, are installed.
  auto list = firmware::parse_firmware_updates(fixture("fwupd-get-updates.json"));
  ASSERT_TRUE(list.has_value());
  list->resize(2);
  auto events = firmware::start_firmware_install(*list);
  ASSERT_TRUE(events.has_value()) << events.error().text;
  const auto seen = drain(*events);
  ASSERT_EQ(seen.size(), 4u);
  // Progress percent is the device's index times 100 divided by the count, taken before that
  // device runs: 0 and 50 for two devices.
  EXPECT_EQ(std::get<firmware::InstallStarted>(seen[0]).count, 2u);
  EXPECT_EQ(std::get<firmware::InstallProgress>(seen[1]).text, "Installing System Firmware…");
  EXPECT_EQ(std::get<firmware::InstallProgress>(seen[1]).percent, 0);
  EXPECT_EQ(std::get<firmware::InstallProgress>(seen[2]).text, "Installing USB Dock…");
  EXPECT_EQ(std::get<firmware::InstallProgress>(seen[2]).percent, 50);
  EXPECT_TRUE(std::get<firmware::InstallFinished>(seen[3]).restart_required);
  // The restart check runs only after every update has succeeded, as the last command.
  EXPECT_EQ(stub.log(), (std::vector<std::string>{"fwupdmgr update " + kUnattended + " " + kFirmwareId,
                                                  "fwupdmgr update " + kUnattended + " " + kDockId,
                                                  "fwupdmgr get-devices --json"}));

  // The dock listed with only the updatable flag shows no pending restart, so the finish carries
  // false.
  stub.answer("get-devices", R"({"Devices": [{"Name": "USB Dock", "Flags": ["updatable"]}]})");
  events = firmware::start_firmware_install({(*list)[1]});
  ASSERT_TRUE(events.has_value());
  const auto again = drain(*events);
  // One device gives three events: start, progress and finish.
  ASSERT_EQ(again.size(), 3u);
  EXPECT_FALSE(std::get<firmware::InstallFinished>(again[2]).restart_required);
}

TEST(FirmwareInstall, StopsAtTheFirstFailedDevice) {
  StubFwupdmgr stub;
  const std::vector<firmware::FirmwareUpgrade> list = {
      {"aaaa1111", "Keyboard", "1", "2", {}, {}},
      {"bbbb2222", "Mouse", "1", "2", {}, {}},
      {"cccc3333", "Webcam", "1", "2", {}, {}},
  };
  // The second device fails, and its text is trimmed of the leading newline and the trailing bell
  // byte.
  stub.answer("update-bbbb2222", "", 1, "\nDevice is busy\x07\n");
  auto events = firmware::start_firmware_install(list);
  ASSERT_TRUE(events.has_value());
  const auto seen = drain(*events);
  ASSERT_EQ(seen.size(), 4u);
  // With three devices the second starts at 1 × 100 / 3, which truncates to 33.
  EXPECT_EQ(std::get<firmware::InstallProgress>(seen[2]).percent, 33);
  EXPECT_EQ(std::get<firmware::InstallFailed>(seen[3]).error.text, "Device is busy");
  const auto log = stub.log();
  ASSERT_EQ(log.size(), 2u);  // the webcam was never touched, and no listing followed
  EXPECT_TRUE(log[1].ends_with("bbbb2222"));

  // An empty list is refused at the start, with no receiver and no events.
  auto empty = firmware::start_firmware_install({});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().text, "there are no firmware upgrades to install");

  // A device id that could read as an option is refused before anything runs.
  events = firmware::start_firmware_install({{"--force", "Odd", {}, {}, {}, {}}});
  // The refusal arrives as a failure event after start and progress, not as an error from start,
  // and the log gains no command.
  ASSERT_TRUE(events.has_value());
  const auto refused = drain(*events);
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(std::get<firmware::InstallFailed>(refused[2]).error.text, "\"--force\" is not a firmware device id");
  EXPECT_EQ(stub.log().size(), 2u);
}

TEST(FirmwareInstall, AnUnanswerableRestartQuestionAsksForARestart) {
  StubFwupdmgr stub;
  // When get-devices fails, the finish still arrives and reports that a restart is required.
  stub.answer("get-devices", "", 1, "daemon not running");
  auto events = firmware::start_firmware_install({{"aaaa1111", "Keyboard", "1", "2", {}, {}}});
  ASSERT_TRUE(events.has_value());
  const auto seen = drain(*events);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(std::get<firmware::InstallFinished>(seen[2]).restart_required);
}

TEST(FirmwareJson, OddListingsAreErrorsOrEmptyNeverCrashes) {
  // An empty object or an empty array reads as no upgrades, while a non-list Devices field or
  // top-level text is an error.
  EXPECT_EQ(firmware::parse_firmware_updates("{}"), std::vector<firmware::FirmwareUpgrade>{});
  EXPECT_EQ(firmware::parse_firmware_updates("[]"), std::vector<firmware::FirmwareUpgrade>{});
  EXPECT_FALSE(firmware::parse_firmware_updates(R"({"Devices": 5})").has_value());
  EXPECT_FALSE(firmware::parse_firmware_history("\"text\"").has_value());
  EXPECT_FALSE(firmware::devices_need_restart("").has_value());
  // Restart detection reads UpdateState, and a numeric UpdateState also answers true here. A Flags
  // field holding a string does not count, and a bare number in the list is skipped without an
  // error.
  EXPECT_EQ(firmware::devices_need_restart(R"([{"UpdateState": "needs-reboot"}])"), true);
  EXPECT_EQ(firmware::devices_need_restart(R"([{"UpdateState": 4}, 7])"), true);
  EXPECT_EQ(firmware::devices_need_restart(R"([{"Flags": "needs-reboot"}])"), false);
}

}  // namespace
