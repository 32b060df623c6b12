/*
 * Builds the network pane's per-item document keys by appending an ssid, uuid, interface or name
 * to a fixed dotted prefix. It turns the service's enum values into the labels the pane shows, and
 * parses typed text into trimmed lists or optional strings. The profile helpers read a span of
 * saved profiles without changing it, so callers can filter and label the same profiles in any
 * order.
 */
#include "panes/network/network_keys.h"

#include <fmt/format.h>

#include "orvo_runtime/text.h"

namespace settings::panes::network {

namespace net = os_actions::network;

// The ssid goes in as given, with no escaping, so an ssid "a.b" yields "network.connect.a.b", a
// key with one more dotted part.
std::string connect_key(std::string_view ssid) { return fmt::format("network.connect.{}", ssid); }
std::string join_key(std::string_view ssid) { return fmt::format("network.join.{}", ssid); }
std::string share_key(std::string_view uuid) { return fmt::format("network.profile.share.{}", uuid); }
std::string forget_key(std::string_view uuid) { return fmt::format("network.profile.forget.{}", uuid); }
std::string autoconnect_key(std::string_view uuid) { return fmt::format("network.profile.autoconnect.{}", uuid); }
// A two-part suffix: uuid "u1" and field "dns" give "network.ipv4.u1.dns".
std::string ipv4_key(std::string_view uuid, std::string_view field) {
  return fmt::format("network.ipv4.{}.{}", uuid, field);
}
std::string wired_device_key(std::string_view interface) { return fmt::format("network.wired.{}", interface); }
std::string vpn_key(std::string_view name) { return fmt::format("network.vpn.{}", name); }
std::string vpn_tool_key(std::string_view name) { return fmt::format("network.vpn.brellon.{}", name); }
std::string policy_key(std::string_view uuid) { return fmt::format("network.profile.policy.{}", uuid); }
std::string metered_key(std::string_view uuid) { return fmt::format("network.profile.metered.{}", uuid); }
std::string mac_key(std::string_view uuid) { return fmt::format("network.profile.mac.{}", uuid); }
std::string proxy_key(std::string_view uuid) { return fmt::format("network.profile.proxy.{}", uuid); }

std::string profile_label(const net::SavedNetworkProfile& profile) {
  // With name "Home" and a uuid starting "3f2a9c1e", the label is "Home · 3f2a9c1e"; a uuid
  // shorter than 8 characters appears whole.
  return fmt::format("{} · {}", profile.name, orvo_runtime::text::first_characters(profile.uuid, 8));
}

std::string_view metered_label(net::Metered metered) {
  switch (metered) {
    case net::Metered::Metered: return "Metered";
    case net::Metered::Unmetered: return "Unmetered";
    // Automatic leaves the switch, so the return below covers it and any value outside the listed
    // enumerators.
    case net::Metered::Automatic: break;
  }
  return "Automatic";
}

std::string_view mac_policy_label(net::MacPolicy policy) {
  switch (policy) {
    case net::MacPolicy::Random: return "Random each connection";
    case net::MacPolicy::Stable: return "Stable per network";
    // Permanent, like any value not listed, falls through to the final return.
    case net::MacPolicy::Permanent: break;
  }
  return "Permanent hardware address";
}

std::string_view connectivity_label(net::Connectivity connectivity) {
  switch (connectivity) {
    case net::Connectivity::Offline: return "Offline";
    case net::Connectivity::Portal: return "Sign-in required";
    case net::Connectivity::Limited: return "Limited connectivity";
    case net::Connectivity::Full: return "Connected to the internet";
    // NotTested and any unlisted value share the fallback text below.
    case net::Connectivity::NotTested: break;
  }
  return "Connectivity not checked";
}

std::optional<std::string> first_nonblank_line(std::span<const std::string> lines) {
  for (const std::string& line : lines) {
    // Only ASCII whitespace is trimmed here, and the trimmed copy is returned, not the original
    // line.
    if (const std::string_view trimmed = orvo_runtime::text::trim_ascii_whitespace(line); !trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

std::vector<std::string> typed_list(std::string_view text) {
  std::vector<std::string> pieces;
  // The bound counts kept pieces only, so empty pieces never use up the limit of 17.
  while (pieces.size() < kTypedListLimit) {
    const std::size_t comma = text.find(',');
    // With no comma left, substr(0, npos) takes the rest of the text. Tracing "a, ,b": the pieces
    // are "a", then "" (dropped), then "b".
    const std::string_view piece = orvo_runtime::text::trim_unicode_whitespace(text.substr(0, comma));
    if (!piece.empty()) pieces.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return pieces;
}

std::optional<std::string> typed_optional(std::string_view text) {
  // Unicode whitespace is trimmed, so text that is all spaces gives nullopt.
  const std::string_view trimmed = orvo_runtime::text::trim_unicode_whitespace(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::vector<std::string> network_profile_choices(std::span<const net::SavedNetworkProfile> profiles) {
  std::vector<std::string> labels;
  labels.reserve(profiles.size());
  for (const auto& profile : profiles) labels.push_back(profile_label(profile));
  return labels;
}

std::vector<net::SavedNetworkProfile> profiles_of_kind(std::span<const net::SavedNetworkProfile> profiles,
                                                      std::string_view kind) {
  std::vector<net::SavedNetworkProfile> matching;
  for (const auto& profile : profiles) {
    // Kinds are compared as exact strings, such as kWirelessKind; matching profiles are copied out
    // in their input order.
    if (profile.kind == kind) matching.push_back(profile);
  }
  return matching;
}

}  // namespace settings::panes::network
