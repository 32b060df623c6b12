// A pairing the Bluetooth page has taken goes on when its caller stops waiting: the caller hears that
// it may still be applied, never that it was cancelled, and the device then pairs (the application
// offscreen against the Bluetooth service's stand-in on a private bus, which keeps the pairing open
// for longer than the command-line tool waits); meanwhile the page takes the next operation, which
// ends with its own outcome.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "busy_stand_in.h"
#include "fake_bluetooth.h"
#include "harness/pane_harness.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_testing/wait.h"
#include "panes/bluetooth/bluetooth_pane.h"

namespace settings::panes::bluetooth::given_up {
namespace {

using namespace std::chrono_literals;
using namespace busy_stand_in;
using door_tests::ToolRun;

constexpr const char* kHeadset = "/org/bluez/hci0/dev_11_22_33_44_55_66";

std::string within(int seconds) { return " within " + std::to_string(seconds * 1000) + " ms"; }

// What the tool says of a request that ended with nothing done: not yet taken by its page when its
// caller gave up.
bool nothing_done(const ToolRun& run, int seconds) {
  return run.err == "the operation did not finish" + within(seconds) + " and was cancelled\n" ||
         run.err == "the operation did not start" + within(seconds) + " and was withdrawn; nothing changed\n";
}

// A directory of its own for the stand-in's marks, removed at the end.
struct MarkDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("bt-given-up-" + std::to_string(::getpid()));
  MarkDir() { std::filesystem::create_directories(path); }
  ~MarkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

TEST(BluetoothPairingGivenUp, TheCallerHearsItMayStillBeAppliedAndTheDevicePairs) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", kBusyBluetooth);
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());
  ASSERT_TRUE(client->call<std::string>(kMockRoot, kMockInterface, "AddAdapter", 2s, std::string("hci0"),
                                        std::string("laptop")).has_value());
  ASSERT_TRUE(client->call<std::string>(kMockRoot, kMockInterface, "AddDevice", 2s, std::string("hci0"),
                                        std::string("11:22:33:44:55:66"), std::string("Headset")).has_value());
  const MarkDir marks;
  const auto held = marks.path / "pairing-held";
  const auto release = marks.path / "pairing-released";
  ASSERT_TRUE(client->call<>(kMockRoot, kMockInterface, "HoldPairing", 2s, std::string(kHeadset), held.string(),
                             release.string()).has_value());
  const auto paired = [&] {
    auto value = client->property(orvo_dbus::Target{"org.bluez", kHeadset}, "org.bluez.Device1", "Paired");
    return value && orvo_dbus::get<bool>(*value).value_or(false);
  };

  door_tests::OffscreenApp app;
  ASSERT_TRUE(app.start()) << app.process().err();
  const ToolRun opened = app.tool({"--timeout", "20", "invoke", "settings.section:bluetooth", "refresh"});
  ASSERT_EQ(opened.status, 0) << opened.err;

  // The tool gives up long before the pairing ends. A machine too busy for the page to take the
  // request within the tool's time ends it with nothing done, which is said so; it is asked again
  // with more time until the page has taken it.
  ToolRun given_up;
  int limit = 1;
  for (; limit <= 16; limit *= 2) {
    given_up = app.tool({"--timeout", std::to_string(limit), "invoke",
                         std::string("settings.bluetooth-device:") + kHeadset, "pair"});
    if (!nothing_done(given_up, limit)) break;
    EXPECT_FALSE(std::filesystem::exists(held)) << "told it was cancelled, yet the pairing was sent";
  }
  EXPECT_EQ(given_up.status, 1) << given_up.out;
  EXPECT_EQ(given_up.err,
            "the operation did not finish" + within(limit) + "; it goes on without waiting and may still be applied\n");

  ASSERT_TRUE(orvo_testing::wait_until([&] { return std::filesystem::exists(held); }))
      << "the pairing never reached the service";
  std::ofstream(release).put('\n');
  EXPECT_TRUE(orvo_testing::wait_until(paired)) << "the pairing said to go on did not";

  app.process().signal(SIGTERM);
  EXPECT_EQ(app.process().wait(), 0) << app.process().err();
}

// The runner gives up on the pairing as it does for a caller that stopped waiting (Idle, and the next
// operation handed over): the page takes that one at once and it ends with its own sentence, not with
// "This page cannot carry out this operation."; the pairing's later end is said on the page and
// lands on no other operation's status.
TEST(BluetoothPairingGivenUp, ThePageTakesTheNextOperationWhileThePairingGoesOn) {
  using Op = actions::BluetoothOperation;
  constexpr const char* kPath = "/org/bluez/hci0/dev_AA";
  panes::testing::PaneHarness harness;
  auto fake = std::make_shared<testing::FakeBluetooth>();
  fake->list = {testing::device(kPath, "Headset")};
  fake->adapter_powered = true;
  fake->hold_pairing();
  BluetoothPane pane = BluetoothPane::create(fake)
                           .with_pane_operation(harness.operation_cell())
                           .with_operation_status(harness.status_cell());
  const auto passes_until = [&](const std::function<bool()>& done) {
    return panes::testing::PaneHarness::passes_until(pane, done);
  };
  ASSERT_TRUE(passes_until([&] { return !pane.busy() && !pane.devices().empty(); }));

  (void)harness.hand_over(Op::Pair{kPath});
  ASSERT_TRUE(passes_until([&] { return pane.pairing().has_value() && !fake->calls().empty(); }));
  (void)harness.status_cell().publish(OperationStatus::Idle{});
  const std::string refresh = harness.hand_over(Op::Refresh{});
  ASSERT_TRUE(passes_until([&] { return !harness.status().is_running(refresh); }));
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Succeeded{refresh, "Bluetooth devices refreshed."}));
  EXPECT_EQ(harness.operation_cell().snapshot(), std::nullopt);
  EXPECT_TRUE(pane.pairing().has_value()) << "the pairing was stopped";

  fake->release_pairing();
  ASSERT_TRUE(passes_until([&] { return !pane.pairing(); }));
  EXPECT_EQ(pane.notice(), "Headset is paired and connected.");
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Succeeded{refresh, "Bluetooth devices refreshed."}));
}

}  // namespace
}  // namespace settings::panes::bluetooth::given_up
