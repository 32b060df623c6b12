/*
 * Routes user-facing system actions to the OS backends. Every base Dispatcher method ignores its
 * arguments and returns a "not available on this system" error, so the base class changes nothing
 * on the system. RealDispatcher defines the same actions and forwards each to the matching
 * display, network, bluez, audio or power function. It returns that function's result unchanged,
 * so errors reach the caller in the backend's own words.
 */
#include "os_actions/dispatcher.h"

#include "os_actions/audio.h"
#include "os_actions/bluez.h"
#include "os_actions/display.h"
#include "os_actions/network.h"
#include "os_actions/power.h"

namespace os_actions {
namespace {

// Appends a fixed ending to the feature phrase, e.g. "Mute control" gives "Mute control is not
// available on this system."
DispatchResult unavailable(std::string_view what) {
  return std::unexpected(std::string(what) + " is not available on this system.");
}

}  // namespace

DispatchResult Dispatcher::set_brightness(float) const { return unavailable("Brightness control"); }
DispatchResult Dispatcher::set_volume(float) const { return unavailable("Volume control"); }
DispatchResult Dispatcher::set_wifi(bool) const { return unavailable("Wi-Fi control"); }
DispatchResult Dispatcher::set_bluetooth(bool) const { return unavailable("Bluetooth control"); }
DispatchResult Dispatcher::connect_bluetooth(std::string_view) const { return unavailable("Connecting Bluetooth devices"); }
DispatchResult Dispatcher::disconnect_bluetooth(std::string_view) const {
  return unavailable("Disconnecting Bluetooth devices");
}
DispatchResult Dispatcher::set_wired(bool) const { return unavailable("Wired network control"); }
DispatchResult Dispatcher::set_airplane_mode(bool) const { return unavailable("Airplane mode"); }
DispatchResult Dispatcher::set_hotspot(bool) const { return unavailable("The Wi-Fi hotspot"); }
DispatchResult Dispatcher::set_mobile_broadband(bool) const { return unavailable("Mobile broadband"); }
DispatchResult Dispatcher::set_vpn_connection(std::string_view, bool) const { return unavailable("VPN control"); }
DispatchResult Dispatcher::connect_wifi(std::string_view, const std::optional<orvo_secret::SecretString>&) const {
  return unavailable("Joining Wi-Fi networks");
}
DispatchResult Dispatcher::set_power_profile(std::string_view) const { return unavailable("Power profile control"); }
// toggle_mute and set_mute use the same phrase, so both give the same message.
DispatchResult Dispatcher::toggle_mute() const { return unavailable("Mute control"); }
DispatchResult Dispatcher::set_mute(bool) const { return unavailable("Mute control"); }

// The percent goes to display unchanged; display rejects values outside 0 to 100.
DispatchResult RealDispatcher::set_brightness(float percent) const { return display::set_brightness(percent); }
DispatchResult RealDispatcher::set_wifi(bool enabled) const { return network::set_wifi(enabled); }
// Bluetooth on and off set the first adapter's Powered property. Connect and disconnect take the
// device's object path as the device string.
DispatchResult RealDispatcher::set_bluetooth(bool enabled) const { return bluez::set_powered(enabled); }
DispatchResult RealDispatcher::connect_bluetooth(std::string_view device) const { return bluez::connect(device); }
DispatchResult RealDispatcher::disconnect_bluetooth(std::string_view device) const { return bluez::disconnect(device); }
DispatchResult RealDispatcher::set_wired(bool enabled) const { return network::set_wired(enabled); }
DispatchResult RealDispatcher::set_airplane_mode(bool enabled) const { return network::set_airplane_mode(enabled); }
DispatchResult RealDispatcher::set_hotspot(bool enabled) const { return network::set_hotspot(enabled); }
DispatchResult RealDispatcher::set_mobile_broadband(bool enabled) const { return network::set_mobile_broadband(enabled); }
DispatchResult RealDispatcher::set_vpn_connection(std::string_view name, bool enabled) const {
  return network::set_vpn_connection(name, enabled);
}
DispatchResult RealDispatcher::connect_wifi(std::string_view ssid,
                                            const std::optional<orvo_secret::SecretString>& passphrase) const {
  // When join_wait_ is set it replaces network's default wait for the join to finish.
  return network::connect_wifi(ssid, passphrase, join_wait_.value_or(network::kConnectionWait));
}
DispatchResult RealDispatcher::set_volume(float percent) const { return audio::set_volume(percent); }
DispatchResult RealDispatcher::toggle_mute() const { return audio::toggle_mute(); }
DispatchResult RealDispatcher::set_mute(bool muted) const { return audio::set_mute(muted); }
// The profile name is passed through unchecked; the power backend decides what is valid.
DispatchResult RealDispatcher::set_power_profile(std::string_view profile) const {
  return power::set_power_profile(profile);
}

}  // namespace os_actions
