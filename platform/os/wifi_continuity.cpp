/*
 * Every call answers kUnavailable: the two free functions return it at once, and
 * WifiContinuityBackend's methods only forward to them.
 */
#include "os_actions/wifi_continuity.h"

namespace os_actions::continuity {

WifiContinuityReply wifi_continuity_command(const WifiContinuityRequest&) { return std::unexpected(kUnavailable); }

std::expected<void, std::string> wifi_continuity_reachable() { return std::unexpected(kUnavailable); }

WifiContinuityReply WifiContinuityBackend::command(const WifiContinuityRequest& request) const {
  return wifi_continuity_command(request);
}

std::expected<void, std::string> WifiContinuityBackend::reachable() const { return wifi_continuity_reachable(); }

}  // namespace os_actions::continuity
