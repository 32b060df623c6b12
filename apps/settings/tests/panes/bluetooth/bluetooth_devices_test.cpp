// The Bluetooth page left open against the Bluetooth service's stand-in on a private bus: a service
// that claims its name before it exports its adapter and devices is shown with them once they exist,
// with no input, each time it starts; devices that arrive or leave while the page is open are read;
// the service's going leaves the switch off and none of its sentences.
#include <algorithm>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/bluetooth/bluetooth_pane.h"
#include "panes/service_presence.h"

namespace settings::panes::bluetooth::testing {
namespace {

using namespace std::chrono_literals;
using panes::testing::find_widget;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;

const std::string kLateBluetooth =
    std::string(ORVO_SOURCE_DIR) + "/apps/settings/tests/panes/bluetooth/fixtures/late_bluetooth.py";
constexpr const char* kBluezMock = "org.bluez.Mock";

bool named(const BluetoothPane& pane, std::string_view name) {
  return std::any_of(pane.devices().begin(), pane.devices().end(), [&](const auto& d) { return d.name == name; });
}

// The power switch's value as drawn.
std::optional<bool> power_switch(BluetoothPane& pane) {
  auto* toggle = dynamic_cast<orvo_ui::Toggle*>(find_widget(pane, "bluetooth.toggle"));
  if (!toggle) return std::nullopt;
  return toggle->value();
}

TEST(BluetoothFollowsItsDevices, AServiceThatExportsItsDevicesLateIsShownWithThemEachTimeItStarts) {
  ORVO_STAND_IN_BUS(bus);
  BluetoothPane pane = BluetoothPane::create();
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return pane.presence().missing(); }, 10s)) << "opens with the caption";

  for (const char* round : {"started", "started again"}) {
    SCOPED_TRACE(round);
    // The stand-in claims its name, then exports its adapter and a connected headset half a second
    // later.
    ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", kLateBluetooth);
    ASSERT_TRUE(loop.frames_until([&] { return named(pane, "Headset") && shows_text(pane, "Headset"); }, 20s))
        << "shown with its devices, with no input";
    ASSERT_TRUE(loop.frames_until([&] { return power_switch(pane) == true; }, 10s));
    EXPECT_TRUE(pane.powered());
    EXPECT_TRUE(shows_text(pane, "Connected")) << "the headset's row";
    EXPECT_EQ(find_widget(pane, kServiceMissingId), nullptr);
    EXPECT_EQ(pane.notice(), std::nullopt) << "nothing said of a read made before the devices existed";

    // A device that arrives while the page is open is read, and one that leaves says so in its place
    // until Refresh.
    auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
    ASSERT_TRUE(client.has_value());
    auto speaker = client->call<std::string>({"org.bluez", "/"}, kBluezMock, "AddDevice", 2s, std::string("hci0"),
                                             std::string("AA:BB:CC:DD:EE:FF"), std::string("Speaker"));
    ASSERT_TRUE(speaker.has_value()) << speaker.error().text();
    EXPECT_TRUE(loop.frames_until([&] { return shows_text(pane, "Speaker"); }, 20s));
    ASSERT_TRUE(client->call<>({"org.bluez", "/org/bluez/hci0"}, "org.bluez.Adapter1", "RemoveDevice", 2s,
                               sdbus::ObjectPath(std::get<0>(*speaker))));
    EXPECT_TRUE(loop.frames_until(
        [&] { return pane.gone(std::get<0>(*speaker)) && shows_text(pane, "No longer available"); }, 20s));
    EXPECT_TRUE(named(pane, "Headset"));

    // Refresh's sentence, which the service's going takes with it.
    auto* refresh = find_widget(pane, "settings.bluetooth.refresh");
    ASSERT_NE(refresh, nullptr);
    loop.click(*refresh);
    ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Bluetooth devices refreshed."); }, 20s));
    EXPECT_FALSE(named(pane, "Speaker"));
    EXPECT_FALSE(shows_text(pane, "Speaker"));

    bus.stop_mock("org.bluez");
    ASSERT_TRUE(loop.frames_until([&] { return pane.presence().missing(); }, 20s));
    ASSERT_TRUE(loop.frames_until([&] { return find_widget(pane, kServiceMissingId) != nullptr; }, 10s));
    EXPECT_FALSE(shows_text(pane, "Headset"));
    EXPECT_FALSE(shows_text(pane, "Bluetooth devices refreshed.")) << "no sentence of the service that went";
    EXPECT_EQ(power_switch(pane), false) << "the switch rests off";
  }
}

}  // namespace
}  // namespace settings::panes::bluetooth::testing
