// A device's new name follows the rule of every name a person gives: the marks that hide
// themselves are refused, naming the character, before the adapter is asked anything; names that
// join letters as their script writes them are sent.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fake_bluetooth.h"
#include "harness/pane_harness.h"
#include "lib/settings_document.h"
#include "panes/bluetooth/bluetooth_keys.h"
#include "panes/bluetooth/bluetooth_pane.h"

namespace settings::panes::bluetooth {
namespace {

using panes::testing::PaneHarness;
using testing::device;
using testing::FakeBluetooth;

// The only device in the list; every rename below targets it.
constexpr const char* kRenamedDevice = "/org/bluez/hci0/dev_BB";

TEST(BluetoothNames, ARenameRefusesHidingMarksBeforeTheAdapterIsAsked) {
  const struct {
    const char* what;
    std::string name;
    // A null refusal means the name is expected to reach the adapter unchanged.
    const char* refusal = nullptr;  // none: the name is sent
  } cases[] = {
      {"a joiner between Latin letters, shown as Anna", "Ann\u200Da",
       "the device name must not hold U+200D zero width joiner"},
      {"a right-to-left override", "Ann\u202Ea", "the device name must not hold U+202E right-to-left override"},
      {"a Persian word kept apart by the non-joiner", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
      {"an emoji sequence", "Ada \U0001F469\u200D\U0001F4BB"},
  };
  // Each case builds its own fake and pane, so calls and notices recorded in one case cannot leak
  // into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto fake = std::make_shared<FakeBluetooth>();
    fake->list = {device(kRenamedDevice, "Mouse", true, true)};
    fake->adapter_powered = true;
    PaneHarness harness;
    BluetoothPane pane = BluetoothPane::create(fake)
                             .with_pane_operation(harness.operation_cell())
                             .with_operation_status(harness.status_cell());
    // Runs one pass, then up to 500 more 10 ms apart (about 5 s) while the pane is busy, and fails
    // if the worker still has not answered.
    const auto settle = [&] {
      PaneHarness::pass(pane);
      for (int i = 0; i < 500 && pane.busy(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        PaneHarness::pass(pane);
      }
      ASSERT_FALSE(pane.busy());
    };
    // The first settle lets the opening read finish, so the device is known before its keys are
    // written.
    settle();
    orvo_doc::Document& document = *pane.own_document();
    // Creates the alias text object at the device's key if it is absent, then types the name in at
    // position 0, the way an edit field would.
    const auto alias = lib::ensure_text_object(document, orvo_doc::kRoot, bluetooth_device_key(kRenamedDevice, kAliasWord));
    ASSERT_TRUE(alias.has_value());
    (void)document.splice_text(*alias, 0, 0, c.name);
    (void)document.put(orvo_doc::kRoot, bluetooth_device_key(kRenamedDevice, "rename"), orvo_doc::ScalarValue::boolean(true));
    // This settle handles the rename request; the refusal check has to happen within this pass,
    // before any backend call.
    settle();
    // U+200D is refused between Latin letters yet accepted inside the emoji sequence, and the
    // Persian non-joiner is accepted. So the rule depends on the letters around a mark, not only
    // on the code point.
    if (c.refusal != nullptr) {
      EXPECT_TRUE(fake->calls().empty()) << "the adapter was asked";
      EXPECT_EQ(pane.notice(), c.refusal);
    } else {
      // An accepted name reaches the backend exactly once, with the text inside brackets, and the
      // notice repeats it.
      EXPECT_EQ(fake->calls(), std::vector<std::string>{"alias /org/bluez/hci0/dev_BB [" + c.name + "]"});
      EXPECT_EQ(pane.notice(), "Renamed device to " + c.name + ".");
    }
  }
}

}  // namespace
}  // namespace settings::panes::bluetooth
