// The Bluetooth pane's pass: the seven operations the shell hands over and how each ends, the rows'
// requests, forgetting, pairing, renaming, trust and the device keys.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "fake_bluetooth.h"
#include "harness/pane_harness.h"
#include "lib/settings_document.h"
#include "panes/bluetooth/bluetooth_keys.h"
#include "panes/bluetooth/bluetooth_pane.h"
#include "panes/workers/worker_start.h"

namespace settings::panes::bluetooth {
namespace {

using panes::testing::PaneHarness;
using panes::OperationStatus;
using testing::device;
using testing::FakeBluetooth;
using Op = actions::BluetoothOperation;

// Headset is the device the pairing cases use; Mouse is the one the connect, disconnect, forget
// and rename cases use.
constexpr const char* kHeadset = "/org/bluez/hci0/dev_AA";
constexpr const char* kMouse = "/org/bluez/hci0/dev_BB";

// One pass, then more until the adapter worker has answered (within 5 s).
void settle(BluetoothPane& pane, orvo_doc::Document* frame = nullptr) {
  // The first pass starts the work; the loop then waits up to 500 × 10 ms while busy. `frame`,
  // when it is given, is the document handed to every pass.
  PaneHarness::pass(pane, frame);
  for (int i = 0; i < 500 && pane.busy(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PaneHarness::pass(pane, frame);
  }
  // Fails the test if the adapter worker has not answered within the loop's limit.
  ASSERT_FALSE(pane.busy());
}

// The fake is held through a shared pointer, so a test can keep editing it after the pane has
// taken it.
class BluetoothPaneTest : public ::testing::Test {
 protected:
  // Every test starts with the same two devices and the adapter switched on; tests change this
  // through `fake` before or after `open()`.
  BluetoothPaneTest() {
    fake->list = {device(kHeadset, "Headset"), device(kMouse, "Mouse", true, true)};
    fake->adapter_powered = true;
  }

  // The pane as the shell mounts it, after its first pass.
  void open() {
    // The pane is wired to the harness's operation cell and status cell, so operations handed over
    // and the statuses they publish both go through the harness.
    pane = std::make_unique<BluetoothPane>(BluetoothPane::create(fake)
                                               .with_pane_operation(harness.operation_cell())
                                               .with_operation_status(harness.status_cell()));
    // Settling here means the pane has read its devices before any test step runs.
    pass();
  }
  // One pass, then more until the adapter worker has answered.
  void pass() { settle(*pane); }
  // The pane's own document, where the rows' keys and the top-level switches are written.
  orvo_doc::Document& document() { return *pane->own_document(); }

  // A row's request, as its button writes it, and one pass.
  void press(std::string_view path, std::string_view word) {
    (void)document().put(orvo_doc::kRoot, bluetooth_device_key(path, word), orvo_doc::ScalarValue::boolean(true));
    // Each press is followed by a settled pass, so the request has been answered by the time the
    // test checks.
    pass();
  }
  // Returns nullopt when the key has never been written.
  std::optional<bool> flag(std::string_view key) { return lib::read_bool(document(), orvo_doc::kRoot, key); }

  // Hands the operation over and passes until it ends (a pairing within 5 s).
  OperationStatus run(Op operation) {
    // Hands the operation over and takes the key its status will carry, then passes while that key
    // is still running, up to 500 times.
    const std::string key = harness.hand_over(std::move(operation));
    for (int i = 0; i < 500 && harness.status().is_running(key); ++i) {
      pass();
      // Sleeps only while the operation is still running, so one that ends in a single pass costs
      // no wait.
      if (harness.status().is_running(key)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Returns whatever status stands after the loop. If the operation is still running at the
    // limit, the caller's comparison fails.
    return harness.status();
  }
  // Passes until the notice reads `text` (within 5 s): connections run on workers.
  void pass_until_notice(std::string_view text) {
    // Polls instead of settling once, because the connection ends on a worker after the pane has
    // stopped being busy.
    for (int i = 0; i < 500 && pane->notice() != text; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      pass();
    }
    EXPECT_EQ(pane->notice(), text);
  }
  // Passes until no pairing runs (within 5 s).
  void finish_pairing() {
    // A held pairing keeps `pairing()` set until the fake releases it; this waits for the result
    // to be taken in.
    for (int i = 0; i < 500 && pane->pairing(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      pass();
    }
    ASSERT_FALSE(pane->pairing());
  }
  // Builds the same key `hand_over` returns for this operation, so the expected status can be
  // written before the operation runs.
  std::string key_of(Op operation) { return handed_operation_key(panes::PaneOperation(std::move(operation))); }

  PaneHarness harness;
  std::shared_ptr<FakeBluetooth> fake = std::make_shared<FakeBluetooth>();
  // The pane is a pointer so a case loop can reset it and open a fresh one.
  std::unique_ptr<BluetoothPane> pane;
};

OperationStatus succeeded(const std::string& key, std::string message) {
  return OperationStatus::Succeeded{key, std::move(message)};
}
OperationStatus failed(const std::string& key, std::string message) {
  return OperationStatus::Failed{key, std::move(message)};
}

// One handed-over operation: the state the fake is put in, whether it should succeed, its final
// sentence, and the single backend call expected.
struct OperationCase {
  const char* name;
  std::function<void(FakeBluetooth&)> setup;
  Op operation;
  bool succeeds;
  const char* sentence;
  // An empty string means no backend call at all is expected.
  const char* change;  // the backend call it makes, "" for none
};

// Each operation must end with exactly one status carrying its key and its sentence.
TEST_F(BluetoothPaneTest, EachOperationEndsWithItsSentence) {
  const OperationCase cases[] = {
      {"power off", {}, Op::SetPowered{false}, true, "Bluetooth disabled.", "set_powered off"},
      {"power on", [](auto& f) { f.adapter_powered = false; }, Op::SetPowered{true}, true, "Bluetooth enabled.",
       "set_powered on"},
      {"power refused", [](auto& f) { f.fail.power = "Blocked through rfkill"; }, Op::SetPowered{false}, false,
       "Could not change Bluetooth power: Blocked through rfkill", "set_powered off"},
      {"power already so", {}, Op::SetPowered{true}, true, "Bluetooth enabled.", ""},
      {"scan starts", {}, Op::StartScan{}, true, "Bluetooth discovery started.", "start_scan"},
      {"scan stops", [](auto& f) { f.discovering = true; }, Op::StartScan{}, true, "Bluetooth discovery stopped.",
       "stop_scan"},
      {"scan refused", [](auto& f) { f.fail.scan = "Not Ready"; }, Op::StartScan{}, false,
       "Could not change Bluetooth discovery: Not Ready", "start_scan"},
      {"refresh", {}, Op::Refresh{}, true, "Bluetooth devices refreshed.", ""},
      {"refresh fails", [](auto& f) { f.fail.devices = "no bus"; }, Op::Refresh{}, false,
       "Could not refresh Bluetooth devices: no bus", ""},
      {"pair", {}, Op::Pair{kHeadset}, true, "Headset is paired and connected.", "pair /org/bluez/hci0/dev_AA"},
      {"pair without connection", [](auto& f) { f.fail.follow_up_connect = "Page Timeout"; }, Op::Pair{kHeadset}, true,
       "Headset paired, but did not connect: Page Timeout Use Connect to retry.", "pair /org/bluez/hci0/dev_AA"},
      {"pair refused", [](auto& f) { f.fail.pair = "Authentication Failed"; }, Op::Pair{kHeadset}, false,
       "Could not pair Headset: Authentication Failed. Check that it is awake and in pairing mode, then retry.",
       "pair /org/bluez/hci0/dev_AA"},
      {"connect", {}, Op::Connect{kMouse}, true, "Connected Mouse.", "connect /org/bluez/hci0/dev_BB"},
      {"connect refused", [](auto& f) { f.fail.connect = "Host is down"; }, Op::Connect{kMouse}, false,
       "Could not connect Mouse: the other device did not answer. Check that it is awake and in range, then retry.",
       "connect /org/bluez/hci0/dev_BB"},
      {"disconnect", {}, Op::Disconnect{kMouse}, true, "Disconnected Mouse.", "disconnect /org/bluez/hci0/dev_BB"},
      {"disconnect refused", [](auto& f) { f.fail.connect = "Not Connected"; }, Op::Disconnect{kMouse}, false,
       "Could not disconnect Mouse: Not Connected. Check that it is awake and in range, then retry.",
       "disconnect /org/bluez/hci0/dev_BB"},
      {"forget in one request", {}, Op::Forget{kMouse}, true, "Forgot Mouse.", "forget /org/bluez/hci0/dev_BB"},
      {"forget refused", [](auto& f) { f.fail.forget = "Does Not Exist"; }, Op::Forget{kMouse}, false,
       "Could not forget Mouse: Does Not Exist", "forget /org/bluez/hci0/dev_BB"},
      {"pair a device gone since the check", [](auto& f) { f.list.erase(f.list.begin()); }, Op::Pair{kHeadset}, false,
       "Bluetooth device is no longer available.", ""},
      {"connect a device gone", [](auto& f) { f.list.clear(); }, Op::Connect{kMouse}, false,
       "Bluetooth device is no longer available.", ""},
      {"disconnect a device gone", [](auto& f) { f.list.clear(); }, Op::Disconnect{kMouse}, false,
       "Bluetooth device is no longer available.", ""},
      {"forget a device gone", [](auto& f) { f.list.clear(); }, Op::Forget{kMouse}, false,
       "Bluetooth device is no longer available.", ""},
  };
  // Each case replaces the fake and reopens the pane.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake = std::make_shared<FakeBluetooth>();
    fake->list = {device(kHeadset, "Headset"), device(kMouse, "Mouse", true, true)};
    fake->adapter_powered = true;
    open();
    // `setup` runs after `open()`, so the pane has already listed the default devices when the
    // fake changes. For example, "pair a device gone since the check" erases Headset after it was
    // shown, and the pairing then fails with no call.
    if (c.setup) fake->edit(c.setup);
    const std::string key = key_of(c.operation);
    const OperationStatus ended = run(c.operation);
    EXPECT_EQ(ended, c.succeeds ? succeeded(key, c.sentence) : failed(key, c.sentence));
    const auto calls = fake->calls();
    // Tests the first character, so "" selects the branch where no call is expected.
    if (*c.change) {
      EXPECT_EQ(calls, std::vector<std::string>{c.change});
    } else {
      // The message after `<<` is only built when the check fails, and then the list is not empty,
      // so `front()` has an element.
      EXPECT_TRUE(calls.empty()) << calls.front();
    }
    // Drops the pane before the next case replaces the fake.
    pane.reset();
  }
}

// When the worker cannot start, the operation fails with a page sentence ending in the refusal,
// and the adapter is never called.
TEST_F(BluetoothPaneTest, AnOperationWhoseWorkerCannotStartFailsWithoutCallingTheAdapter) {
  // The system's own words for the refusal go to the log, not to the page.
  const std::string why = "could not start the Bluetooth worker";
  // Every request but a refresh first reads the adapter, which cannot start either.
  const std::pair<Op, std::string> cases[] = {
      {Op::SetPowered{false}, "Could not reach Bluetooth: " + why},
      {Op::StartScan{}, "Could not reach Bluetooth: " + why},
      {Op::Pair{kHeadset}, "Could not reach Bluetooth: " + why},
      {Op::Forget{kMouse}, "Could not reach Bluetooth: " + why},
      {Op::Refresh{}, "Could not refresh Bluetooth devices: " + why},
  };
  for (const auto& [operation, sentence] : cases) {
    SCOPED_TRACE(sentence);
    fake = std::make_shared<FakeBluetooth>();
    fake->list = {device(kHeadset, "Headset"), device(kMouse, "Mouse", true, true)};
    fake->adapter_powered = true;
    open();
    // Created after `open()`, so the opening read had already succeeded; it goes out of scope at
    // the end of the iteration, before the next case opens its pane.
    workers::testing::RefuseStarts refusing;
    const std::string key = key_of(operation);
    EXPECT_EQ(run(operation), failed(key, sentence));
    EXPECT_TRUE(fake->calls().empty()) << fake->calls().front();
    // The same words also end the notice on the page, not only the published status.
    EXPECT_TRUE(pane->notice() && pane->notice()->ends_with(why)) << pane->notice().value_or("(no notice)");
    pane.reset();
  }
}

// Only one pairing may run at a time: a second one handed over fails straight away and its row's
// pair key is set back to false.
TEST_F(BluetoothPaneTest, ASecondPairingIsDroppedWithItsSentence) {
  open();
  // Keeps the first pairing open until `release_pairing`, so the second one arrives while the
  // first is still running.
  fake->hold_pairing();
  press(kHeadset, "pair");
  ASSERT_EQ(pane->pairing(), kHeadset);
  EXPECT_EQ(pane->notice(), "Pairing Headset… Security prompts appear in system UI.");

  fake->edit([](auto& f) { f.list.push_back(device("/org/bluez/hci0/dev_CC", "Keyboard")); });
  const OperationStatus ended = run(Op::Pair{"/org/bluez/hci0/dev_CC"});
  EXPECT_EQ(ended, failed(key_of(Op::Pair{"/org/bluez/hci0/dev_CC"}), "Another Bluetooth pairing is in progress."));
  EXPECT_EQ(flag(bluetooth_device_key("/org/bluez/hci0/dev_CC", "pair")), false);

  fake->release_pairing();
  finish_pairing();
  EXPECT_EQ(pane->notice(), "Headset is paired and connected.");
  EXPECT_EQ(fake->calls(), std::vector<std::string>{"pair /org/bluez/hci0/dev_AA"});
  // Headset is first in the list; it reads as paired only if the list was read again after the
  // pairing ended.
  EXPECT_TRUE(pane->devices().front().paired) << "the list is read again after pairing";
}

// A pairing that fails after its device has left the list reports that the device is no longer
// available, not the service's error text.
TEST_F(BluetoothPaneTest, APairingResultForAVanishedDeviceNamesItDevice) {
  open();
  fake->hold_pairing();
  fake->fail.pair = "Connection refused";
  press(kHeadset, "pair");
  fake->edit([](auto& f) { f.list.erase(f.list.begin()); });
  // The details press and the refresh below are passes that read the list again, so Headset's
  // absence is known before the pairing is released.
  press(kMouse, "details");  // any pass that reads the list again
  (void)document().put(orvo_doc::kRoot, "bluetooth.refresh", orvo_doc::ScalarValue::boolean(true));
  pass();
  // Confirms the list now holds only Mouse before the held pairing ends.
  ASSERT_EQ(pane->devices().size(), 1u);
  fake->release_pairing();
  finish_pairing();
  // It failed because it left, so no retry can help.
  EXPECT_EQ(pane->notice(), "Device is no longer available.");
}

// Cancel sends a request and reports it, but the pairing stays in `pairing()` until its own result
// arrives; a refused cancel is reported as its own failure.
TEST_F(BluetoothPaneTest, CancellingAPairingLeavesItToEndThroughItsResult) {
  open();
  fake->hold_pairing();
  press(kHeadset, "pair");
  press(kHeadset, "cancel");
  EXPECT_EQ(pane->notice(), "Cancelled pairing Headset.");
  EXPECT_EQ(pane->pairing(), kHeadset);
  fake->fail.cancel = "Does Not Exist";
  press(kHeadset, "cancel");
  EXPECT_EQ(pane->notice(), "Could not cancel pairing: Does Not Exist");
  fake->release_pairing();
  finish_pairing();
}

// By hand, the first forget press only asks for confirmation in the row and calls nothing; a later
// press performs it. A failed forget keeps the question open.
TEST_F(BluetoothPaneTest, ForgetAsksFirstByHandAndActsAtOnceUnderItsOperation) {
  open();
  press(kMouse, "forget");
  EXPECT_EQ(pane->pending_forget(), kMouse);
  EXPECT_EQ(pane->notice(), std::nullopt) << "the question is asked in its row, not on the line above the rows";
  EXPECT_TRUE(fake->calls().empty());

  fake->fail.forget = "In Progress";
  press(kMouse, "forget");
  EXPECT_EQ(pane->notice(), "Could not forget Mouse: In Progress");
  EXPECT_EQ(pane->pending_forget(), kMouse) << "a failed forget still waits for its confirmation";

  fake->fail.forget.reset();
  press(kMouse, "forget");
  EXPECT_EQ(pane->notice(), "Forgot Mouse. Pair it again to reconnect.");
  EXPECT_FALSE(pane->pending_forget());
  // A forgotten row stays in place, marked gone, until the next Refresh, so rows below it do not
  // move.
  ASSERT_EQ(pane->devices().size(), 2u) << "its row keeps its place until Refresh";
  EXPECT_TRUE(pane->gone(kMouse));
  EXPECT_EQ(harness.status(), OperationStatus{}) << "a request by hand publishes nothing";
}

// With no operation cell or status cell, the pane reads and writes the frame document passed to
// each pass.
TEST_F(BluetoothPaneTest, AStandAlonePaneWorksOnTheFrameDocument) {
  BluetoothPane alone = BluetoothPane::create(fake);
  orvo_doc::Document frame;
  settle(alone, &frame);
  // Settling stops as soon as the pane is no longer busy; one more pass writes the finished read's
  // values into the frame.
  PaneHarness::pass(alone, &frame);
  EXPECT_EQ(lib::read_bool(frame, orvo_doc::kRoot, "bluetooth.enabled"), true);
  (void)frame.put(orvo_doc::kRoot, bluetooth_device_key(kMouse, "forget"), orvo_doc::ScalarValue::boolean(true));
  settle(alone, &frame);
  EXPECT_EQ(alone.pending_forget(), kMouse);
  (void)frame.put(orvo_doc::kRoot, "bluetooth.enabled", orvo_doc::ScalarValue::boolean(false));
  settle(alone, &frame);
  // The switch was written to false in the frame and power is off afterwards.
  EXPECT_FALSE(alone.powered()) << "with no shared status a switch acts at once";
}

// Row requests and the scan switch act directly: the disconnect shows an in-progress notice before
// the worker's result, details toggles open and shut, and no status is published.
TEST_F(BluetoothPaneTest, RowRequestsActWithNoOperationRunning) {
  open();
  press(kMouse, "disconnect");
  EXPECT_EQ(pane->notice(), "Disconnecting Mouse…");
  pass_until_notice("Disconnected Mouse.");
  EXPECT_FALSE(pane->devices()[1].connected);
  press(kMouse, "details");
  EXPECT_EQ(pane->expanded(), kMouse);
  press(kMouse, "details");
  EXPECT_FALSE(pane->expanded());
  // Closing details also sets its key back to false.
  EXPECT_EQ(flag(bluetooth_device_key(kMouse, "details")), false);

  (void)document().put(orvo_doc::kRoot, "bluetooth.scan", orvo_doc::ScalarValue::boolean(true));
  pass();
  EXPECT_TRUE(pane->scanning());
  EXPECT_EQ(pane->notice(), "Discovery started. Use Refresh as devices wake up.");
  EXPECT_EQ(harness.status(), OperationStatus{});
  EXPECT_EQ(fake->calls(), (std::vector<std::string>{"disconnect /org/bluez/hci0/dev_BB", "start_scan"}));
}

// With a status cell attached, a power switch change is only acted on when a running operation
// backs it; otherwise the key is written back to the adapter's state and nothing is called.
TEST_F(BluetoothPaneTest, APowerSwitchNoOperationBacksIsWrittenBack) {
  open();
  (void)document().put(orvo_doc::kRoot, "bluetooth.enabled", orvo_doc::ScalarValue::boolean(false));
  pass();
  EXPECT_EQ(flag("bluetooth.enabled"), true);
  EXPECT_TRUE(pane->powered());
  // The running key belongs to SetPowered{true}, which does not match a request to switch off.
  harness.mark_running(key_of(Op::SetPowered{true}));
  (void)document().put(orvo_doc::kRoot, "bluetooth.enabled", orvo_doc::ScalarValue::boolean(false));
  pass();
  EXPECT_EQ(flag("bluetooth.enabled"), true) << "another operation's key does not back it";
  EXPECT_TRUE(fake->calls().empty());
}

// A refresh failure of kind Other keeps the list and power as they were and reads nothing more.
// NotRunning instead clears the list, shows power off and raises the missing-service caption.
TEST_F(BluetoothPaneTest, ARefreshFailureKeepsTheListUnlessTheServiceHasGone) {
  open();
  const int power_reads = fake->power_reads();
  fake->fail.devices = Failure(FailureKind::Other, "org.bluez.Error.Failed: Resource Not Ready");
  // The fake's adapter now reports off, but the pane still shows on, because nothing after the
  // failed list read is read.
  fake->adapter_powered = false;
  (void)document().put(orvo_doc::kRoot, "bluetooth.refresh", orvo_doc::ScalarValue::boolean(true));
  pass();
  EXPECT_EQ(pane->devices().size(), 2u);
  EXPECT_TRUE(pane->powered());
  EXPECT_EQ(fake->power_reads(), power_reads) << "nothing more is read";
  EXPECT_FALSE(pane->presence().missing());

  fake->fail.devices = Failure(FailureKind::NotRunning, "the Bluetooth service is not running", "the Bluetooth service");
  (void)document().put(orvo_doc::kRoot, "bluetooth.refresh", orvo_doc::ScalarValue::boolean(true));
  pass();
  // A service that has gone is the page's caption, and nothing only it could say stays shown;
  // beside Refresh, what it found.
  EXPECT_TRUE(pane->presence().missing());
  EXPECT_EQ(pane->presence().sentence(),
            "The Bluetooth service is not running, so Bluetooth devices cannot be found or connected here.");
  EXPECT_EQ(pane->notice(), "The Bluetooth service is still not running.");
  EXPECT_TRUE(pane->devices().empty());
  EXPECT_FALSE(pane->powered());
  EXPECT_EQ(fake->power_reads(), power_reads);
}

// The alias is sent exactly as typed, spaces included, and the notice shows it trimmed; a device
// with no alias key sends an empty one.
TEST_F(BluetoothPaneTest, RenameSendsTheTextAsTypedAndReportsItTrimmed) {
  open();
  const auto alias = lib::ensure_text_object(document(), orvo_doc::kRoot, bluetooth_device_key(kMouse, "alias"));
  ASSERT_TRUE(alias.has_value());
  (void)document().splice_text(*alias, 0, 0, "  Desk mouse ");
  press(kMouse, "rename");
  EXPECT_EQ(fake->calls(), std::vector<std::string>{"alias /org/bluez/hci0/dev_BB [  Desk mouse ]"});
  EXPECT_EQ(pane->notice(), "Renamed device to Desk mouse.");

  fake->fail.alias = "Invalid Length";
  press(kHeadset, "rename");
  EXPECT_EQ(fake->calls().back(), "alias /org/bluez/hci0/dev_AA []") << "no alias typed is an empty one";
  EXPECT_EQ(pane->notice(), "Could not rename Headset: Invalid Length");
}

// Writing the trusted key sends one trust call. A change made in the service and read back on
// refresh updates the key without sending anything, and a refused change puts the key back.
TEST_F(BluetoothPaneTest, TrustFollowsTheDeviceAfterEveryReload) {
  open();
  const std::string trusted = bluetooth_device_key(kMouse, "trusted");
  (void)document().put(orvo_doc::kRoot, trusted, orvo_doc::ScalarValue::boolean(true));
  pass();
  EXPECT_EQ(pane->notice(), "Mouse is now trusted.");

  // Changed elsewhere, then read again: the key follows and nothing is sent back.
  fake->edit([](auto& f) { f.list[1].trusted = false; });
  (void)document().put(orvo_doc::kRoot, "bluetooth.refresh", orvo_doc::ScalarValue::boolean(true));
  pass();
  pass();
  EXPECT_EQ(flag(trusted), false);
  EXPECT_EQ(fake->calls(), std::vector<std::string>{"trust /org/bluez/hci0/dev_BB yes"});

  // A device found later gets its keys.
  fake->edit([](auto& f) {
    f.list.push_back(device("/org/bluez/hci0/dev_CC", "Keyboard", true));
    f.list.back().trusted = true;
  });
  (void)document().put(orvo_doc::kRoot, "bluetooth.refresh", orvo_doc::ScalarValue::boolean(true));
  pass();
  // A device that appears on refresh gets its trusted key from the service and its forget key as
  // false.
  EXPECT_EQ(flag(bluetooth_device_key("/org/bluez/hci0/dev_CC", "trusted")), true);
  EXPECT_EQ(flag(bluetooth_device_key("/org/bluez/hci0/dev_CC", "forget")), false);

  fake->fail.trust = Failure(FailureKind::Refused, "Not Authorized");
  (void)document().put(orvo_doc::kRoot, trusted, orvo_doc::ScalarValue::boolean(true));
  pass();
  // The service's refusal in plain words.
  EXPECT_EQ(pane->notice(), "Could not change device trust: permission was refused");
  // After the refusal the key reads false again.
  EXPECT_EQ(flag(trusted), false);
}

// The segment is the last part of the path with dots replaced by underscores. A string with no
// slash is used whole, and an empty path gives an empty segment; the key is "bluetooth.device." +
// segment + "." + word.
TEST(BluetoothDeviceKeys, SegmentIsTheLastPartOfThePathWithDotsMadeUnderscores) {
  const std::pair<const char*, const char*> cases[] = {
      {"/org/bluez/hci0/dev_A", "dev_A"},
      {"/org/bluez/hci0/dev.1.2", "dev_1_2"},
      {"dev.A", "dev_A"},
      {"", ""},
  };
  for (const auto& [path, segment] : cases) EXPECT_EQ(bluetooth_device_segment(path), segment) << path;
  EXPECT_EQ(bluetooth_device_key("/org/bluez/hci0/dev_A", "pair"), "bluetooth.device.dev_A.pair");
}

// Both devices map to the segment dev_A, so their row keys coincide. The handed-over operation
// carries the full path, and the call still goes to hci1.
TEST_F(BluetoothPaneTest, AnOperationActsOnItsOwnDeviceWhenTwoAdaptersShareASegment) {
  fake->list = {device("/org/bluez/hci0/dev_A", "Left", true, false), device("/org/bluez/hci1/dev_A", "Right", true, false)};
  open();
  const OperationStatus ended = run(Op::Connect{"/org/bluez/hci1/dev_A"});
  EXPECT_EQ(ended, succeeded(key_of(Op::Connect{"/org/bluez/hci1/dev_A"}), "Connected Right."));
  EXPECT_EQ(fake->calls(), std::vector<std::string>{"connect /org/bluez/hci1/dev_A"});
}

// Keyboard is added after the pane's last read; the Connect still reaches it.
TEST_F(BluetoothPaneTest, AnOperationForADeviceFoundSinceTheLastReadReachesIt) {
  open();
  fake->edit([](auto& f) { f.list.push_back(device("/org/bluez/hci0/dev_CC", "Keyboard", true)); });
  const OperationStatus ended = run(Op::Connect{"/org/bluez/hci0/dev_CC"});
  EXPECT_EQ(ended, succeeded(key_of(Op::Connect{"/org/bluez/hci0/dev_CC"}), "Connected Keyboard."));
}

// The service may be slow to answer (a busy adapter, a stuck daemon): the pass never waits for it.
TEST(BluetoothPaneConstruction, ASlowServiceNeverHoldsThePass) {
  // Only `devices()` waits on the gate; the other reads answer at once, so only the list read is
  // slow.
  struct Slow final : BluetoothBackend {
    std::shared_future<void> gate;
    std::expected<std::vector<BluetoothDevice>, Failure> devices() const override {
      gate.wait();
      return std::vector<BluetoothDevice>{device(kMouse, "Mouse", true, true)};
    }
    std::expected<bool, Failure> has_adapter() const override { return true; }
    std::expected<bool, Failure> is_powered() const override { return true; }
    std::expected<bool, Failure> is_scanning() const override { return false; }
    ServiceWatch watch_service() const override { return {}; }
  };
  std::promise<void> release;
  auto slow = std::make_shared<Slow>();
  slow->gate = release.get_future().share();
  BluetoothPane pane = BluetoothPane::create(slow);
  orvo_doc::Document frame;
  // Two passes complete while the list read is blocked, and the test would hang here if a pass
  // waited for it.
  PaneHarness::pass(pane, &frame);
  PaneHarness::pass(pane, &frame);
  EXPECT_TRUE(pane.busy());
  EXPECT_TRUE(pane.devices().empty());
  // Nothing is written to the frame until the read finishes, so the switch is not shown in a
  // guessed state.
  EXPECT_EQ(lib::read_bool(frame, orvo_doc::kRoot, "bluetooth.enabled"), std::nullopt) << "nothing shown before the read";

  // Opening the gate lets the worker finish; settling then takes in its answer.
  release.set_value();
  settle(pane, &frame);
  EXPECT_TRUE(pane.powered());
  EXPECT_EQ(pane.devices().size(), 1u);
  // As above, a further pass is what writes the read's values to the frame.
  PaneHarness::pass(pane, &frame);
  EXPECT_EQ(lib::read_bool(frame, orvo_doc::kRoot, "bluetooth.enabled"), true);
}

TEST(BluetoothPaneConstruction, FailedReadsGiveNoDevicesAndEverythingOff) {
  // Every read fails, so the pane has nothing it can show as on.
  struct Broken final : BluetoothBackend {
    std::expected<std::vector<BluetoothDevice>, Failure> devices() const override {
      return std::unexpected(std::string("down"));
    }
    std::expected<bool, Failure> has_adapter() const override { return std::unexpected(std::string("down")); }
    std::expected<bool, Failure> is_powered() const override { return std::unexpected(std::string("down")); }
    std::expected<bool, Failure> is_scanning() const override { return std::unexpected(std::string("down")); }
    ServiceWatch watch_service() const override { return {}; }
  };
  BluetoothPane pane = BluetoothPane::create(std::make_shared<Broken>());
  orvo_doc::Document frame;
  settle(pane, &frame);
  EXPECT_TRUE(pane.devices().empty());
  // A failed read at opening shows no notice; the page simply shows no devices and everything off.
  EXPECT_FALSE(pane.notice()) << "a service that cannot be read at opening shows as one with nothing on";
  EXPECT_FALSE(pane.powered());
  EXPECT_FALSE(pane.scanning());
}

}  // namespace
}  // namespace settings::panes::bluetooth
