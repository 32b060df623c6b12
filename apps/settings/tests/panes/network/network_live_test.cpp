// The network page follows the service while it stays open: link states as the service reports
// them, a join held by the service, and the service coming and going.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "mounted_pane.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/wake.h"
#include "orvo_ui/widgets/button.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace {

using namespace std::chrono_literals;
using panes::testing::find_widget;
using panes::testing::texts_of;

constexpr const char* kNetworkManagerName = "org.freedesktop.NetworkManager";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";
constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";
constexpr const char* kActive = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* kHeld = "/org/freedesktop/NetworkManager/ActiveConnection/held";
constexpr std::string_view kCaption =
    "The network service is not running, so Wi-Fi and wired connections cannot be changed here.";

struct Shown {
  explicit Shown(NetworkPane& pane) : root(pane.content()), texts(texts_of(*root)) {}
  bool has(std::string_view text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
  bool mentions(std::string_view part) const {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != t.npos; });
  }
  std::string button(std::string_view id) const {
    auto* found = dynamic_cast<orvo_ui::Button*>(find_widget(*root, id));
    return found ? found->label() : "";
  }
  std::unique_ptr<orvo_ui::Widget> root;
  std::vector<std::string> texts;
};

TEST(NetworkLinkStates, StatusAndButtonsSayWhatTheServiceReports) {
  struct Case {
    const char* name;
    net::WifiNetwork home;
    net::WiredState wired;
    const char* status;
    const char* button;
    const char* ethernet;
  };
  const Case cases[] = {
      {"joining", {"Home", true, 0, 3, 1, true}, {"eth0", "Office", {}, true, true}, "Connecting to Home…", "Connecting…",
       "Connecting to Office…"},
      {"up", {"Home", true, 1, 3, 1, false}, {"eth0", "Office", {}, true, false}, "Connected to Home", "Connected",
       "Connected · Office"},
      {"down", {"Home", true, 0, 3, 1, false}, {"eth0", {}, {}, false, false}, "Not connected", "Connect",
       "Not connected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mounted mounted([&](FakeMachine& m) {
      m.networks = {c.home, {"Cafe", false, 0, 2, 0}};
      m.wired = c.wired;
    });
    const Shown page(*mounted.pane);
    EXPECT_TRUE(page.has(c.status));
    EXPECT_EQ(page.button(connect_key("Home")), c.button);
    EXPECT_EQ(page.button(connect_key("Cafe")), "Connect");
    EXPECT_TRUE(page.has(c.ethernet));
  }
}

// The network service's stand-in with one Wi-Fi device and an open network, whose joins stay
// "activating" (the device configuring) until the test ends them.
struct HeldJoins {
  HeldJoins() {
    client.emplace(std::move(*orvo_dbus::Connection::open(orvo_dbus::Bus::System)));
    device = call("AddWiFiDevice", std::string("mock_wlan0"), std::string("wlan0"), std::int32_t{30});
    call("AddAccessPoint", device, std::string("ap_cafe"), std::string("Cafe"), std::string("00:11:22:33:44:55"),
         std::uint32_t{2}, std::uint32_t{2437}, std::uint32_t{54000}, std::uint8_t{70}, std::uint32_t{0});
    const std::string code =
        std::string("self.AddObject('") + kHeld + "', '" + kActive +
        "', {'State': dbus.UInt32(1), 'Id': 'Cafe', 'SpecificObject': args[2], "
        "'Devices': dbus.Array([args[1]], signature='o')}, [])\n"
        "d = get_object(args[1])\n"
        "d.Set('" + kDevice + "', 'State', dbus.UInt32(50))\n"
        "d.Set('" + kDevice + "', 'ActiveConnection', dbus.ObjectPath('" + kHeld + "'))\n"
        "ret = (dbus.ObjectPath('/'), dbus.ObjectPath('" + kHeld + "'))";
    auto added = client->call<>({kNetworkManagerName, "/org/freedesktop/NetworkManager"}, kMock, "AddMethod", 2s, std::string(kNetworkManagerName),
                                std::string("AddAndActivateConnection"), std::string("a{sa{sv}}oo"), std::string("oo"), code);
    EXPECT_TRUE(added.has_value()) << added.error().text();
  }
  // Whether the service holds a join now.
  bool holding() {
    auto state = client->property({kNetworkManagerName, device}, kDevice, "State");
    return state && state->get<std::uint32_t>() == 50;
  }
  // The held join goes down: the connection deactivated, the device failed.
  void fail() {
    EXPECT_TRUE(client->set_property({kNetworkManagerName, kHeld}, kActive, "State", sdbus::Variant(std::uint32_t{4})).has_value());
    EXPECT_TRUE(client->set_property({kNetworkManagerName, device}, kDevice, "StateReason",
                                     sdbus::Variant(sdbus::Struct<std::uint32_t, std::uint32_t>(120u, 53u)))
                    .has_value());
    EXPECT_TRUE(client->set_property({kNetworkManagerName, device}, kDevice, "State", sdbus::Variant(std::uint32_t{120})).has_value());
  }
  template <typename... In>
  std::string call(const std::string& method, const In&... in) {
    auto reply = client->call<std::string>({kNetworkManagerName, "/org/freedesktop"}, kMock, method, 2s, in...);
    EXPECT_TRUE(reply.has_value()) << method << ": " << reply.error().text();
    return reply ? std::get<0>(*reply) : std::string();
  }

  std::optional<orvo_dbus::Connection> client;
  std::string device;
};

