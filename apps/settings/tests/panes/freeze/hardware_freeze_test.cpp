// A hardware page while its service holds a call: the Bluetooth adapter takes its time to start
// discovery, and the window keeps drawing; the operation ends once the adapter answers.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "harness/freeze_watch.h"
#include "harness/pane_harness.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "panes/bluetooth/bluetooth_pane.h"

namespace settings::panes::testing {
namespace {

using namespace std::chrono_literals;
using bluetooth::BluetoothPane;
using panes::OperationStatus;

// Passes only if frames keep running while StartDiscovery is held and the operation ends once the
// hold is let go.
TEST(HardwareFreeze, TheBluetoothPageDrawsWhileTheAdapterHoldsDiscovery) {
  ORVO_STAND_IN_BUS(bus);
  // The bluez5 template starts with no adapter, so one is added through its Mock interface before
  // the pane reads it.
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", "bluez5");
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());
  // AddAdapter creates /org/bluez/hci0, the object whose StartDiscovery is replaced with the hold
  // below.
  ASSERT_TRUE(client->call<std::string>(orvo_dbus::Target{"org.bluez", "/"}, "org.bluez.Mock", "AddAdapter", 2s,
                                        std::string("hci0"), std::string("laptop"))
                  .has_value());
  HeldCall held;
  // Empty in and out signatures; once released, the body sets Discovering to true, so the adapter
  // reports that it is discovering.
  ASSERT_TRUE(client->call<>(orvo_dbus::Target{"org.bluez", "/org/bluez/hci0"}, "org.freedesktop.DBus.Mock",
                             "AddMethod", 2s, std::string("org.bluez.Adapter1"), std::string("StartDiscovery"),
                             std::string(""), std::string(""),
                             held.python_body("self.props['org.bluez.Adapter1']['Discovering'] = dbus.Boolean(True)\n"))
                  .has_value());

  PaneHarness harness;
  BluetoothPane pane =
      BluetoothPane::create().with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell());
  // The constructor draws a first frame that the watch does not time.
  PaneInALoop loop(pane);
  FrameWatch watch([&] { loop.frame(); });
  // Lets the pane's first read of the adapter finish, so the busy state that follows belongs to
  // the scan alone.
  ASSERT_TRUE(watch.run_until([&] { return !pane.busy(); })) << "the adapter was never read";

  // Publishes StartScan into the pane's operation cell and Running under its key, as the runner
  // does.
  const std::string key = harness.hand_over(actions::BluetoothOperation::StartScan{});
  ASSERT_TRUE(watch.run_until([&] { return held.entered(); })) << "discovery was never asked for";
  // A frame that waited on the call would block for as long as the hold, up to its minute, and
  // answered would then be set.
  watch.run(20);
  // Every one of those frames ran while the adapter held the call.
  EXPECT_FALSE(held.answered());
  EXPECT_TRUE(harness.status().is_running(key));

  held.release();
  ASSERT_TRUE(watch.run_until([&] { return !harness.status().is_running(key); }));
  // The whole status is compared, so the key and the success message must both match.
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Succeeded{key, "Bluetooth discovery started."}));
  EXPECT_LT(watch.longest(), kFreezeBound) << watch.longest().count() << " ms";
}

}  // namespace
}  // namespace settings::panes::testing
