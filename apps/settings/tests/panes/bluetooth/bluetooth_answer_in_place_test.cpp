// What the Bluetooth page says stands where it moves no device row: the answer of Find devices shares
// its button's line and a forget question its Cancel's, so the rows below stay under the pointer. A device the
// person forgot (in the window or at the door) keeps its row at rest saying that it was forgotten,
// not that it went by itself.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fake_bluetooth.h"
#include "harness/pane_harness.h"
#include "panes/bluetooth/bluetooth_keys.h"
#include "panes/bluetooth/bluetooth_pane.h"

namespace settings::panes::bluetooth::answer_in_place {
namespace {

using namespace std::chrono_literals;
using panes::testing::answered_beside;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::PlacesBelow;
using panes::testing::shows_text;
using testing::device;
using testing::FakeBluetooth;
using Op = actions::BluetoothOperation;

constexpr const char* kHeadset = "/org/bluez/hci0/dev_AA";
constexpr const char* kMouse = "/org/bluez/hci0/dev_BB";
constexpr const char* kScan = "settings.bluetooth.scan";

class BluetoothAnswerInPlace : public ::testing::Test {
 protected:
  BluetoothAnswerInPlace() {
    fake->list = {device(kMouse, "Mouse", true, true), device(kHeadset, "Headset")};
    fake->adapter_powered = true;
    pane = std::make_unique<BluetoothPane>(BluetoothPane::create(fake)
                                               .with_pane_operation(harness.operation_cell())
                                               .with_operation_status(harness.status_cell()));
    loop = std::make_unique<PaneInALoop>(*pane, 1280, 800);
    settle();
  }
  // Frames until the adapter worker has answered.
  void settle() {
    ASSERT_TRUE(loop->frames_until([&] { return !pane->busy(); }, 5s));
    loop->frame();
  }
  void press(std::string_view path, std::string_view word) {
    (void)pane->own_document()->put(orvo_doc::kRoot, bluetooth_device_key(path, word),
                                    orvo_doc::ScalarValue::boolean(true));
    loop->frame();
    settle();
  }
  std::string control(std::string_view path, std::string_view word) {
    return "settings.bluetooth." + std::string(word) + "." + bluetooth_device_segment(path);
  }

  PaneHarness harness;
  std::shared_ptr<FakeBluetooth> fake = std::make_shared<FakeBluetooth>();
  std::unique_ptr<BluetoothPane> pane;
  std::unique_ptr<PaneInALoop> loop;
};

TEST_F(BluetoothAnswerInPlace, ThePagesSentencesMoveNoDeviceRow) {
  const PlacesBelow rows(*pane, kScan);
  ASSERT_GT(rows.size(), 0u);

  loop->click(*find_widget(*pane, kScan));
  ASSERT_TRUE(loop->frames_until([&] { return !pane->busy() && pane->notice().has_value(); }, 5s));
  loop->frame();
  const std::string started = *pane->notice();
  EXPECT_TRUE(answered_beside(*pane, kScan, started));
  EXPECT_TRUE(rows.unmoved(*pane)) << started;

  // The question of Forget… (asked with the details open) is said on the line of its Cancel and
  // its confirmation: the next device stays where it was.
  press(kMouse, "details");
  const PlacesBelow under_forget(*pane, control(kMouse, "forget"));
  ASSERT_GT(under_forget.size(), 0u);
  press(kMouse, "forget");
  ASSERT_EQ(pane->pending_forget(), kMouse);
  EXPECT_TRUE(answered_beside(*pane, control(kMouse, "keep"), "Forget Mouse? This removes its bond and keys."));
  EXPECT_TRUE(under_forget.unmoved(*pane));
}

class ForgottenRow : public BluetoothAnswerInPlace, public ::testing::WithParamInterface<bool> {};

TEST_P(ForgottenRow, AForgottenDeviceSaysSoAndRests) {
  const bool at_the_door = GetParam();
  press(kMouse, "details");
  if (at_the_door) {
    const std::string key = harness.hand_over(Op::Forget{kMouse});
    ASSERT_TRUE(loop->frames_until([&] { return !harness.status().is_running(key); }, 5s));
    settle();
  } else {
    press(kMouse, "forget");
    press(kMouse, "forget");
  }
  ASSERT_EQ(fake->list.size(), 1u) << "the service no longer lists the device";
  EXPECT_TRUE(shows_text(*pane, "Forgotten. Pair it again to reconnect."));
  EXPECT_FALSE(shows_text(*pane, "No longer available"));
  auto* primary = find_widget(*pane, "settings.bluetooth." + bluetooth_device_segment(kMouse) + ".disconnect");
  ASSERT_NE(primary, nullptr) << "the row keeps its place and its buttons";
  EXPECT_FALSE(primary->is_enabled());
  EXPECT_FALSE(find_widget(*pane, control(kMouse, "details"))->is_enabled());

  // Refresh reads the list anew: the forgotten row goes.
  (void)pane->own_document()->put(orvo_doc::kRoot, std::string(kRefreshKey), orvo_doc::ScalarValue::boolean(true));
  loop->frame();
  settle();
  EXPECT_FALSE(pane->forgotten(kMouse));
  EXPECT_FALSE(shows_text(*pane, "Forgotten. Pair it again to reconnect."));
}

INSTANTIATE_TEST_SUITE_P(By, ForgottenRow, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Door" : "Window"; });

}  // namespace
}  // namespace settings::panes::bluetooth::answer_in_place
