// A join that the network service keeps activating past the page's time limit, against the
// service's stand-in on a private bus: it is called off and the page says so in one place; when the
// service refuses to call it off, the page shows the connection as the service still has it.
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "live_network.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "os_actions/dispatcher.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace {

TEST(NetworkJoinPastItsBound, IsCalledOffAndShownNotConnectedOrAsTheServiceStillHasIt) {
  struct Case {
    const char* name;
    // Python run by the stand-in's DeactivateConnection; empty: the service's own.
    std::string deactivation;
    const char* status;
    const char* button;
    const char* sentence;
  };
  const Case cases[] = {
      {"called off", "", "Not connected", "Connect", "Could not configure Cafe: the connection did not come up in time"},
      {"the service refuses to call it off",
       "raise dbus.exceptions.DBusException('busy', name='org.freedesktop.NetworkManager.Failed')", "Connecting to Cafe…",
       "Connecting…",
       "Could not configure Cafe: the connection is still coming up after its time limit and could not be cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ORVO_STAND_IN_BUS(bus);
    ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", "networkmanager");
    HeldJoins service;
    if (!c.deactivation.empty()) {
      auto replaced = service.client->call<>({kNetworkManagerName, "/org/freedesktop/NetworkManager"}, kMock,
                                             "AddMethod", 2s, std::string(kNetworkManagerName),
                                             std::string("DeactivateConnection"), std::string("o"), std::string(""),
                                             c.deactivation);
      ASSERT_TRUE(replaced.has_value()) << replaced.error().text();
    }
    PaneHarness harness;
    NetworkServices services = real_network_services();
    // The join's bound, shortened so that the test does not wait the real one out.
    services.dispatcher = std::make_shared<os_actions::RealDispatcher>(std::chrono::milliseconds(600));
    NetworkPane pane = NetworkPane(std::move(services))
                           .with_pane_operation(harness.operation_cell())
                           .with_operation_status(harness.status_cell());
    pass_within(pane, [&] { return pane.loaded() && !pane.calls_in_flight(); }, 10s);

    (void)pane.own_document()->put(orvo_doc::kRoot, connect_key("Cafe"), orvo_doc::ScalarValue::boolean(true));
    pass_within(pane, [&] { return !pane.joins_in_flight().empty(); }, 10s);
    ASSERT_FALSE(pane.joins_in_flight().empty());
    pass_within(pane, [&] { return pane.joins_in_flight().empty() && !pane.calls_in_flight(); }, 20s);
    ASSERT_TRUE(pane.joins_in_flight().empty());

    auto calls = service.client->call<std::vector<sdbus::Struct<std::uint64_t, std::vector<sdbus::Variant>>>>(
        {kNetworkManagerName, "/org/freedesktop/NetworkManager"}, kMock, "GetMethodCalls", 2s,
        std::string("DeactivateConnection"));
    ASSERT_TRUE(calls.has_value());
    EXPECT_EQ(std::get<0>(*calls).size(), 1u) << "the join is called off at its bound";

    const Shown page(pane);
    EXPECT_TRUE(page.has(c.status));
    EXPECT_EQ(page.button(connect_key("Cafe")), c.button);
    EXPECT_TRUE(page.has(c.sentence)) << ::testing::PrintToString(page.texts);
    if (std::string_view(c.status) == "Not connected") {
      EXPECT_FALSE(page.mentions("Connecting"));
    }
  }
}

}  // namespace
}  // namespace settings::panes::network::testing
