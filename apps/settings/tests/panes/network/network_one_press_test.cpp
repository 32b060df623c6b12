// A double-click or a key pressed twice acts once on the network page: a saved profile the person
// forgets keeps its row in its place, saying so, its controls rested and the focus on them, so the
// second click or key forgets no other profile; and the wired device the Wired card names keeps its
// place when it goes, its switch rested, so that a click meant for it switches no other device.
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "live_network.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/event.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/scrollable.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace one_press {

using panes::testing::answered_beside;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;

constexpr const char* kSettings = "/org/freedesktop/NetworkManager/Settings";
constexpr const char* kSettingsInterface = "org.freedesktop.NetworkManager.Settings";

orvo_ui::Widget* widget_of(NetworkPane& pane, std::string_view id) { return panes::testing::find_widget(pane, id); }

// Frames as the window draws them for `span`, as time passes between two presses.
void frames_for(PaneInALoop& loop, std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    loop.frame();
    std::this_thread::sleep_for(5ms);
  }
}

// The person's own Refresh (its button, wherever the view stands): the service's list and order.
void refresh(NetworkPane& pane, PaneInALoop& loop) {
  (void)pane.own_document()->put(orvo_doc::kRoot, kRefreshKey, orvo_doc::ScalarValue::boolean(true));
  ASSERT_TRUE(loop.frames_until(
      [&] { return shows_text(pane, "Network list refreshed.") && !pane.calls_in_flight(); }, 20s))
      << pane.status_message().value_or("");
}

std::string add_profile(orvo_dbus::Connection& client, const std::string& id, const std::string& uuid) {
  std::map<std::string, std::map<std::string, sdbus::Variant>> settings{
      {"connection",
       {{"id", sdbus::Variant(id)}, {"type", sdbus::Variant(std::string("802-11-wireless"))}, {"uuid", sdbus::Variant(uuid)}}}};
  auto added = client.call<sdbus::ObjectPath>({kNetworkManagerName, kSettings}, kSettingsInterface, "AddConnection", 2s,
                                               settings);
  EXPECT_TRUE(added.has_value()) << added.error().text();
  return added ? std::string(std::get<0>(*added)) : std::string();
}

// The profiles the service still keeps.
std::vector<std::string> kept_profiles(orvo_dbus::Connection& client) {
  auto listed = client.call<std::vector<sdbus::ObjectPath>>({kNetworkManagerName, kSettings}, kSettingsInterface,
                                                            "ListConnections", 2s);
  EXPECT_TRUE(listed.has_value()) << listed.error().text();
  std::vector<std::string> paths;
  if (listed) {
    for (const auto& path : std::get<0>(*listed)) paths.emplace_back(path);
  }
  return paths;
}

