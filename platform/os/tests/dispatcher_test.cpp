/*
 * Checks that the base Dispatcher answers every control call with a failure whose text is a fixed
 * sentence for that feature. It also checks that a subclass replacing one method changes only that
 * method. Each slot pairs a call with the sentence it must return, and the two mute calls share
 * one sentence.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "os_actions/dispatcher.h"

namespace os_actions {
namespace {

TEST(Dispatcher, SlotsNotYetFilledAnswerTheirSentence) {
  struct Slot {
    // Calls are stored as functions of a const Dispatcher, so one instance can be handed to every
    // slot in turn.
    std::function<DispatchResult(const Dispatcher&)> call;
    std::string_view sentence;
  };
  const Slot slots[] = {
      {[](const Dispatcher& d) { return d.set_brightness(40); }, "Brightness control is not available on this system."},
      {[](const Dispatcher& d) { return d.set_volume(40); }, "Volume control is not available on this system."},
      {[](const Dispatcher& d) { return d.set_wifi(true); }, "Wi-Fi control is not available on this system."},
      {[](const Dispatcher& d) { return d.set_bluetooth(true); }, "Bluetooth control is not available on this system."},
      {[](const Dispatcher& d) { return d.connect_bluetooth("/org/bluez/hci0/dev_00"); },
       "Connecting Bluetooth devices is not available on this system."},
      {[](const Dispatcher& d) { return d.disconnect_bluetooth("/org/bluez/hci0/dev_00"); },
       "Disconnecting Bluetooth devices is not available on this system."},
      {[](const Dispatcher& d) { return d.set_wired(false); }, "Wired network control is not available on this system."},
      {[](const Dispatcher& d) { return d.set_airplane_mode(true); }, "Airplane mode is not available on this system."},
      {[](const Dispatcher& d) { return d.set_hotspot(true); }, "The Wi-Fi hotspot is not available on this system."},
      {[](const Dispatcher& d) { return d.set_mobile_broadband(true); }, "Mobile broadband is not available on this system."},
      {[](const Dispatcher& d) { return d.set_vpn_connection("Office", true); }, "VPN control is not available on this system."},
      {[](const Dispatcher& d) { return d.connect_wifi("HomeNet", orvo_secret::SecretString("pw")); },
       "Joining Wi-Fi networks is not available on this system."},
      {[](const Dispatcher& d) { return d.set_power_profile("balanced"); },
       "Power profile control is not available on this system."},
      {[](const Dispatcher& d) { return d.toggle_mute(); }, "Mute control is not available on this system."},
      {[](const Dispatcher& d) { return d.set_mute(true); }, "Mute control is not available on this system."},
  };
  // Pins the table's length, so adding or dropping a slot means updating this count as well.
  static_assert(std::size(slots) == 15);
  // A default-built Dispatcher stands for a system on which no control is provided.
  const Dispatcher provided;
  for (const Slot& slot : slots) {
    const DispatchResult answer = slot.call(provided);
    // The slot's sentence is streamed on failure, so a broken slot is named in the test output.
    ASSERT_FALSE(answer.has_value()) << slot.sentence;
    EXPECT_EQ(answer.error().text, slot.sentence);
  }
}

TEST(Dispatcher, ABackendOverridesOnlyItsOwnSlots) {
  // Overrides set_brightness only, so every other call still reaches the base class's sentence, as
  // the volume check shows.
  struct Brightness final : Dispatcher {
    DispatchResult set_brightness(float percent) const override {
      // A plain string error has to convert into the result's error type, since its text is read
      // back below.
      if (percent > 100) return std::unexpected(std::string("out of range"));
      return {};
    }
  };
  const Brightness brightness;
  EXPECT_TRUE(brightness.set_brightness(50).has_value());
  EXPECT_EQ(brightness.set_brightness(150).error().text, "out of range");
  EXPECT_EQ(brightness.set_volume(10).error().text, "Volume control is not available on this system.");
}

}  // namespace
}  // namespace os_actions
