#include <gtest/gtest.h>

#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "os_actions/bluez.h"
#include "os_actions/dispatcher.h"

namespace {

using namespace std::chrono_literals;
namespace bluez = os_actions::bluez;

// The failure text, or "" for a success.
template <typename T>
std::string error_of(const std::expected<T, orvo_runtime::Failure>& result) {
  // Two overloads, because some calls fail with orvo_runtime::Failure and others with a plain
  // string.
  return result ? std::string() : result.error().text;
}
template <typename T>
std::string error_of(const std::expected<T, std::string>& result) {
  return result ? std::string() : result.error();
}

// These paths end in the same addresses that SetUp adds, with the colons turned into underscores.
constexpr const char* kKeyboard = "/org/bluez/hci0/dev_11_22_33_44_55_66";
constexpr const char* kHeadphones = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF";

// The Bluetooth service's stand-in with adapter hci0 and two unpaired devices.
class BluezChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = orvo_dbus_testing::StandInBus::start();
    // GTEST_SKIP in SetUp also skips the test body.
    if (!started) GTEST_SKIP() << "stand-in bus unavailable: " << started.error();
    bus_ = std::move(*started);
    if (auto mock = bus_->start_mock({"--template", "bluez5"}, "org.bluez"); !mock) {
      GTEST_SKIP() << "bluez5 stand-in unavailable: " << mock.error();
    }
    auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
    ASSERT_TRUE(client.has_value());
    client_.emplace(std::move(*client));
    ASSERT_TRUE(mock_call("AddAdapter", std::string("hci0"), std::string("laptop")));
    ASSERT_TRUE(mock_call("AddDevice", std::string("hci0"), std::string("11:22:33:44:55:66"), std::string("Keyboard")));
    ASSERT_TRUE(mock_call("AddDevice", std::string("hci0"), std::string("AA:BB:CC:DD:EE:FF"), std::string("Headphones")));
  }

  template <typename... In>
  bool mock_call(std::string_view method, const In&... in) {
    // Calls a method of the org.bluez.Mock interface on "/" with a 2 s limit, and reports only
    // whether it succeeded.
    return client_->call<std::string>(orvo_dbus::Target{"org.bluez", "/"}, "org.bluez.Mock", method, 2s, in...).has_value();
  }

  bool adapter_flag(const char* name) {
    auto value = client_->property(orvo_dbus::Target{"org.bluez", "/org/bluez/hci0"}, "org.bluez.Adapter1", name);
    // A missing or non-boolean property reads as false.
    return value && orvo_dbus::get<bool>(*value).value_or(false);
  }

  bluez::BluetoothDevice device(std::string_view path) {
    auto listed = bluez::devices();
    EXPECT_TRUE(listed.has_value());
    // A device that is not listed is recorded as a failure and a default device is returned, so
    // the test can go on.
    for (auto& each : listed.value_or(std::vector<bluez::BluetoothDevice>{})) {
      if (each.path == path) return each;
    }
    ADD_FAILURE() << "no device " << path;
    return {};
  }

  std::unique_ptr<orvo_dbus_testing::StandInBus> bus_;
  std::optional<orvo_dbus::Connection> client_;
};

TEST_F(BluezChanges, PowerAndDiscoveryFollowTheAdapter) {
  EXPECT_EQ(bluez::has_adapter(), true);
  EXPECT_EQ(bluez::is_powered(), true);
  EXPECT_EQ(bluez::is_scanning(), false);

  ASSERT_TRUE(bluez::set_powered(false).has_value());
  EXPECT_FALSE(adapter_flag("Powered"));
  EXPECT_EQ(bluez::is_powered(), false);
  // The dispatcher powers the adapter back on, which is checked through the raw property.
  ASSERT_TRUE(os_actions::RealDispatcher().set_bluetooth(true).has_value());
  EXPECT_TRUE(adapter_flag("Powered"));

  // The stand-in refuses discovery until a filter was set, as a check that one always is.
  auto started = bluez::start_scan();
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_TRUE(adapter_flag("Discovering"));
  EXPECT_EQ(bluez::is_scanning(), true);
  ASSERT_TRUE(bluez::stop_scan().has_value());
  EXPECT_FALSE(adapter_flag("Discovering"));
}

