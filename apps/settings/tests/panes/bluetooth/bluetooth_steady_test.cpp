// The Bluetooth page left open against the Bluetooth service's stand-in on a private bus while the
// service changes by itself: a device found above the row under a still pointer leaves that row in
// place, so the click acts on the device aimed at; an adapter that goes is said, with the switch
// and the adapter's controls rested, and one that comes back brings the page back; a read the page
// starts itself that times out says nothing and is made again until the service answers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "busy_stand_in.h"
#include "fake_bluetooth.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/widgets/toggle.h"
#include "os_actions/bluez.h"
#include "panes/bluetooth/bluetooth_keys.h"
#include "panes/bluetooth/bluetooth_pane.h"

namespace settings::panes::bluetooth::steady {
namespace {

using namespace std::chrono_literals;
using namespace busy_stand_in;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;


std::vector<std::string> names_in_order(const BluetoothPane& pane) {
  std::vector<std::string> names;
  for (const auto& device : pane.devices()) names.push_back(device.name);
  return names;
}

bool device_flag(orvo_dbus::Connection& client, const char* path, const char* name) {
  auto value = client.property(orvo_dbus::Target{"org.bluez", path}, "org.bluez.Device1", name);
  return value && orvo_dbus::get<bool>(*value).value_or(false);
}

bool enabled(BluetoothPane& pane, std::string_view id) {
  auto* widget = find_widget(pane, id);
  return widget && widget->is_enabled();
}

std::optional<bool> switch_value(BluetoothPane& pane) {
  auto* toggle = dynamic_cast<orvo_ui::Toggle*>(find_widget(pane, "bluetooth.toggle"));
  if (!toggle) return std::nullopt;
  return toggle->value();
}

// The Bluetooth service's stand-in on a private bus, with a client of its own.
struct Service {
  orvo_dbus::Connection client;

  template <typename... In>
  auto mock(const char* method, const In&... in) {
    return client.call<std::string>(kMockRoot, kMockInterface, method, 2s, in...);
  }
  std::string add_device(const char* address, const char* name) {
    auto added = mock("AddDevice", std::string("hci0"), std::string(address), std::string(name));
    EXPECT_TRUE(added.has_value()) << added.error().text();
    return added ? std::get<0>(*added) : std::string();
  }
};

std::optional<Service> connect_to_service() {
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!client) return std::nullopt;
  return Service{std::move(*client)};
}

TEST(BluetoothShownOrder, RowsShownKeepTheirPlacesAndNewcomersFollowInTheOrderRead) {
  const auto listed = [](std::initializer_list<const char*> paths) {
    std::vector<BluetoothDevice> devices;
    for (const char* path : paths) {
      BluetoothDevice device;
      device.path = device.name = path;
      devices.push_back(device);
    }
    return devices;
  };
  const auto paths = [](const std::vector<BluetoothDevice>& devices) {
    std::string joined;
    for (const auto& device : devices) joined += device.path;
    return joined;
  };
  const auto joined = [](const std::set<std::string, std::less<>>& paths) {
    std::string all;
    for (const auto& path : paths) all += path;
    return all;
  };
  struct Case {
    const char* name;
    std::vector<BluetoothDevice> shown, read;
    const char* placed;
    const char* gone;
  };
  const Case cases[] = {
      {"a newcomer above the rows shown", listed({"A", "C"}), listed({"A", "B", "C"}), "ACB", ""},
      {"newcomers in the order read", listed({"C"}), listed({"A", "B", "C", "D"}), "CABD", ""},
      {"a row that goes keeps its place", listed({"A", "B", "C"}), listed({"A", "C"}), "ABC", "B"},
      {"one goes, one comes", listed({"B", "D"}), listed({"A", "B", "C"}), "BDAC", "D"},
      {"one that went comes back to its place", listed({"A", "B", "C"}), listed({"C", "B", "A"}), "ABC", ""},
      {"nothing shown yet", {}, listed({"B", "A"}), "BA", ""},
      {"nothing read", listed({"A"}), {}, "A", "A"},
  };
  for (const auto& c : cases) {
    std::set<std::string, std::less<>> gone{"stale"};
    EXPECT_EQ(paths(in_shown_order(c.shown, c.read, gone)), c.placed) << c.name;
    EXPECT_EQ(joined(gone), c.gone) << c.name;
  }
  // What was read is what is shown, in its new place.
  auto read = listed({"A", "B"});
  read[1].name = "renamed";
  std::set<std::string, std::less<>> gone;
  EXPECT_EQ(in_shown_order(listed({"B", "A"}), read, gone).front().name, "renamed");
}

TEST(BluetoothRowsStayPut, ADeviceFoundAboveTheRowUnderAStillPointerLeavesItThereAndTheClickPairsIt) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", "bluez5");
  auto service = connect_to_service();
  ASSERT_TRUE(service);
  ASSERT_TRUE(service->mock("AddAdapter", std::string("hci0"), std::string("laptop")));
  service->add_device("AA:AA:AA:AA:AA:AA", "Desk Keyboard");
  service->add_device("CC:CC:CC:CC:CC:CC", "Travel Mouse");

