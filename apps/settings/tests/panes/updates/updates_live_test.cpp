// The Updates page left open while the firmware tool is installed and its daemon starts and stops on
// a private bus: it follows with no input, each way, and shows no upgrade it can no longer know.

#include <gtest/gtest.h>

#include "fake_update_system.h"
#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "panes/service_presence.h"
#include "panes/updates/updates_pane.h"
#include "stub_fwupdmgr.h"

namespace settings::panes::updates {
namespace {

using os_actions_testing::StubFwupdmgr;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;

constexpr const char* kFwupd = "org.freedesktop.fwupd";
constexpr std::string_view kInstallId = "settings.updates.firmware.install";
constexpr std::string_view kOneUpgrade =
    R"({"Devices": [{"Name": "Dock", "DeviceId": "ab12", "Version": "1", "Releases": [{"Version": "2"}]}]})";

TEST(UpdatesPageFollowsFirmware, TheFirmwareServiceArrivingIsReadAndItsGoingBringsTheCaptionBack) {
  PaneHarness harness;
  ORVO_STAND_IN_BUS(bus);
  auto fake = std::make_shared<testing::FakeUpdateSystem>();
  StubFwupdmgr fwupdmgr;
  fwupdmgr.answer("get-updates", kOneUpgrade);
  fwupdmgr.answer("get-history", "", 2);
  fwupdmgr.remove();

  // The update service is the fake's; the firmware calls and the watch of fwupd's name are the
  // machine's.
  UpdatesServices services = fake->services();
  const UpdatesServices machine = UpdatesServices::system();
  services.refresh_firmware = machine.refresh_firmware;
  services.firmware_updates = machine.firmware_updates;
  services.firmware_history = machine.firmware_history;
  services.start_firmware_install = machine.start_firmware_install;
  services.watch_firmware_service = machine.watch_firmware_service;
  {
    UpdatesPane pane = UpdatesPane(std::move(services))
                           .with_pane_operation(harness.operation_cell())
                           .with_operation_status(harness.status_cell());
    PaneInALoop loop(pane, 1280, 800);
    ASSERT_TRUE(loop.frames_until([&] { return pane.state().loaded && pane.firmware_service().missing(); }))
        << "opens with the caption";
    EXPECT_EQ(pane.firmware_service().sentence(),
              "The firmware service is not installed, so device firmware cannot be checked or updated here.");
    EXPECT_EQ(find_widget(pane, kInstallId), nullptr);

    // The firmware tool is installed and its daemon starts.
    fwupdmgr.install();
    ORVO_STAND_IN_MOCK(bus, kFwupd, "-s", kFwupd, "/", kFwupd);
    EXPECT_TRUE(loop.frames_until([&] { return pane.state().upgrades && pane.state().upgrades->size() == 1; }))
        << "read once the service has started, with no input";
    loop.frame();
    EXPECT_FALSE(pane.firmware_service().missing());
    EXPECT_EQ(find_widget(pane, kServiceMissingId), nullptr);
    auto* install = find_widget(pane, kInstallId);
    ASSERT_NE(install, nullptr);
    EXPECT_TRUE(install->is_enabled()) << "the upgrade can be installed";

    bus.stop_mock(kFwupd);
    EXPECT_TRUE(loop.frames_until([&] { return pane.firmware_service().missing(); }))
        << "the caption is back once the service has stopped, with no input";
    loop.frame();
    EXPECT_EQ(pane.firmware_service().sentence(),
              "The firmware service is not running, so device firmware cannot be checked or updated here.");
    EXPECT_NE(find_widget(pane, kServiceMissingId), nullptr);
    EXPECT_FALSE(pane.state().upgrades.has_value()) << "no upgrade the page can no longer know";
    EXPECT_FALSE(pane.state().history.has_value());
    EXPECT_EQ(find_widget(pane, kInstallId), nullptr);
  }
  EXPECT_TRUE(fake->wait_for_workers()) << "a worker outlived the page";
}

}  // namespace
}  // namespace settings::panes::updates
