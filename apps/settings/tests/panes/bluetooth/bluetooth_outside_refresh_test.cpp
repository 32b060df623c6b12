// Who refreshes the Bluetooth devices decides their order: the person's own Refresh shows the
// service's list, while one another program asks for keeps the rows shown in their places, a device
// that went rested in its row, so that nothing closes up under a pointer resting on the list.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_bluetooth.h"
#include "harness/pane_harness.h"
#include "panes/bluetooth/bluetooth_keys.h"
#include "panes/bluetooth/bluetooth_pane.h"

namespace settings::panes::bluetooth::outside_refresh {
namespace {

using panes::OperationStatus;
using panes::testing::PaneHarness;
using testing::device;
using testing::FakeBluetooth;

constexpr const char* kHeadset = "/org/bluez/hci0/dev_AA";
constexpr const char* kMouse = "/org/bluez/hci0/dev_BB";
constexpr const char* kSpeaker = "/org/bluez/hci0/dev_CC";
constexpr const char* kChurn = "/org/bluez/hci0/dev_DD";

std::vector<std::string> paths_of(const BluetoothPane& pane) {
  std::vector<std::string> paths;
  for (const auto& shown : pane.devices()) paths.push_back(shown.path);
  return paths;
}

enum class Asker { Person, Outside };

TEST(BluetoothOutsideRefresh, KeepsTheRowsInPlaceWhileThePersonsOwnTakesTheServicesList) {
  const struct {
    const char* name;
    Asker by;
    std::vector<std::string> rows;
    bool mouse_rests;
  } cases[] = {
      {"the person's Refresh", Asker::Person, {kChurn, kHeadset, kSpeaker}, false},
      {"a Refresh from outside", Asker::Outside, {kHeadset, kMouse, kSpeaker, kChurn}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaneHarness harness;
    auto fake = std::make_shared<FakeBluetooth>();
    fake->adapter_powered = true;
    fake->list = {device(kHeadset, "Headset"), device(kMouse, "Mouse"), device(kSpeaker, "Speaker")};
    BluetoothPane pane = BluetoothPane::create(fake)
                             .with_pane_operation(harness.operation_cell())
                             .with_operation_status(harness.status_cell());
    ASSERT_TRUE(PaneHarness::passes_until(pane, [&] { return pane.devices().size() == 3 && !pane.busy(); }));

    // Mouse goes; Churn 05, found meanwhile, comes first in the service's list.
    fake->list = {device(kChurn, "Churn 05"), device(kHeadset, "Headset"), device(kSpeaker, "Speaker")};
    if (c.by == Asker::Person) {
      (void)pane.own_document()->put(orvo_doc::kRoot, kRefreshKey, orvo_doc::ScalarValue::boolean(true));
      ASSERT_TRUE(PaneHarness::passes_until(pane, [&] { return pane.notice() == "Bluetooth devices refreshed."; }));
    } else {
      const std::string key = harness.hand_over(actions::BluetoothOperation::Refresh{});
      ASSERT_TRUE(PaneHarness::passes_until(pane, [&] { return !harness.status().is_running(key); }));
      EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Succeeded{key, "Bluetooth devices refreshed."}));
    }
    EXPECT_EQ(paths_of(pane), c.rows);
    EXPECT_EQ(pane.gone(kMouse), c.mouse_rests);
  }
}

}  // namespace
}  // namespace settings::panes::bluetooth::outside_refresh
