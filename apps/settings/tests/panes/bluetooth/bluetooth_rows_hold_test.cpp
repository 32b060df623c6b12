// The Bluetooth page left open against the Bluetooth service's stand-in on a private bus while
// another program removes devices: a device that goes keeps its row where it was, saying it is no
// longer available with its controls rested, so that the row under a still pointer stays and the
// click acts on it; the keyboard focus on a row that goes passes to no other device's action; a
// forget question about a device that goes ends; and a device that leaves while the service is busy
// is answered as gone, not with advice to retry.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/picture.h"
#include "busy_stand_in.h"
#include "fake_bluetooth.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/text.h"
#include "orvo_ui/widgets/button.h"
#include "panes/bluetooth/bluetooth_keys.h"
#include "panes/bluetooth/bluetooth_pane.h"

namespace settings::panes::bluetooth::rows_hold {
namespace {

using namespace std::chrono_literals;
using namespace busy_stand_in;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;

constexpr const char* kGone = "No longer available";

constexpr const char* kKeyboard = "/org/bluez/hci0/dev_AA_AA_AA_AA_AA_AA";
constexpr const char* kBuds = "/org/bluez/hci0/dev_DD_DD_DD_DD_DD_DD";
constexpr const char* kSpeaker = "/org/bluez/hci0/dev_EE_EE_EE_EE_EE_EE";
constexpr const char* kNewcomer = "/org/bluez/hci0/dev_FF_FF_FF_FF_FF_FF";

// A control of a device's row ("settings.bluetooth." + segment + "." + word, or with the word first
// for details and forget).
std::string control(std::string_view path, std::string_view word) {
  const std::string segment = bluetooth_device_segment(path);
  if (word == "details" || word == "forget") return "settings.bluetooth." + std::string(word) + "." + segment;
  return "settings.bluetooth." + segment + "." + std::string(word);
}

std::vector<std::string> names_in_order(const BluetoothPane& pane) {
  std::vector<std::string> names;
  for (const auto& device : pane.devices()) names.push_back(device.name);
  return names;
}

// Whether the control takes input (a text field says so by taking focus).
bool enabled(BluetoothPane& pane, std::string_view id) {
  auto* widget = find_widget(pane, id);
  return widget && widget->is_enabled() && widget->is_focusable();
}

std::string label(BluetoothPane& pane, std::string_view id) {
  auto* button = dynamic_cast<orvo_ui::Button*>(find_widget(pane, id));
  return button ? button->label() : std::string("(none)");
}

// The Bluetooth service's stand-in on a private bus, with a client of its own, holding the five
// devices of the page: Keyboard, Intruder Headset, Travel Mouse, Pixel Buds Pro (paired and
// connected) and Zed Speaker, in that order.
struct Service {
  orvo_dbus::Connection client;

