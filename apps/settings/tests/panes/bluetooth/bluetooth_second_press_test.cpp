// The application started offscreen against the Bluetooth service's stand-in, clicked by its own
// script with real timing: a person who presses Forget… or Pair and then presses again at the same
// place, soon or a little later to be sure, confirms nothing. The question's Cancel stands where
// Forget… was; while a pairing runs, Pair rests where it was and Cancel pairing is elsewhere.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "../../door/mirrored_window.h"
#include "busy_stand_in.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_testing/wait.h"
#include "panes/bluetooth/bluetooth_keys.h"

namespace settings::panes::bluetooth::second_press {
namespace {

using namespace std::chrono_literals;
using namespace busy_stand_in;

constexpr const char* kKeyboard = "/org/bluez/hci0/dev_AA_AA_AA_AA_AA_AA";
constexpr const char* kBuds = "/org/bluez/hci0/dev_DD_DD_DD_DD_DD_DD";
constexpr std::string_view kOpenPage = "click 130 26\ntext bluetooth\nkey enter\n";

// The device's Pair, Details, Forget… and its question's Cancel.
std::string id(std::string_view word, std::string_view path) {
  return "settings.bluetooth." + std::string(word) + "." + bluetooth_device_segment(path);
}
std::string pair_id(std::string_view path) { return "settings.bluetooth." + bluetooth_device_segment(path) + ".pair"; }
std::string details_id(std::string_view path) { return id("details", path); }
std::string forget_id(std::string_view path) { return id("forget", path); }
std::string keep_id(std::string_view path) { return id("keep", path); }

enum class Asked { Forget, Pair };

struct Case {
  Asked asked;
  int gap_ms;
};

std::string name_of(const Case& c) {
  return std::string(c.asked == Asked::Forget ? "Forget" : "Pair") + "Again" + std::to_string(c.gap_ms) + "ms";
}
void PrintTo(const Case& c, std::ostream* out) { *out << name_of(c); }

// The stand-in with Keyboard (not paired), whose pairing waits for the person as a real one does,
// and Pixel Buds Pro (paired).
struct Service {
  orvo_dbus::Connection client;

  bool flag(const char* path, const char* name) {
    auto value = client.property(orvo_dbus::Target{"org.bluez", path}, "org.bluez.Device1", name);
    return value && orvo_dbus::get<bool>(*value).value_or(false);
  }
  std::size_t calls(const char* path, const char* method) {
    auto calls = client.call<std::vector<sdbus::Struct<std::uint64_t, std::vector<sdbus::Variant>>>>(
        {"org.bluez", path}, "org.freedesktop.DBus.Mock", "GetMethodCalls", 5s, std::string(method));
    EXPECT_TRUE(calls.has_value()) << method;
    return calls ? std::get<0>(*calls).size() : 0;
  }
};

class BluetoothSecondPress : public ::testing::TestWithParam<Case> {};

TEST_P(BluetoothSecondPress, ASecondClickWhereTheAskingButtonWasConfirmsNothing) {
  const Case c = GetParam();
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", kBusyBluetooth);
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  ASSERT_TRUE(client.has_value());
  Service service{std::move(*client)};
  ASSERT_TRUE(service.client.call<std::string>(kMockRoot, kMockInterface, "AddAdapter", 2s, std::string("hci0"),
                                               std::string("laptop")));
  for (const auto& [address, name] : {std::pair{"AA:AA:AA:AA:AA:AA", "Keyboard"}, {"DD:DD:DD:DD:DD:DD", "Pixel Buds Pro"}}) {
    ASSERT_TRUE(service.client.call<std::string>(kMockRoot, kMockInterface, "AddDevice", 2s, std::string("hci0"),
                                                 std::string(address), std::string(name)));
  }
  ASSERT_TRUE(service.client.call<>(kMockRoot, kMockInterface, "PairDevice", 2s, std::string("hci0"),
                                    std::string("DD:DD:DD:DD:DD:DD"), std::int32_t{0x240404}));
  door_tests::OffscreenApp app;
  const auto held = app.home() / "pairing-held";
  const auto release = app.home() / "pairing-released";
  ASSERT_TRUE(service.client.call<>(kMockRoot, kMockInterface, "HoldPairing", 2s, std::string(kKeyboard),
                                    held.string(), release.string()));

  // Where the asking button stands, as the application lays the page out.
  std::string details;
  std::string asking;
  {
    door_tests::MirroredWindow window(app, 1280, 800);
    window.run(std::string(kOpenPage));
    ASSERT_TRUE(window.shows(details_id(kBuds)) && window.shows(pair_id(kKeyboard)));
    details = window.click(details_id(kBuds));
    if (c.asked == Asked::Forget) {
      window.run(details);
      ASSERT_TRUE(window.shows(forget_id(kBuds)));
      asking = window.click(forget_id(kBuds));
    } else {
      asking = window.click(pair_id(kKeyboard));
    }
  }

  const auto clicked = app.home() / "clicked";
  const auto finish = app.home() / "finish";
  std::string script(kOpenPage);
  if (c.asked == Asked::Forget) {
    script += "wait " + details_id(kBuds) + " 60\n" + details + "\nwait " + forget_id(kBuds) + " 60\n";
  } else {
    script += "wait " + pair_id(kKeyboard) + " 60\n";
  }
  script += asking + "\nsleep " + std::to_string(c.gap_ms) + "\n" + asking + "\nsleep 1000\n";
  if (c.asked == Asked::Forget) {
    // Whatever the second click did, Forget… asks again at the same place: the clicks landed on it.
    script += "key escape\nwait " + forget_id(kBuds) + " 30\n" + asking + "\nwait " + keep_id(kBuds) + " 30\n";
  }
  script += "touch " + clicked.native() + "\nwait-file " + finish.native() + " 60\n";
  ASSERT_TRUE(app.start_script(script)) << app.process().err();
  ASSERT_TRUE(orvo_testing::wait_until([&] { return std::filesystem::exists(clicked); }, 90s)) << app.process().err();

  if (c.asked == Asked::Forget) {
    EXPECT_TRUE(service.flag(kBuds, "Paired")) << "the bond is kept";
    EXPECT_EQ(service.calls("/org/bluez/hci0", "RemoveDevice"), 0u);
  } else {
    ASSERT_TRUE(std::filesystem::exists(held)) << "the first click started the pairing";
    std::ofstream(release).put('\n');
    EXPECT_TRUE(orvo_testing::wait_until([&] { return service.flag(kKeyboard, "Paired"); }, 20s));
    EXPECT_EQ(service.calls(kKeyboard, "CancelPairing"), 0u) << "the pairing was not cancelled";
  }
  EXPECT_TRUE(service.flag(kBuds, "Paired")) << "no other device was touched";
  std::ofstream(finish).put('\n');
  EXPECT_EQ(app.process().wait({}, 60s), 0) << app.process().err();
}

INSTANTIATE_TEST_SUITE_P(Gaps, BluetoothSecondPress,
                         ::testing::Values(Case{Asked::Forget, 150}, Case{Asked::Forget, 700}, Case{Asked::Forget, 1500},
                                           Case{Asked::Pair, 150}, Case{Asked::Pair, 700}, Case{Asked::Pair, 1500}),
                         [](const ::testing::TestParamInfo<Case>& info) { return name_of(info.param); });

}  // namespace
}  // namespace settings::panes::bluetooth::second_press