  BluetoothPane pane = BluetoothPane::create();
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Travel Mouse"); }, 10s));
  auto* pair = find_widget(pane, "settings.bluetooth.dev_CC_CC_CC_CC_CC_CC.pair");
  ASSERT_NE(pair, nullptr);
  const orvo_ui::Point aimed = pair->get_rect().center();
  loop.point_at(aimed);

  // Found by the service while the person is about to click: in address order it comes between.
  const std::string intruder = service->add_device("BB:BB:BB:BB:BB:BB", "Intruder Headset");
  ASSERT_EQ(intruder, kIntruder);
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Intruder Headset"); }, 10s));
  EXPECT_EQ(names_in_order(pane), (std::vector<std::string>{"Desk Keyboard", "Travel Mouse", "Intruder Headset"}))
      << "the newcomer goes after the rows shown";
  pair = find_widget(pane, "settings.bluetooth.dev_CC_CC_CC_CC_CC_CC.pair");
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->get_rect().center(), aimed) << "Travel Mouse's Pair did not move";

  loop.click_at(aimed);
  ASSERT_TRUE(loop.frames_until([&] { return pane.notice() && !pane.pairing(); }, 20s));
  EXPECT_EQ(pane.notice(), "Travel Mouse is paired and connected.");
  EXPECT_TRUE(device_flag(service->client, kTravelMouse, "Paired"));
  EXPECT_FALSE(device_flag(service->client, kIntruder, "Paired")) << "the device not aimed at is left alone";

  // A device that goes leaves the rows above it where they are.
  // (The stand-in marks a device paired but keeps its connection to itself: its row offers Connect.)
  const char* kConnect = "settings.bluetooth.dev_CC_CC_CC_CC_CC_CC.connect";
  ASSERT_TRUE(loop.frames_until([&] { return find_widget(pane, kConnect) != nullptr; }, 10s)) << "read again";
  auto* connect = find_widget(pane, kConnect);
  const orvo_ui::Point shown = connect->get_rect().center();
  ASSERT_TRUE(service->client.call<>({"org.bluez", "/org/bluez/hci0"}, "org.bluez.Adapter1", "RemoveDevice", 2s,
                                     sdbus::ObjectPath(kIntruder)));
  ASSERT_TRUE(loop.frames_until([&] { return pane.gone(kIntruder); }, 10s));
  connect = find_widget(pane, kConnect);
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(connect->get_rect().center(), shown);

  // One that comes back takes its place again, live.
  service->add_device("BB:BB:BB:BB:BB:BB", "Intruder Headset");
  ASSERT_TRUE(loop.frames_until([&] { return !pane.gone(kIntruder); }, 10s));
  EXPECT_EQ(names_in_order(pane), (std::vector<std::string>{"Desk Keyboard", "Travel Mouse", "Intruder Headset"}));

  // The person's own Refresh settles the service's order.
  auto* refresh = find_widget(pane, "settings.bluetooth.refresh");
  ASSERT_NE(refresh, nullptr);
  loop.click(*refresh);
  ASSERT_TRUE(loop.frames_until([&] { return pane.notice() == "Bluetooth devices refreshed."; }, 10s));
  EXPECT_EQ(names_in_order(pane), (std::vector<std::string>{"Desk Keyboard", "Intruder Headset", "Travel Mouse"}));
}

