// A Refresh another program asks for while the person aims at the Wi-Fi list: a network that went
// out of range keeps its row, rested and saying so, so no row closes up under the resting pointer
// and the focus on the gone network's Connect passes to no other network; a click or a key a moment
// later acts on what the person aimed at, or on nothing.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "live_network.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/event.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace outside_refresh {

using panes::testing::PaneInALoop;
using panes::testing::shows_text;

constexpr std::uint32_t kTallPage = 2800;

orvo_ui::Widget* control_of(NetworkPane& pane, std::string_view id) { return panes::testing::find_widget(pane, id); }

TEST(NetworkOutsideRefresh, MovesNoRowUnderARestingPointerAndAKeyAfterItJoinsNoOtherNetwork) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", kLateNetwork);
  PaneHarness harness;
  NetworkPane pane = on_the_machine(harness);
  PaneInALoop loop(pane, 1280, kTallPage);
  ASSERT_TRUE(loop.frames_until([&] { return ssids_of(pane) == std::vector<std::string>{"Home", "Cafe"}; }, 20s));
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());
  const auto add = [&](const std::string& name, const std::string& ssid, const std::string& mac, std::uint8_t strength,
                       std::uint32_t security) {
    return tell_stand_in_for_path(*client, "AddAccessPoint", std::string(kWlan0), name, ssid, mac, std::uint32_t{2},
                                  std::uint32_t{2437}, std::uint32_t{54000}, strength, security);
  };
  const std::string cafe_free = add("ap_cafefree", "CafeFree", "00:11:22:33:44:01", 75, 0);
  (void)add("ap_neighbour", "Neighbour WPA", "00:11:22:33:44:02", 70, 0x100);
  (void)add("ap_zed", "Zed Open", "00:11:22:33:44:03", 65, 0);
  loop.click(*control_of(pane, kRefreshKey));
  ASSERT_TRUE(loop.frames_until([&] { return shows_text(pane, "Network list refreshed.") && !pane.calls_in_flight(); },
                                20s));
  const std::vector<std::string> shown{"Home", "CafeFree", "Neighbour WPA", "Zed Open", "Cafe"};
  ASSERT_EQ(ssids_of(pane), shown);

  // The keys are on CafeFree's Connect; the pointer rests on Neighbour WPA's, below it.
  for (int stops = 0; stops < 60 && !control_of(pane, connect_key("CafeFree"))->has_focus(); ++stops) {
    loop.press(orvo_ui::NamedKey::Tab);
  }
  ASSERT_TRUE(control_of(pane, connect_key("CafeFree"))->has_focus());
  const orvo_ui::Rect aimed = control_of(pane, connect_key("Neighbour WPA"))->get_rect();
  loop.point_at(aimed.center());

  // CafeFree goes out of range; the page has not read the machine since. Another program refreshes.
  tell_stand_in(*client, "RemoveAccessPoint", std::string(kWlan0), cafe_free);
  const std::string key = harness.hand_over(panes::PaneOperation(actions::NetworkOperation::Refresh{}));
  ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(key); }, 20s));
  EXPECT_EQ(harness.status(), panes::OperationStatus(panes::OperationStatus::Succeeded{key, "Network list refreshed."}));
  loop.frame();
  ASSERT_TRUE(pane.network_gone("CafeFree"));
  EXPECT_EQ(ssids_of(pane), shown) << "every row stays where it was";
  EXPECT_TRUE(shows_text(pane, "CafeFree is no longer available."));
  EXPECT_EQ(control_of(pane, connect_key("Neighbour WPA"))->get_rect(), aimed);
  auto* rested = control_of(pane, connect_key("CafeFree"));
  ASSERT_NE(rested, nullptr);
  EXPECT_FALSE(rested->is_enabled());
  EXPECT_TRUE(rested->has_focus()) << "the focus stays on the gone network's Connect, rested";

  // A Space 1.5 s later, where the focus is, joins nothing and asks for no password.
  loop.pass(1500ms);
  loop.press_at_once(orvo_ui::NamedKey::Space);
  loop.frame();
  EXPECT_TRUE(pane.joins_in_flight().empty());
  EXPECT_EQ(pane.expanded_network(), std::nullopt);

  // A click 0.7 s later where the pointer rests reaches Neighbour WPA: it asks for its password.
  loop.pass(700ms);
  loop.click_at(aimed.center());
  ASSERT_TRUE(loop.frames_until([&] { return pane.expanded_network() == "Neighbour WPA"; }, 20s))
      << pane.status_message().value_or("");
  EXPECT_FALSE(joining(pane, "Zed Open"));
  EXPECT_TRUE(shows_text(pane, "Connected to Home")) << "the machine stays on its network";
}

}  // namespace outside_refresh
}  // namespace settings::panes::network::testing
