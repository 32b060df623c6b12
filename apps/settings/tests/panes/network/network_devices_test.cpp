// The network page against the network service's stand-in on a private bus: a service that claims
// its name before it exports its devices is shown with them once they exist, with no input; a device
// added while the page is open appears; the service's going leaves no switch on and none of its
// sentences.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "lib/settings_document.h"
#include "live_network.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace {

constexpr std::string_view kMissing =
    "The network service is not running, so Wi-Fi and wired connections cannot be changed here.";

NetworkPane mounted(PaneHarness& harness) {
  return NetworkPane(real_network_services())
      .with_pane_operation(harness.operation_cell())
      .with_operation_status(harness.status_cell());
}

std::optional<bool> flag(NetworkPane& pane, std::string_view key) {
  return lib::read_bool(*pane.own_document(), orvo_doc::kRoot, key);
}

TEST(NetworkFollowsItsDevices, AServiceThatExportsItsDevicesLateIsShownWithThemEachTimeItStarts) {
  ORVO_STAND_IN_BUS(bus);
  PaneHarness harness;
  NetworkPane pane = mounted(harness);
  pass_within(pane, [&] { return pane.loaded() && !pane.calls_in_flight(); }, 10s);
  ASSERT_TRUE(pane.presence().missing());

  for (const char* round : {"started", "started again"}) {
    SCOPED_TRACE(round);
    // The stand-in claims its name, then exports its Wi-Fi device half a second later.
    ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", kLateNetwork);
    pass_within(pane, [&] { return Shown(pane).has("Connected to Home"); }, 20s);
    {
      const Shown page(pane);
      ASSERT_TRUE(page.has("Connected to Home")) << "shown with its devices, with no input";
      EXPECT_FALSE(page.has(kMissing));
      EXPECT_EQ(page.button(connect_key("Home")), "Connected");
      EXPECT_EQ(page.button(connect_key("Cafe")), "Connect");
      EXPECT_EQ(flag(pane, kWifiEnabledKey), true);
    }

    // A device that arrives while the page is open is read.
    auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
    ASSERT_TRUE(client.has_value());
    ASSERT_TRUE(client->call<std::string>({kNetworkManagerName, "/org/freedesktop"}, kMock, "AddEthernetDevice", 2s,
                                          std::string("mock_eth0"), std::string("eth0"), std::int32_t{100}));
    pass_within(pane, [&] { return pane.wired().interface == "eth0"; }, 20s);
    EXPECT_EQ(pane.wired().interface, "eth0");
    EXPECT_TRUE(Shown(pane).has("eth0"));

    // A refresh's sentence, which the service's going takes with it.
    (void)pane.own_document()->put(orvo_doc::kRoot, kRefreshKey, orvo_doc::ScalarValue::boolean(true));
    pass_within(pane, [&] { return Shown(pane).has("Network list refreshed."); }, 20s);
    ASSERT_TRUE(Shown(pane).has("Network list refreshed."));

    bus.stop_mock(kNetworkManagerName);
    pass_within(pane, [&] { return pane.presence().missing(); }, 20s);
    const Shown page(pane);
    EXPECT_TRUE(page.has(kMissing));
    EXPECT_FALSE(page.has("Network list refreshed.")) << "no sentence of the service that went";
    EXPECT_FALSE(page.mentions("Home"));
    EXPECT_EQ(flag(pane, kWifiEnabledKey), false) << "the Wi-Fi switch rests off";
    auto* wifi = dynamic_cast<orvo_ui::Toggle*>(find_widget(*page.root, "network.wifi"));
    ASSERT_NE(wifi, nullptr);
    EXPECT_FALSE(wifi->is_enabled());
  }
}

}  // namespace
}  // namespace settings::panes::network::testing