TEST(BluetoothAdapterGone, ThePageSaysThereIsNoAdapterAndRestsItsControlsUntilOneComesBack) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", "bluez5");
  auto service = connect_to_service();
  ASSERT_TRUE(service);

  BluetoothPane pane = BluetoothPane::create();
  PaneInALoop loop(pane, 1280, 800);
  const auto shows_no_adapter = [&] {
    return find_widget(pane, kNoAdapterId) != nullptr && shows_text(pane, kNoAdapter) &&
           !shows_text(pane, "No devices found. Put a device in pairing mode, then start discovery.") &&
           switch_value(pane) == false && !enabled(pane, "bluetooth.toggle") &&
           !enabled(pane, "settings.bluetooth.scan") && enabled(pane, "settings.bluetooth.refresh");
  };
  const auto shows_adapter = [&] {
    return find_widget(pane, kNoAdapterId) == nullptr && shows_text(pane, "Headset") && switch_value(pane) == true &&
           enabled(pane, "bluetooth.toggle") && enabled(pane, "settings.bluetooth.scan");
  };
  EXPECT_TRUE(loop.frames_until(shows_no_adapter, 10s)) << "opened without an adapter";

  // First as a service that crashed may tell it (the adapter goes, its device is still listed),
  // then as one that removes the devices with their adapter.
  for (const char* removal : {"RemoveAdapter", "RemoveAdapterWithDevices"}) {
    SCOPED_TRACE(removal);
    ASSERT_TRUE(service->mock("AddAdapter", std::string("hci0"), std::string("laptop")));
    if (std::string_view(removal) == "RemoveAdapter") service->add_device("11:22:33:44:55:66", "Headset");
    ASSERT_TRUE(loop.frames_until(shows_adapter, 10s)) << "an adapter that comes brings the page back by itself";
    EXPECT_FALSE(pane.adapter_missing());
    auto* scan = find_widget(pane, "settings.bluetooth.scan");
    ASSERT_NE(scan, nullptr);
    loop.click(*scan);
    ASSERT_TRUE(loop.frames_until([&] { return pane.scanning(); }, 10s));

    ASSERT_TRUE(service->client.call<>(kMockRoot, kMockInterface, removal, 2s, std::string("hci0")));
    ASSERT_TRUE(loop.frames_until(shows_no_adapter, 10s)) << "the adapter removed while the page is open";
    EXPECT_FALSE(shows_text(pane, "Headset")) << "no row of a device without its adapter";
    EXPECT_FALSE(pane.powered());
    EXPECT_FALSE(pane.scanning());
    EXPECT_EQ(pane.notice(), std::nullopt) << "nothing said of the adapter that went";
  }
}

// The real reads, with a time limit short enough for a test; counts the reads that timed out.
class QuickReads final : public BluetoothBackend {
 public:
  std::expected<std::vector<BluetoothDevice>, Failure> devices() const override {
    auto listed = os_actions::bluez::devices(500ms);
    if (!listed && listed.error().kind == orvo_runtime::FailureKind::TimedOut) ++timed_out;
    return listed;
  }
  mutable std::atomic<int> timed_out{0};
};