TEST_F(BluezChanges, PairConnectsAndPairingAgainGivesTheServiceWords) {
  auto paired = bluez::pair(kKeyboard);
  ASSERT_TRUE(paired.has_value()) << paired.error();
  EXPECT_EQ(*paired, std::nullopt);
  EXPECT_TRUE(device(kKeyboard).paired);

  auto again = bluez::pair(kKeyboard);
  ASSERT_FALSE(again.has_value());
  // The service's own error words are passed through.
  EXPECT_EQ(again.error().text, "Device already paired");
  EXPECT_TRUE(bluez::cancel_pairing(kHeadphones).has_value());
}

TEST_F(BluezChanges, ConnectAndDisconnectReportRefusals) {
  const os_actions::RealDispatcher dispatcher;
  // The order matters: a disconnect before any connect is refused, and so is a second connect.
  EXPECT_EQ(error_of(bluez::disconnect(kHeadphones)), "Not Connected");
  ASSERT_TRUE(dispatcher.connect_bluetooth(kHeadphones).has_value());
  EXPECT_EQ(error_of(bluez::connect(kHeadphones)), "Already Connected");
  ASSERT_TRUE(dispatcher.disconnect_bluetooth(kHeadphones).has_value());
  EXPECT_EQ(error_of(dispatcher.disconnect_bluetooth(kHeadphones)), "Not Connected");
  // A path with no device behind it fails.
  EXPECT_FALSE(bluez::connect("/org/bluez/hci0/dev_00_00_00_00_00_00").has_value());
}

TEST_F(BluezChanges, TrustAliasAndForgetChangeTheDevice) {
  ASSERT_TRUE(bluez::set_trusted(kKeyboard, true).has_value());
  EXPECT_TRUE(device(kKeyboard).trusted);
  ASSERT_TRUE(bluez::set_alias(kKeyboard, " Desk keyboard ").has_value());
  // The alias is kept with its spaces, not trimmed.
  EXPECT_EQ(device(kKeyboard).name, " Desk keyboard ");

  ASSERT_TRUE(bluez::forget(kKeyboard).has_value());
  auto listed = bluez::devices();
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().path, kHeadphones);
  // A second forget fails because the device no longer exists.
  EXPECT_FALSE(bluez::forget(kKeyboard).has_value());
}

TEST(BluezWithoutAdapter, ReadsAndChangesSayWhy) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.bluez", "--template", "bluez5");
  // The fallback list has one entry, so a failed call would give size 1; only a successful empty
  // list gives 0.
  EXPECT_EQ(bluez::devices().value_or(std::vector<bluez::BluetoothDevice>{{}}).size(), 0u);
  EXPECT_EQ(bluez::has_adapter(), false) << "an answer, not a failure";
  EXPECT_EQ(error_of(bluez::is_powered()), "no Bluetooth adapter is present");
  EXPECT_EQ(error_of(bluez::is_scanning()), "no Bluetooth adapter is present");
  EXPECT_EQ(error_of(bluez::set_powered(true)), "no Bluetooth adapter is present");
  EXPECT_EQ(error_of(bluez::start_scan()), "no Bluetooth adapter is present");
}

TEST(BluezWithoutService, ReadsAndChangesSayTheServiceIsNotRunning) {
  ORVO_STAND_IN_BUS(bus);
  // No mock is started here, so the Bluetooth service is absent from the bus and every call gives
  // this sentence.
  constexpr std::string_view kStopped = "the Bluetooth service is not running";
  EXPECT_FALSE(bluez::devices().has_value());
  EXPECT_EQ(error_of(bluez::has_adapter()), kStopped);
  EXPECT_EQ(error_of(bluez::is_powered()), kStopped);
  EXPECT_EQ(error_of(bluez::is_scanning()), kStopped);
  EXPECT_EQ(error_of(bluez::start_scan()), kStopped);
  EXPECT_EQ(error_of(bluez::pair(kKeyboard)), kStopped);
  EXPECT_EQ(error_of(bluez::forget(kKeyboard)), kStopped);
}

}  // namespace
