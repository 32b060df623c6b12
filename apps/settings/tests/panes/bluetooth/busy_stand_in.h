#pragma once
// The Bluetooth service's stand-in that a test can keep busy (fixtures/busy_bluetooth.py) and the
// devices its tests name.
#include <string>

#include "orvo_dbus/connection.h"

namespace settings::panes::bluetooth::busy_stand_in {

inline const std::string kBusyBluetooth =
    std::string(ORVO_SOURCE_DIR) + "/apps/settings/tests/panes/bluetooth/fixtures/busy_bluetooth.py";
inline const orvo_dbus::Target kMockRoot{"org.bluez", "/"};
inline constexpr const char* kMockInterface = "org.bluez.Mock";
inline constexpr const char* kIntruder = "/org/bluez/hci0/dev_BB_BB_BB_BB_BB_BB";
inline constexpr const char* kTravelMouse = "/org/bluez/hci0/dev_CC_CC_CC_CC_CC_CC";

}  // namespace settings::panes::bluetooth::busy_stand_in