  template <typename... In>
  bool mock(const char* method, const In&... in) {
    auto done = client.call<>(kMockRoot, kMockInterface, method, 2s, in...);
    EXPECT_TRUE(done.has_value()) << method << ": " << done.error().text();
    return done.has_value();
  }
  void add(const char* address, const char* name) {
    auto added = client.call<std::string>(kMockRoot, kMockInterface, "AddDevice", 2s, std::string("hci0"),
                                          std::string(address), std::string(name));
    EXPECT_TRUE(added.has_value()) << added.error().text();
  }
  // Removed by another program.
  bool remove(const char* path) {
    auto done = client.call<>({"org.bluez", "/org/bluez/hci0"}, "org.bluez.Adapter1", "RemoveDevice", 2s,
                              sdbus::ObjectPath(path));
    EXPECT_TRUE(done.has_value()) << done.error().text();
    return done.has_value();
  }
  bool flag(const char* path, const char* name) {
    auto value = client.property(orvo_dbus::Target{"org.bluez", path}, "org.bluez.Device1", name);
    return value && orvo_dbus::get<bool>(*value).value_or(false);
  }
};

std::optional<Service> five_devices() {
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!client) return std::nullopt;
  Service service{std::move(*client)};
  if (!service.client.call<std::string>(kMockRoot, kMockInterface, "AddAdapter", 2s, std::string("hci0"),
                                        std::string("laptop"))) {
    return std::nullopt;
  }
  service.add("AA:AA:AA:AA:AA:AA", "Keyboard");
  service.add("BB:BB:BB:BB:BB:BB", "Intruder Headset");
  service.add("CC:CC:CC:CC:CC:CC", "Travel Mouse");
  service.add("DD:DD:DD:DD:DD:DD", "Pixel Buds Pro");
  service.add("EE:EE:EE:EE:EE:EE", "Zed Speaker");
  // Paired, and connected both as the stand-in's Disconnect and as its property tell it.
  service.mock("PairDevice", std::string("hci0"), std::string("DD:DD:DD:DD:DD:DD"), std::int32_t{0x240404});
  (void)service.client.call<>({"org.bluez", kBuds}, "org.bluez.Device1", "Connect", 2s);
  service.mock("ConnectDevice", std::string("hci0"), std::string("DD:DD:DD:DD:DD:DD"));
  return service;
}

const std::vector<std::string> kFive{"Keyboard", "Intruder Headset", "Travel Mouse", "Pixel Buds Pro", "Zed Speaker"};

// The page open on the five devices, Pixel Buds Pro offering Disconnect.
bool opened(PaneInALoop& loop, BluetoothPane& pane) {
  return loop.frames_until(
      [&] { return names_in_order(pane) == kFive && find_widget(pane, control(kBuds, "disconnect")) != nullptr; }, 10s);
}

// A click once the page has read what it was reading (a rebuild between press and release would
// take the pressed button away).
void click_when_idle(PaneInALoop& loop, BluetoothPane& pane, std::string_view id) {
  ASSERT_TRUE(loop.frames_until([&] { return !pane.busy(); }, 10s));
  auto* widget = find_widget(pane, id);
  ASSERT_NE(widget, nullptr) << id;
  loop.click(*widget);
}

std::optional<std::string> focused_id(const PaneInALoop& loop) {
  const orvo_ui::Widget* focused = loop.focused();
  return focused ? focused->widget_id() : std::nullopt;
}

// Tab until the control has the keyboard focus (at most once round the page).
bool tab_to(PaneInALoop& loop, const std::string& id) {
  for (int i = 0; i < 60 && focused_id(loop) != id; ++i) loop.press(orvo_ui::NamedKey::Tab);
  return focused_id(loop) == id;
}

TEST(BluetoothRowsHold, ADeviceThatGoesAboveAStillPointerLeavesItsRowSayingSoAndTheClickActsOnTheRowAimedAt) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", kBusyBluetooth);
  auto service = five_devices();
  ASSERT_TRUE(service);
  BluetoothPane pane = BluetoothPane::create();
  PaneInALoop loop(pane, 1280, 900);
  ASSERT_TRUE(opened(loop, pane));
  const orvo_ui::Point aimed = find_widget(pane, control(kBuds, "disconnect"))->get_rect().center();
  loop.point_at(aimed);

  ASSERT_TRUE(service->remove(kTravelMouse));
  ASSERT_TRUE(loop.frames_until([&] { return pane.gone(kTravelMouse) && shows_text(pane, kGone); }, 10s));
  EXPECT_EQ(names_in_order(pane), kFive) << "the row that went keeps its place";
  EXPECT_EQ(find_widget(pane, control(kBuds, "disconnect"))->get_rect().center(), aimed) << "nothing below it moved";
  EXPECT_TRUE(shows_text(pane, "Travel Mouse"));
  EXPECT_FALSE(enabled(pane, control(kTravelMouse, "pair"))) << "its controls rest";
  EXPECT_FALSE(enabled(pane, control(kTravelMouse, "details")));
  EXPECT_TRUE(enabled(pane, control(kSpeaker, "pair")));

  ASSERT_TRUE(loop.frames_until([&] { return !pane.busy(); }, 10s));
  loop.click_at(aimed);
  ASSERT_TRUE(loop.frames_until([&] { return pane.notice() == "Disconnected Pixel Buds Pro."; }, 20s))
      << pane.notice().value_or("(no notice)");
  EXPECT_FALSE(service->flag(kSpeaker, "Paired")) << "the device below is left alone";
  EXPECT_EQ(pane.pairing(), std::nullopt);