// Passes until `done` holds, for at most `limit`.
void pass_within(NetworkPane& pane, const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  PaneHarness::pass(pane);
  while (!done() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(2ms);
    PaneHarness::pass(pane);
  }
}

TEST(NetworkLinkStates, AHeldJoinIsConnectingAndNotConnectedOnceItFails) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", "networkmanager");
  HeldJoins service;
  PaneHarness harness;
  NetworkPane pane =
      NetworkPane(real_network_services()).with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell());
  pass_within(pane, [&] { return pane.loaded() && !pane.calls_in_flight(); }, 10s);
  EXPECT_EQ(Shown(pane).button(connect_key("Cafe")), "Connect");

  (void)pane.own_document()->put(orvo_doc::kRoot, connect_key("Cafe"), orvo_doc::ScalarValue::boolean(true));
  pass_within(pane, [&] { return !pane.joins_in_flight().empty() && service.holding(); }, 10s);
  ASSERT_TRUE(service.holding());
  // The service holds the join: the row says so, and a fresh look reads the device as joining.
  (void)pane.own_document()->put(orvo_doc::kRoot, kRefreshKey, orvo_doc::ScalarValue::boolean(true));
  pass_within(pane, [&] { return !pane.calls_in_flight() || pane.joins_in_flight().empty(); }, 10s);
  {
    const Shown page(pane);
    EXPECT_EQ(page.button(connect_key("Cafe")), "Connecting…");
    EXPECT_TRUE(page.has("Connecting to Cafe…"));
    EXPECT_FALSE(page.mentions("Connected to Cafe"));
    ASSERT_FALSE(pane.wifi_networks().empty());
    EXPECT_TRUE(pane.wifi_networks().front().connecting);
  }

  service.fail();
  pass_within(pane, [&] { return pane.joins_in_flight().empty() && !pane.calls_in_flight(); }, 10s);
  ASSERT_TRUE(pane.joins_in_flight().empty());
  const Shown page(pane);
  EXPECT_TRUE(page.has("Not connected"));
  EXPECT_EQ(page.button(connect_key("Cafe")), "Connect");
  EXPECT_FALSE(page.mentions("Connected to Cafe"));
  EXPECT_FALSE(page.mentions("Connecting"));
  EXPECT_TRUE(page.mentions("Could not configure Cafe")) << "the join's own outcome beside it";
}

TEST(NetworkWithoutService, SwitchesAskedFromOutsideFailWithTheCaptionWhateverTheDocumentHolds) {
  const std::string caption = "The network service is not running, so Wi-Fi and wired connections cannot be changed here.";
  using Op = actions::NetworkOperation;
  for (const Op& operation : {Op(Op::SetWifiEnabled{false}), Op(Op::SetWifiEnabled{true}), Op(Op::SetWiredEnabled{false}),
                              Op(Op::SetAirplaneMode{true}), Op(Op::SetHotspot{false}), Op(Op::SetMobileBroadband{true})}) {
    Mounted mounted(without_network_service);
    ASSERT_TRUE(mounted.pane->presence().missing());
    const std::string key = mounted.harness.hand_over(panes::PaneOperation(operation));
    SCOPED_TRACE(key);
    mounted.pass();
    EXPECT_EQ(mounted.harness.status(), panes::OperationStatus(panes::OperationStatus::Failed{key, caption}));
  }
}

// Counts the window's wakes, as the frame loop would be woken.
class NetworkWakes final : public orvo_ui::LoopSignal {
 public:
  NetworkWakes() { orvo_ui::wake::install(this); }
  ~NetworkWakes() override { orvo_ui::wake::install(nullptr); }
  void signal() override {
    ++count;
    orvo_ui::wake::clear_pending();
  }
  // Waits, with no pass of the page, until the window is woken; at most two seconds.
  bool woken() {
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (count == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    return count.exchange(0) > 0;
  }
  std::atomic<int> count{0};
};

TEST(NetworkFollowsTheService, AServiceThatStartsIsReadAndOneThatStopsBringsTheCaptionBack) {
  ORVO_STAND_IN_BUS(bus);
  PaneHarness harness;
  NetworkPane pane =
      NetworkPane(real_network_services()).with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell());
  pass_within(pane, [&] { return pane.loaded() && !pane.calls_in_flight(); }, 10s);
  ASSERT_TRUE(pane.presence().missing());
  ASSERT_TRUE(Shown(pane).has(kCaption));
  NetworkWakes wakes;

  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", "networkmanager");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(wakes.woken()) << "the service's start wakes the window";
  pass_within(pane, [&] { return !pane.presence().missing() && !pane.calls_in_flight(); }, 2s);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  {
    const Shown page(pane);
    EXPECT_FALSE(page.has(kCaption));
    EXPECT_TRUE(page.has("Not connected")) << "the Status row, read from the service";
    EXPECT_TRUE(pane.controls().live());
  }

  bus.stop_mock(kNetworkManagerName);
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_TRUE(wakes.woken()) << "the service's end wakes the window";
  pass_within(pane, [&] { return pane.presence().missing(); }, 2s);
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s);
  const Shown page(pane);
  EXPECT_TRUE(page.has(kCaption));
  EXPECT_FALSE(page.has("Not connected")) << "no state the page can no longer know";
  EXPECT_FALSE(pane.controls().live());
  EXPECT_TRUE(pane.wifi_networks().empty());
}

}  // namespace
}  // namespace settings::panes::network::testing
