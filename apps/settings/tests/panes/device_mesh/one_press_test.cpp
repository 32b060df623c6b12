// One intent acts once on the Devices & Sync page: a double-click or a key pressed twice on the
// button that asks a question never confirms it, and a Cancel pressed twice never opens another
// device's question. The second press lands on this device's own safe controls at most.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "device_mesh/peers_fixture.h"
#include "harness/pane_harness.h"
#include "orvo_ui/widgets/button.h"
#include "panes/device_mesh/device_mesh_pane.h"
#include "panes/device_mesh/revocation.h"

namespace settings::panes::device_mesh::one_press_tests {
namespace {

using namespace std::chrono_literals;
using panes::testing::find_widget;
using panes::testing::PaneInALoop;
using testing::PeersFixture;
using testing::public_key_of;

// Tall enough that the whole page is in view: nothing here depends on scrolling.
constexpr std::uint32_t kWholePage = 3600;

enum class Twice { Click, Space, Enter };
enum class Asker { Decommission, RemoveServer, CancelRevocation, CancelRemoval };

struct Case {
  const char* name;
  Asker asker;
  Twice twice;
};

// The Old phone among four other devices (the next ones would slide under a pointer left on its
// question), and two home servers.
class OnePress : public ::testing::Test {
 protected:
  void SetUp() override {
    fleet = fixture.write_identity_and_fleet({"Old phone", "Tablet", "Desk", "Watch"});
    fixture.write_home_peers({{"n1", "svc-1", "Basement"}, {"n2", "svc-2", "Office"}});
    // Every health check and removal is recorded; none answers, so nothing leaves the list.
    fixture.program("/usr/bin/orvo-relay-admin", "exit 1\n");
  }

  static std::string revoke(const PublicKey& key) { return personal_device_key("revoke", key); }
  static std::string cancel(const PublicKey& key) { return personal_device_key("cancel", key); }

  void frames(PaneInALoop& loop, int n = 3) {
    for (int i = 0; i < n; ++i) loop.frame();
  }

  // Tab until the control `id` has the focus.
  static bool focus(PaneInALoop& loop, std::string_view id) {
    for (int i = 0; i < 200; ++i) {
      if (loop.focused() && loop.focused()->widget_id() == id) return true;
      loop.press(orvo_ui::NamedKey::Tab);
    }
    return false;
  }

  // The control's centre, where a person's pointer would rest on it.
  static orvo_ui::Point centre_of(DeviceMeshPane& pane, std::string_view id) {
    orvo_ui::Widget* widget = find_widget(pane, id);
    EXPECT_NE(widget, nullptr) << id;
    return widget ? widget->get_rect().center() : orvo_ui::Point{};
  }

  // Presses `id` twice as a person does by habit: two clicks 150 ms apart, or a key twice.
  void press_twice(PaneInALoop& loop, DeviceMeshPane& pane, std::string_view id, Twice twice) {
    if (twice == Twice::Click) {
      const orvo_ui::Point at = centre_of(pane, id);
      loop.click_at(at);
      frames(loop);
      std::this_thread::sleep_for(150ms);
      loop.click_at(at);
    } else {
      ASSERT_TRUE(focus(loop, id)) << id;
      const auto key = twice == Twice::Space ? orvo_ui::NamedKey::Space : orvo_ui::NamedKey::Enter;
      loop.press(key);
      frames(loop);
      loop.press(key);
    }
    frames(loop);
    // The frames have taken the second press. A removal it confirmed now runs in the one slot for
    // the server's commands or waits for a health check there to end: once the slot is free, any
    // such removal has been asked of the server.
    ASSERT_TRUE(loop.frames_until([&] { return !pane.admin_running(); })) << "the server's commands never ended";
  }