TEST(BluetoothReadsByItself, AReadThatTimesOutSaysNothingAndIsMadeAgainUntilTheServiceAnswers) {
  panes::testing::PaneHome home;
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", kBusyBluetooth);
  auto service = connect_to_service();
  ASSERT_TRUE(service);
  ASSERT_TRUE(service->mock("AddAdapter", std::string("hci0"), std::string("laptop")));
  service->add_device("AA:AA:AA:AA:AA:AA", "Desk Keyboard");

  auto backend = std::make_shared<QuickReads>();
  BluetoothPane pane = BluetoothPane::create(backend);
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Desk Keyboard"); }, 10s));

  // The device arrives, and the service then answers nothing until the test lets it go: once the
  // page has made a read of its own that timed out.
  const std::string release = (home.root() / "release-service").string();
  auto arrival = std::async(std::launch::async, [release] {
    auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
    if (!client) return std::string("no bus");
    auto added = client->call<std::string>(kMockRoot, kMockInterface, "AddDeviceAndHold", 90s, std::string("hci0"),
                                           std::string("BB:BB:BB:BB:BB:BB"), std::string("Speaker"), release);
    return added ? std::string() : added.error().text();
  });
  std::vector<std::string> said;
  const auto note_said = [&] {
    if (pane.notice() && (said.empty() || said.back() != *pane.notice())) said.push_back(*pane.notice());
  };
  const bool timed_out = loop.frames_until(
      [&] {
        note_said();
        return backend->timed_out.load() >= 1;
      },
      60s);
  const bool shown_while_busy = shows_text(pane, "Speaker");
  home.write("release-service", "\n");
  EXPECT_TRUE(timed_out) << "no read was made while the service was busy";
  EXPECT_FALSE(shown_while_busy) << "the device was shown before the service answered a read";
  const bool found = loop.frames_until(
      [&] {
        note_said();
        return shows_text(pane, "Speaker");
      },
      30s);
  EXPECT_EQ(arrival.get(), "");
  EXPECT_TRUE(found) << "the device is read once the service answers";
  EXPECT_TRUE(said.empty()) << "nothing is said of a read nobody asked for: " << said.front();
  EXPECT_TRUE(shows_text(pane, "Desk Keyboard"));
}

TEST(BluetoothReadsByItself, AReadAfterAnActionThatFailsKeepsTheActionsSentenceAndIsMadeAgain) {
  constexpr const char* kMouse = "/org/bluez/hci0/dev_BB";
  auto fake = std::make_shared<bluetooth::testing::FakeBluetooth>();
  fake->list = {bluetooth::testing::device(kMouse, "Mouse", true, false)};
  fake->adapter_powered = true;
  PaneHarness harness;
  BluetoothPane pane =
      BluetoothPane::create(fake).with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell());
  ASSERT_TRUE(PaneHarness::passes_until(pane, [&] { return !pane.busy() && !pane.devices().empty(); }));

  fake->edit([](auto& f) { f.fail.devices = Failure(orvo_runtime::FailureKind::TimedOut, "the service did not answer in time"); });
  const int reads = fake->device_reads();
  (void)pane.own_document()->put(orvo_doc::kRoot, bluetooth_device_key(kMouse, "connect"),
                                 orvo_doc::ScalarValue::boolean(true));
  ASSERT_TRUE(PaneHarness::passes_until(pane, [&] { return fake->device_reads() > reads && !pane.busy(); }))
      << "the devices are read after the connection";
  EXPECT_EQ(pane.notice(), "Connected Mouse.") << "the answer to the person's click stays";

  // The service answers again, with the device renamed meanwhile: read again with no input.
  fake->edit([](auto& f) {
    f.fail.devices.reset();
    f.list.front().name = "Desk Mouse";
  });
  ASSERT_TRUE(PaneHarness::passes_until(pane, [&] { return pane.devices().front().name == "Desk Mouse"; }));
  EXPECT_EQ(pane.notice(), "Connected Mouse.");
}

}  // namespace
}  // namespace settings::panes::bluetooth::steady