  // The person's own Refresh takes the row that went away.
  click_when_idle(loop, pane, "settings.bluetooth.refresh");
  ASSERT_TRUE(loop.frames_until([&] { return pane.notice() == "Bluetooth devices refreshed."; }, 10s))
      << pane.notice().value_or("(no notice)");
  EXPECT_EQ(names_in_order(pane),
            (std::vector<std::string>{"Keyboard", "Intruder Headset", "Pixel Buds Pro", "Zed Speaker"}));
  EXPECT_FALSE(shows_text(pane, kGone));
  EXPECT_FALSE(pane.gone(kTravelMouse));
}

TEST(BluetoothRowsHold, AForgetQuestionEndsWhenItsDeviceGoes) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", kBusyBluetooth);
  auto service = five_devices();
  ASSERT_TRUE(service);
  BluetoothPane pane = BluetoothPane::create();
  PaneInALoop loop(pane, 1280, 900);
  ASSERT_TRUE(opened(loop, pane));
  click_when_idle(loop, pane, control(kBuds, "details"));
  ASSERT_TRUE(loop.frames_until([&] { return find_widget(pane, control(kBuds, "forget")) != nullptr; }, 10s));
  click_when_idle(loop, pane, control(kBuds, "forget"));
  const std::string keep = "settings.bluetooth.keep." + bluetooth_device_segment(kBuds);
  ASSERT_TRUE(loop.frames_until([&] { return label(pane, keep) == "Cancel"; }, 10s));
  EXPECT_TRUE(shows_text(pane, "Forget Pixel Buds Pro? This removes its bond and keys."));

  ASSERT_TRUE(service->remove(kBuds));
  ASSERT_TRUE(loop.frames_until([&] { return pane.gone(kBuds); }, 10s));
  EXPECT_EQ(pane.pending_forget(), std::nullopt);
  EXPECT_EQ(pane.notice(), "Pixel Buds Pro is no longer available.") << "the question is not left asking";
  EXPECT_EQ(label(pane, control(kBuds, "forget")), "Forget…");
  EXPECT_FALSE(enabled(pane, control(kBuds, "forget")));
  EXPECT_EQ(find_widget(pane, keep), nullptr);
  EXPECT_EQ(find_widget(pane, "settings.bluetooth.confirm_forget." + bluetooth_device_segment(kBuds)), nullptr);
  EXPECT_FALSE(enabled(pane, control(kBuds, "disconnect")));
}

// Needs the toolkit to keep the focus on a control that rests while it has it.
TEST(BluetoothRowsHold, TheKeyboardFocusOnARowThatGoesStaysThereAndItsKeysActOnNoOtherDevice) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", kBusyBluetooth);
  auto service = five_devices();
  ASSERT_TRUE(service);
  BluetoothPane pane = BluetoothPane::create();
  PaneInALoop loop(pane, 1280, 900);
  ASSERT_TRUE(opened(loop, pane));

  // Intruder Headset's Pair, then it goes: Space reaches nothing.
  const std::string pair = control(kIntruder, "pair");
  ASSERT_TRUE(tab_to(loop, pair));
  ASSERT_TRUE(service->remove(kIntruder));
  ASSERT_TRUE(loop.frames_until([&] { return pane.gone(kIntruder); }, 10s));
  EXPECT_EQ(focused_id(loop), pair);
  loop.press(orvo_ui::NamedKey::Space);
  loop.frame();
  EXPECT_EQ(pane.notice(), std::nullopt) << "nothing was started";
  EXPECT_EQ(pane.pairing(), std::nullopt);
  EXPECT_TRUE(service->flag(kBuds, "Connected")) << "Pixel Buds Pro is not disconnected";

  // Confirm forget on Pixel Buds Pro, which goes while a newcomer arrives: Enter pairs nothing.
  const std::string forget = control(kBuds, "forget");
  click_when_idle(loop, pane, control(kBuds, "details"));
  ASSERT_TRUE(loop.frames_until([&] { return find_widget(pane, forget) != nullptr; }, 10s));
  ASSERT_TRUE(tab_to(loop, forget));
  loop.press(orvo_ui::NamedKey::Space);
  const std::string keep = "settings.bluetooth.keep." + bluetooth_device_segment(kBuds);
  ASSERT_TRUE(loop.frames_until([&] { return label(pane, keep) == "Cancel"; }, 10s));
  ASSERT_EQ(focused_id(loop), keep)
      << "the question's focus starts on its Cancel";
  ASSERT_TRUE(service->remove(kBuds));
  service->add("FF:FF:FF:FF:FF:FF", "Newcomer");
  ASSERT_TRUE(loop.frames_until([&] { return pane.gone(kBuds) && shows_text(pane, "Newcomer"); }, 10s));
  EXPECT_EQ(focused_id(loop), forget) << "the focus stays on the row that went";
  loop.press(orvo_ui::NamedKey::Enter);
  loop.frame();
  EXPECT_EQ(pane.pairing(), std::nullopt);
  EXPECT_FALSE(service->flag(kNewcomer, "Paired"));
  EXPECT_EQ(pane.notice(), "Pixel Buds Pro is no longer available.");
  EXPECT_TRUE(service->flag(kKeyboard, "Paired") == false && service->flag(kSpeaker, "Paired") == false);
}

