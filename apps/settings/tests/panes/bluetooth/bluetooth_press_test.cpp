// The Bluetooth page against the service's stand-in while a device keeps coming and going below the
// rows: a click on a row's Pair held as people press (100 ms), across the page's rebuilds, pairs that
// device. The press comes through the offscreen script at the person's pace.
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "busy_stand_in.h"
#include "harness/pane_harness.h"
#include "harness/script_loop.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "panes/bluetooth/bluetooth_pane.h"

namespace settings::panes::bluetooth::press {
namespace {

using namespace std::chrono_literals;
using namespace busy_stand_in;
using panes::testing::find_widget;
using panes::testing::ScriptLoop;
using panes::testing::shows_text;

std::string add_device(orvo_dbus::Connection& client, const char* address, const char* name) {
  auto added = client.call<std::string>(kMockRoot, kMockInterface, "AddDevice", 2s, std::string("hci0"),
                                        std::string(address), std::string(name));
  return added ? std::get<0>(*added) : std::string();
}

bool paired(orvo_dbus::Connection& client, const char* path) {
  auto value = client.property(orvo_dbus::Target{"org.bluez", path}, "org.bluez.Device1", "Paired");
  return value && orvo_dbus::get<bool>(*value).value_or(false);
}

TEST(BluetoothPressWhileTheListChanges, APressHeldOnARowPairsItsDevice) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", "bluez5");
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());
  ASSERT_TRUE(client->call<std::string>(kMockRoot, kMockInterface, "AddAdapter", 2s, std::string("hci0"),
                                        std::string("laptop")));
  add_device(*client, "AA:AA:AA:AA:AA:AA", "Desk Keyboard");
  add_device(*client, "CC:CC:CC:CC:CC:CC", "Travel Mouse");

  BluetoothPane pane = BluetoothPane::create();
  ScriptLoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Travel Mouse"); }, 10s));
  const auto* pair = find_widget(pane, "settings.bluetooth.dev_CC_CC_CC_CC_CC_CC.pair");
  ASSERT_NE(pair, nullptr);
  const std::string at = loop.at(*pair);
  loop.run("move " + at + "\nsleep 100");

  {
    // A device found and lost again and again, after the rows shown.
    std::jthread churn([](std::stop_token stop) {
      auto other = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
      if (!other) return;
      while (!stop.stop_requested()) {
        const std::string path = add_device(*other, "DD:DD:DD:DD:DD:DD", "Churn Speaker");
        std::this_thread::sleep_for(20ms);
        (void)other->call<>({"org.bluez", "/org/bluez/hci0"}, "org.bluez.Adapter1", "RemoveDevice", 2s,
                            sdbus::ObjectPath(path));
        std::this_thread::sleep_for(20ms);
      }
    });
    ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Churn Speaker"); }, 10s));
    loop.run("press " + at + "\nsleep 100\nrelease " + at + "\nsleep 20");
  }

  ASSERT_TRUE(loop.frames_until([&] { return pane.notice() && !pane.pairing(); }, 20s)) << "the press did nothing";
  EXPECT_EQ(pane.notice(), "Travel Mouse is paired and connected.");
  EXPECT_TRUE(paired(*client, kTravelMouse));
}

}  // namespace
}  // namespace settings::panes::bluetooth::press