  PeersFixture fixture;
  StoredFleet fleet;
  const PublicKey old_phone = public_key_of(10);
};

TEST_F(OnePress, ASecondPressOfTheSameIntentConfirmsNothingAndTouchesNoOtherDevice) {
  const Case cases[] = {
      {"Decommission, double-click", Asker::Decommission, Twice::Click},
      {"Decommission, Space twice", Asker::Decommission, Twice::Space},
      {"Decommission, Enter twice", Asker::Decommission, Twice::Enter},
      {"Remove server, double-click", Asker::RemoveServer, Twice::Click},
      {"Remove server, Space twice", Asker::RemoveServer, Twice::Space},
      {"Remove server, Enter twice", Asker::RemoveServer, Twice::Enter},
      {"Cancel beside Revoke access, double-click", Asker::CancelRevocation, Twice::Click},
      {"Cancel beside Revoke access, Space twice", Asker::CancelRevocation, Twice::Space},
      {"Cancel beside Revoke access, Enter twice", Asker::CancelRevocation, Twice::Enter},
      {"Cancel beside Revoke & remove, double-click", Asker::CancelRemoval, Twice::Click},
      {"Cancel beside Revoke & remove, Enter twice", Asker::CancelRemoval, Twice::Enter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture.write_fleet(fleet);
    const std::string before = fixture.fleet_text();
    std::filesystem::remove(fixture.stubs().dir() / "orvo-relay-admin.calls");
    DeviceMeshPane pane = fixture.attached_pane();
    PaneInALoop loop(pane, 1280, kWholePage);
    frames(loop);
    ASSERT_EQ(pane.trusted_devices().size(), 5u);

    std::string pressed;
    switch (c.asker) {
      case Asker::Decommission: pressed = revoke(old_phone); break;
      case Asker::RemoveServer: pressed = home_peer_key("remove", "n1"); break;
      case Asker::CancelRevocation:
        // The question open, as one press of Decommission leaves it once the person has read it.
        PeersFixture::press(pane, revoke(old_phone));
        frames(loop);
        ASSERT_TRUE(pane.revocation_pending(old_phone));
        pressed = cancel(old_phone);
        break;
      case Asker::CancelRemoval:
        PeersFixture::press(pane, home_peer_key("remove", "n1"));
        frames(loop);
        ASSERT_TRUE(pane.removal_pending("n1"));
        pressed = home_peer_key("cancel_remove", "n1");
        break;
    }
    press_twice(loop, pane, pressed, c.twice);

    // Nothing was confirmed: the fleet is as it was and no removal was asked of the server.
    EXPECT_EQ(fixture.fleet_text(), before);
    for (const FleetDeviceRow& row : pane.trusted_devices()) EXPECT_FALSE(row.revoked) << row.device_label;
    for (const std::string& call : fixture.calls("orvo-relay-admin")) {
      EXPECT_FALSE(call.starts_with("home-peer-remove")) << call;
    }
    // No other device or server was touched: at most the one asked about has its question open.
    for (std::size_t i = 2; i < pane.trusted_devices().size(); ++i) {
      EXPECT_FALSE(pane.revocation_pending(pane.trusted_devices()[i].device_public_key))
          << pane.trusted_devices()[i].device_label;
    }
    EXPECT_FALSE(pane.removal_pending("n2"));
    // The focus, when the keys moved it, is on one of the asked device's own controls.
    if (c.twice != Twice::Click && loop.focused()) {
      const std::string focused = loop.focused()->widget_id().value_or("");
      const bool own = c.asker == Asker::Decommission || c.asker == Asker::CancelRevocation
                           ? focused == revoke(old_phone) || focused == cancel(old_phone)
                           : focused == home_peer_key("remove", "n1") || focused == home_peer_key("cancel_remove", "n1");
      EXPECT_TRUE(own) << focused;
    }
  }
}

TEST_F(OnePress, AQuestionOpensWithItsCancelFocusedAndItsReasonBeforeItsConfirmation) {
  DeviceMeshPane pane = fixture.attached_pane();
  PaneInALoop loop(pane, 1280, kWholePage);
  frames(loop);
  const orvo_ui::Rect asked = find_widget(pane, revoke(old_phone))->get_rect();
  ASSERT_TRUE(focus(loop, revoke(old_phone)));
  loop.press(orvo_ui::NamedKey::Enter);
  frames(loop);
  ASSERT_TRUE(pane.revocation_pending(old_phone));

  ASSERT_NE(loop.focused(), nullptr);
  EXPECT_EQ(loop.focused()->widget_id(), cancel(old_phone)) << "the focus starts on the safe choice";
  // Cancel stands where Decommission stood; the reason comes between it and Revoke access.
  const orvo_ui::Rect cancel_rect = find_widget(pane, cancel(old_phone))->get_rect();
  EXPECT_TRUE(cancel_rect.contains(asked.center()));
  const orvo_ui::Widget* reason = find_widget(pane, personal_device_key("reason", old_phone));
  const orvo_ui::Widget* confirm = find_widget(pane, personal_device_key("confirm_revoke", old_phone));
  ASSERT_TRUE(reason && confirm);
  EXPECT_LT(reason->get_rect().y1, confirm->get_rect().y0);
  EXPECT_EQ(dynamic_cast<const orvo_ui::Button*>(confirm)->label(), "Revoke access");

  // Confirmed on purpose, with the reason chosen, it revokes the device once.
  PeersFixture::put_text(pane, personal_device_key("reason", old_phone), "Lost");
  loop.click(*confirm);
  frames(loop);
  ASSERT_TRUE(loop.frames_until([&] { return pane.trusted_devices().size() == 5 && pane.trusted_devices()[1].revoked; }));
  for (std::size_t i = 2; i < pane.trusted_devices().size(); ++i) EXPECT_FALSE(pane.trusted_devices()[i].revoked);
}

}  // namespace
}  // namespace settings::panes::device_mesh::one_press_tests