TEST(BluetoothRowsHold, PairOnADeviceThatLeftWhileTheServiceWasBusyAnswersThatItIsNoLongerAvailable) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", kBusyBluetooth);
  auto service = five_devices();
  ASSERT_TRUE(service);
  panes::testing::PaneHome home;
  const std::filesystem::path held = home.root() / "held";
  const std::filesystem::path release = home.root() / "release";
  BluetoothPane pane = BluetoothPane::create();
  PaneInALoop loop(pane, 1280, 900);
  ASSERT_TRUE(opened(loop, pane));

  // Another program removes Intruder Headset, and the service then answers nothing until released.
  auto removal = std::async(std::launch::async, [&] {
    auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
    if (!client) return std::string("no bus");
    auto done = client->call<>(kMockRoot, kMockInterface, "RemoveDeviceAndHold", 90s, std::string("hci0"),
                               std::string("BB:BB:BB:BB:BB:BB"), held.string(), release.string());
    return done ? std::string() : done.error().text();
  });
  const auto let_go = [&] { std::ofstream(release).flush(); };
  ASSERT_TRUE(loop.frames_until([&] { return std::filesystem::exists(held); }, 10s)) << (let_go(), "never held");
  EXPECT_FALSE(pane.gone(kIntruder)) << "the page cannot know yet";
  ASSERT_TRUE(enabled(pane, control(kIntruder, "pair")));
  loop.click(*find_widget(pane, control(kIntruder, "pair")));  // the read under way waits for the service
  const bool started = loop.frames_until([&] { return pane.pairing() == kIntruder; }, 10s);
  let_go();
  ASSERT_TRUE(started);
  EXPECT_EQ(removal.get(), "");

  ASSERT_TRUE(loop.frames_until([&] { return !pane.pairing(); }, 30s));
  EXPECT_EQ(pane.notice(), "Intruder Headset is no longer available.");
  ASSERT_TRUE(loop.frames_until([&] { return pane.gone(kIntruder); }, 10s));
  EXPECT_EQ(names_in_order(pane), kFive);
}