bool kept(const std::vector<std::string>& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

enum class Gesture { Clicks, Space, Enter };

// The page in its scroll view, as the window shows it.
struct PageInView {
  // Frames until the page lists the two networks.
  bool lists_the_networks() {
    return loop.frames_until([&] { return ssids_of(*pane) == std::vector<std::string>{"Home", "Cafe"}; }, 20s);
  }

  PaneHarness harness;
  NetworkPane* pane = nullptr;
  orvo_ui::Scrollable* view = nullptr;
  orvo_ui::Container root = build();
  PaneInALoop loop{root, 1280, 800};

 private:
  orvo_ui::Container build() {
    auto owned = std::make_unique<NetworkPane>(on_the_machine(harness));
    pane = owned.get();
    auto view_box = std::make_unique<orvo_ui::Scrollable>(std::move(owned));
    view = view_box.get();
    return orvo_ui::Container(std::move(view_box)).with_fill(true);
  }
};

TEST(NetworkOnePress, ForgetPressedTwiceForgetsItsOwnProfileOnceAndNoOther) {
  const struct {
    const char* name;
    Gesture gesture;
    std::chrono::milliseconds apart;
  } cases[] = {
      {"a double-click", Gesture::Clicks, 150ms},
      {"two clicks 300 ms apart", Gesture::Clicks, 300ms},
      {"Space twice", Gesture::Space, 150ms},
      {"Enter twice", Gesture::Enter, 150ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ORVO_STAND_IN_BUS(bus);
    ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", kLateNetwork);
    PageInView page;
    ASSERT_TRUE(page.lists_the_networks());
    NetworkPane& pane = *page.pane;
    orvo_ui::Scrollable* view = page.view;
    PaneInALoop& loop = page.loop;
    auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
    ASSERT_TRUE(client.has_value());
    const std::string cafe = add_profile(*client, "CafeFree", "cafefree-uuid");
    const std::string guest = add_profile(*client, "Büro-Gast", "buero-gast-uuid");
    const std::string library = add_profile(*client, "Library", "library-uuid");
    refresh(pane, loop);
    ASSERT_NE(widget_of(pane, forget_key("cafefree-uuid")), nullptr);

    if (c.gesture == Gesture::Clicks) {
      // The profiles in the middle of the view.
      view->scroll_to(view->offset() + widget_of(pane, forget_key("cafefree-uuid"))->get_rect().center().y -
                      view->get_rect().center().y);
      loop.frame();
    } else {
      for (int stops = 0; stops < 80 && !widget_of(pane, forget_key("cafefree-uuid"))->has_focus(); ++stops) {
        loop.press(orvo_ui::NamedKey::Tab);
      }
      ASSERT_TRUE(widget_of(pane, forget_key("cafefree-uuid"))->has_focus());
    }
    auto* forget = widget_of(pane, forget_key("cafefree-uuid"));
    const orvo_ui::Rect aimed = forget->get_rect();
    const orvo_ui::Rect next = widget_of(pane, forget_key("buero-gast-uuid"))->get_rect();
    if (c.gesture == Gesture::Clicks) {
      loop.click(*forget);
      frames_for(loop, c.apart);
      loop.click_at(aimed.center());
    } else {
      const auto key = c.gesture == Gesture::Space ? orvo_ui::NamedKey::Space : orvo_ui::NamedKey::Enter;
      loop.press(key);
      frames_for(loop, c.apart);
      loop.press(key);
    }
    ASSERT_TRUE(loop.frames_until([&] { return pane.profile_forgotten("cafefree-uuid") && !pane.calls_in_flight(); }, 20s))
        << pane.status_message().value_or("");
    frames_for(loop, 300ms);

    const auto paths = kept_profiles(*client);
    EXPECT_FALSE(kept(paths, cafe));
    EXPECT_TRUE(kept(paths, guest)) << "the next profile and its password stay";
    EXPECT_TRUE(kept(paths, library));
    EXPECT_EQ(pane.status_message(), "Forgot CafeFree.");
    EXPECT_FALSE(pane.profile_gone("buero-gast-uuid"));

    // The forgotten row stays where it was, says so, and rests; the focus stays on it.
    EXPECT_TRUE(shows_text(pane, "Forgot CafeFree."));
    auto* rested = widget_of(pane, forget_key("cafefree-uuid"));
    ASSERT_NE(rested, nullptr);
    EXPECT_EQ(rested->get_rect(), aimed);
    EXPECT_FALSE(rested->is_enabled());
    EXPECT_FALSE(widget_of(pane, autoconnect_key("cafefree-uuid"))->is_enabled());
    EXPECT_EQ(widget_of(pane, forget_key("buero-gast-uuid"))->get_rect(), next);
    EXPECT_TRUE(widget_of(pane, forget_key("buero-gast-uuid"))->is_enabled());
    if (c.gesture != Gesture::Clicks) {
      EXPECT_TRUE(rested->has_focus()) << "the focus rests on the forgotten row's Forget";
      EXPECT_FALSE(widget_of(pane, forget_key("buero-gast-uuid"))->has_focus());
    }

    // A Refresh takes the service's list: the forgotten row leaves.
    refresh(pane, loop);
    EXPECT_EQ(widget_of(pane, forget_key("cafefree-uuid")), nullptr);
    EXPECT_FALSE(shows_text(pane, "Forgot CafeFree."));
    EXPECT_NE(widget_of(pane, forget_key("buero-gast-uuid")), nullptr);
  }
}

// The Wired card names eth0, unplugged; eth1 is connected below it.
struct TwoWiredDevices {
  explicit TwoWiredDevices(NetworkPane& pane, PaneInALoop& loop) {
    client.emplace(std::move(*orvo_dbus::Connection::open(orvo_dbus::Bus::System)));
    eth0 = tell_stand_in_for_path(*client, "AddEthernetDevice", std::string("mock_eth0"), std::string("eth0"),
                                  std::int32_t{30});
    EXPECT_TRUE(loop.frames_until([&] { return pane.wired().interface == "eth0"; }, 20s));
    eth1 = tell_stand_in_for_path(*client, "AddEthernetDevice", std::string("mock_eth1"), std::string("eth1"),
                                  std::int32_t{100});
    tell_stand_in(*client, "SetDeviceActive", eth1, std::string("/org/freedesktop/NetworkManager/ActiveConnection/lan"));
    // eth1 disconnects as the service does when asked.
    const std::string disconnect = std::string("self.Set('") + kDevice + "', 'ActiveConnection', dbus.ObjectPath('/'))\n" +
                                   "self.Set('" + kDevice + "', 'State', dbus.UInt32(30))";
    auto added = client->call<>({kNetworkManagerName, eth1}, kMock, "AddMethod", 2s, std::string(kDevice),
                                std::string("Disconnect"), std::string(""), std::string(""), disconnect);
    EXPECT_TRUE(added.has_value()) << added.error().text();
    EXPECT_TRUE(loop.frames_until([&] { return widget_of(pane, wired_device_key("eth1")) != nullptr; }, 20s));
    EXPECT_TRUE(loop.frames_until([&] { return !pane.calls_in_flight(); }, 20s));
  }
  std::uint32_t state_of_eth1() {
    auto state = client->property({kNetworkManagerName, eth1}, kDevice, "State");
    return state ? state->get<std::uint32_t>() : 0;
  }

  std::optional<orvo_dbus::Connection> client;
  std::string eth0;
  std::string eth1;
};

TEST(NetworkOnePress, TheWiredCardsOwnDeviceThatGoesKeepsItsPlaceWithItsSwitchRestedAndSwitchesNoOther) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kNetworkManagerName, "--template", kLateNetwork);
  // The Wired card in the middle of the view.
  PageInView page;
  ASSERT_TRUE(page.lists_the_networks());
  NetworkPane& pane = *page.pane;
  orvo_ui::Scrollable* view = page.view;
  PaneInALoop& loop = page.loop;
  TwoWiredDevices devices(pane, loop);
  ASSERT_EQ(pane.wired().interface, "eth0");
  view->scroll_to(view->offset() + widget_of(pane, "network.wired")->get_rect().y0 - view->get_rect().y0 - 200);
  loop.frame();
  const double offset = view->offset();
  const orvo_ui::Rect own_switch = widget_of(pane, "network.wired")->get_rect();
  const orvo_ui::Rect eth1_switch = widget_of(pane, wired_device_key("eth1"))->get_rect();
  ASSERT_EQ(devices.state_of_eth1(), 100u);

  // The pointer rests on the card's switch; eth0 is unplugged.
  loop.point_at(own_switch.center());
  tell_stand_in(*devices.client, "RemoveDevice", sdbus::ObjectPath(devices.eth0));
  ASSERT_TRUE(loop.frames_until([&] { return pane.wired_gone() && !pane.calls_in_flight(); }, 20s));
  loop.frame();
  EXPECT_EQ(pane.wired().interface, "eth0") << "the card still names the device that went";
  EXPECT_TRUE(shows_text(pane, "eth0 is no longer available."));
  auto* rested = dynamic_cast<orvo_ui::Toggle*>(widget_of(pane, "network.wired"));
  ASSERT_NE(rested, nullptr);
  EXPECT_FALSE(rested->is_enabled());
  EXPECT_FALSE(rested->value());
  EXPECT_EQ(rested->get_rect(), own_switch);
  auto* eth1 = widget_of(pane, wired_device_key("eth1"));
  ASSERT_NE(eth1, nullptr) << "eth1 keeps its row";
  EXPECT_EQ(eth1->get_rect(), eth1_switch);
  EXPECT_TRUE(eth1->is_enabled());

  // Two clicks where the pointer rests switch nothing: the cable connection stays up.
  loop.click_at(own_switch.center());
  frames_for(loop, 150ms);
  loop.click_at(own_switch.center());
  frames_for(loop, 300ms);
  ASSERT_TRUE(loop.frames_until([&] { return !pane.calls_in_flight(); }, 20s));
  EXPECT_EQ(devices.state_of_eth1(), 100u);
  EXPECT_TRUE(dynamic_cast<orvo_ui::Toggle*>(widget_of(pane, wired_device_key("eth1")))->value());

  // eth1's own switch answers beside it, naming it.
  loop.click(*widget_of(pane, wired_device_key("eth1")));
  ASSERT_TRUE(loop.frames_until([&] { return pane.status_message() == "Wired networking disabled on eth1."; }, 20s))
      << pane.status_message().value_or("");
  loop.frame();
  EXPECT_EQ(devices.state_of_eth1(), 30u);
  EXPECT_TRUE(answered_beside(pane, wired_device_key("eth1"), "Wired networking disabled on eth1."));
  EXPECT_EQ(widget_of(pane, wired_device_key("eth1"))->get_rect(), eth1_switch) << "the switch pressed stays put";
  EXPECT_EQ(view->offset(), offset) << "the page did not scroll to an answer elsewhere";

  // A Refresh takes the service's choice: the card names eth1.
  refresh(pane, loop);
  EXPECT_FALSE(pane.wired_gone());
  EXPECT_EQ(pane.wired().interface, "eth1");
  EXPECT_EQ(widget_of(pane, wired_device_key("eth1")), nullptr);
}

}  // namespace one_press
}  // namespace settings::panes::network::testing
