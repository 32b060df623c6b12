// The Bluetooth page left open while its service starts and stops on a private bus: it follows
// with no input, within two seconds each way.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/bluetooth/bluetooth_pane.h"
#include "panes/service_presence.h"

namespace settings::panes::bluetooth {
namespace {

using namespace std::chrono_literals;
using panes::testing::find_widget;
using panes::testing::PaneInALoop;
using panes::testing::texts_of;


// Looks through every text the pane's widgets carry for `needle` anywhere inside it, so a row
// whose text holds more than the device's name still matches.
bool shows(orvo_ui::Widget& pane, std::string_view needle) {
  const auto texts = texts_of(pane);
  return std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.find(needle) != std::string::npos; });
}

// The page is opened before any org.bluez service exists on the private bus. It must then notice
// the service arriving and later leaving on its own, with only frames running and no key or click.
TEST(BluetoothPageFollowsItsService, AServiceThatStartsIsReadAndOneThatStopsBringsTheCaptionBack) {
  ORVO_STAND_IN_BUS(bus);
  BluetoothPane pane = BluetoothPane::create();
  PaneInALoop loop(pane, 1280, 800);
  // With nothing on the bus yet, the first state the page may settle in is the missing-service
  // caption; this wait is allowed 5 s, while each later change is allowed only 2 s.
  ASSERT_TRUE(loop.frames_until([&] { return pane.presence().missing(); }, 5s)) << "opens with the caption";
  ASSERT_NE(find_widget(pane, kServiceMissingId), nullptr);

  // The mock starts only after the page is already showing the caption, so this is the service
  // appearing under an open page rather than being there at opening.
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", "bluez5");
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client);
  const orvo_dbus::Target mock{"org.bluez", "/"};
  ASSERT_TRUE(client->call<std::string>(mock, "org.bluez.Mock", "AddAdapter", 2s, std::string("hci0"),
                                        std::string("laptop")));
  ASSERT_TRUE(client->call<std::string>(mock, "org.bluez.Mock", "AddDevice", 2s, std::string("hci0"),
                                        std::string("11:22:33:44:55:66"), std::string("Headset")));
  // The adapter starts switched on, as the person left it.
  ASSERT_TRUE(client->set_property({"org.bluez", "/org/bluez/hci0"}, "org.bluez.Adapter1", "Powered",
                                   sdbus::Variant(true)));

  // Both conditions are waited for: seeing the service is not enough, because the device list also
  // has to have been read.
  EXPECT_TRUE(loop.frames_until([&] { return !pane.presence().missing() && !pane.devices().empty(); }, 2s))
      << "read within two seconds of the service starting, with no input";
  EXPECT_EQ(find_widget(pane, kServiceMissingId), nullptr);
  auto* power = find_widget(pane, "bluetooth.toggle");
  ASSERT_NE(power, nullptr);
  EXPECT_TRUE(power->is_enabled()) << "the controls are live";
  EXPECT_TRUE(pane.powered());
  EXPECT_TRUE(shows(pane, "Headset"));

  // Stopping the mock takes org.bluez off the bus with no call to the page.
  bus.stop_mock("org.bluez");
  EXPECT_TRUE(loop.frames_until([&] { return pane.presence().missing(); }, 2s))
      << "the caption is back within two seconds of the service stopping";
  // One more frame after the wait so the widget checks below run against a frame drawn from the
  // state the wait saw.
  loop.frame();
  EXPECT_NE(find_widget(pane, kServiceMissingId), nullptr);
  // Once the service has gone, the list is emptied and power reads as off, even though the mock's
  // adapter had been switched on.
  EXPECT_TRUE(pane.devices().empty());
  EXPECT_FALSE(pane.powered());
  EXPECT_FALSE(shows(pane, "Headset")) << "no device the page can no longer know";
  power = find_widget(pane, "bluetooth.toggle");
  ASSERT_NE(power, nullptr);
  EXPECT_FALSE(power->is_enabled()) << "the controls rest";
}

}  // namespace
}  // namespace settings::panes::bluetooth