// Every control of a row that went rests, its details included, and its place is kept; the picture
// is written beside the test for a look.
TEST(BluetoothRowsHold, EveryControlOfARowThatWentRests) {
  constexpr const char* kPhone = "/org/bluez/hci0/dev_B2";
  constexpr const char* kMouse = "/org/bluez/hci0/dev_C3";
  auto fake = std::make_shared<testing::FakeBluetooth>();
  fake->list = {testing::device(kPhone, "Phone", true, true), testing::device(kMouse, "Mouse", true, false)};
  fake->adapter_powered = true;
  PaneHarness harness;
  BluetoothPane pane =
      BluetoothPane::create(fake).with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell());
  PaneInALoop loop(pane, 960, 700);
  ASSERT_TRUE(loop.frames_until([&] { return !pane.busy() && pane.devices().size() == 2; }, 10s));
  click_when_idle(loop, pane, control(kPhone, "details"));
  ASSERT_TRUE(loop.frames_until([&] { return find_widget(pane, control(kPhone, "forget")) != nullptr; }, 10s));
  const std::vector<std::string> phone{control(kPhone, "disconnect"), control(kPhone, "details"),
                                       "settings.bluetooth.trusted.dev_B2", "bluetooth.alias.dev_B2",
                                       "settings.bluetooth.rename.dev_B2", control(kPhone, "forget")};
  for (const auto& id : phone) EXPECT_TRUE(enabled(pane, id)) << id;
  const auto press = [&](std::string_view word) {
    (void)pane.own_document()->put(orvo_doc::kRoot, bluetooth_device_key(kMouse, word),
                                   orvo_doc::ScalarValue::boolean(true));
  };
  press("connect");
  ASSERT_TRUE(loop.frames_until([&] { return !pane.busy() && pane.notice() == "Connected Mouse."; }, 10s));
  const orvo_ui::Point mouse = find_widget(pane, control(kMouse, "details"))->get_rect().center();

  // Phone goes; the read after Mouse's next action finds it gone.
  fake->edit([](auto& f) { f.list.erase(f.list.begin()); });
  press("disconnect");
  ASSERT_TRUE(loop.frames_until([&] { return pane.gone(kPhone) && pane.notice() == "Disconnected Mouse."; }, 10s));
  for (const auto& id : phone) EXPECT_FALSE(enabled(pane, id)) << id;
  EXPECT_TRUE(shows_text(pane, kGone));
  EXPECT_EQ(find_widget(pane, control(kMouse, "details"))->get_rect().center(), mouse);

  orvo_ui::TextRenderer text(orvo_ui::TextRenderer::Metrics::Fonts);
  settings::testing::lay_out(pane, text, 960, 700);
  EXPECT_TRUE(settings::testing::write_picture(pane, text, 960, 700, "bluetooth_gone_row.png", "bluetooth gone row"));
}

// The same answer for each call a row makes, when its device left while the call was made; a call
// that fails while the device is still listed keeps its own sentence.
TEST(BluetoothRowsHold, ACallOnADeviceThatLeftMeanwhileAnswersThatItIsNoLongerAvailable) {
  constexpr const char* kMouse = "/org/bluez/hci0/dev_BB";
  const Failure refused(orvo_runtime::FailureKind::Other, "org.freedesktop.DBus.Error.UnknownObject: no such object");
  struct Case {
    const char* word;
    void (*fail)(testing::FakeBluetooth&, const Failure&);
    const char* kept;  // the sentence while the device is still listed
  };
  const Case cases[] = {
      {"connect", [](auto& f, const Failure& e) { f.fail.connect = e; },
       "Could not connect Mouse: the system reported an error; the details are in the log. Check that it is awake and "
       "in range, then retry."},
      {"disconnect", [](auto& f, const Failure& e) { f.fail.connect = e; },
       "Could not disconnect Mouse: the system reported an error; the details are in the log. Check that it is awake "
       "and in range, then retry."},
      {"rename", [](auto& f, const Failure& e) { f.fail.alias = e; },
       "Could not rename Mouse: the system reported an error; the details are in the log"},
      {"pair", [](auto& f, const Failure& e) { f.fail.pair = e; },
       "Could not pair Mouse: the system reported an error; the details are in the log. Check that it is awake and in "
       "pairing mode, then retry."},
  };
  for (const auto& c : cases) {
    for (const bool leaves : {false, true}) {
      SCOPED_TRACE(std::string(c.word) + (leaves ? ", the device left" : ", the device stays"));
      auto fake = std::make_shared<testing::FakeBluetooth>();
      fake->list = {testing::device(kMouse, "Mouse", true, true)};
      fake->adapter_powered = true;
      PaneHarness harness;
      BluetoothPane pane = BluetoothPane::create(fake)
                               .with_pane_operation(harness.operation_cell())
                               .with_operation_status(harness.status_cell());
      ASSERT_TRUE(PaneHarness::passes_until(pane, [&] { return !pane.busy() && !pane.devices().empty(); }));
      // Gone from the service, not yet from the page: the row is still live.
      fake->edit([&](auto& f) {
        c.fail(f, refused);
        if (leaves) f.list.clear();
      });
      (void)pane.own_document()->put(orvo_doc::kRoot, bluetooth_device_key(kMouse, c.word),
                                     orvo_doc::ScalarValue::boolean(true));
      const std::string expected = leaves ? "Mouse is no longer available." : c.kept;
      EXPECT_TRUE(PaneHarness::passes_until(pane, [&] { return pane.notice() == expected; }))
          << pane.notice().value_or("(no notice)");
    }
  }
}

}  // namespace
}  // namespace settings::panes::bluetooth::rows_hold
