/*
 * Reads and sets the power profile through the power-profiles service on the system bus. Each call
 * opens its own bus connection and reads or writes one property of the service's interface.
 * Profile names are turned into small numbers and back through kNames, and every bus error becomes
 * a failure that names the service.
 */
#include "os_actions/power.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>

#include "orvo_dbus/connection.h"
#include "service_error.h"

namespace os_actions::power {
namespace {

using namespace std::chrono_literals;

const orvo_dbus::Target kProfiles{"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"};
constexpr const char* kProfilesInterface = "net.hadess.PowerProfiles";
// The service answers from memory; a longer wait means it hangs.
constexpr auto kReadTimeout = 2s;
// A page stops waiting for a change sooner, at its own limit; the call waits on so that an answer
// that comes late is still seen, and the page can show what the service did.
constexpr auto kChangeTimeout = 60s;

// The index in this table is the profile number the callers use (0 power-saver, 1 balanced, 2
// performance); profile_name and profile_from_name both depend on this order.
constexpr std::array<std::string_view, 3> kNames{"power-saver", "balanced", "performance"};

orvo_runtime::Failure describe(const orvo_dbus::Error& error) { return error.failure("the power-profile service"); }

// Opens a fresh system-bus connection for each read, so no connection is kept between calls; a
// failure to open it or read the property names the power-profile service.
std::expected<sdbus::Variant, orvo_runtime::Failure> read(std::string_view property) {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return std::unexpected(describe(bus.error()));
  auto value = bus->property(kProfiles, kProfilesInterface, property, kReadTimeout);
  if (!value) return std::unexpected(describe(value.error()));
  return std::move(*value);
}

constexpr std::string_view kUnexpectedForm = "the power-profile service answered in an unexpected form";

}  // namespace

// A number past the table gives an empty name rather than a failure, e.g. 3 gives "".
std::string_view profile_name(std::uint8_t profile) { return profile < kNames.size() ? kNames[profile] : ""; }

std::optional<std::uint8_t> profile_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

std::expected<std::uint8_t, orvo_runtime::Failure> get_power_profile() {
  auto value = read("ActiveProfile");
  if (!value) return std::unexpected(value.error());
  const auto name = orvo_dbus::get<std::string>(*value);
  if (!name) return std::unexpected(std::string(kUnexpectedForm));
  const auto profile = profile_from_name(*name);
  // A name outside the three known ones is reported with the name itself in quotes.
  if (!profile) return std::unexpected("the power-profile service reports an unknown profile \"" + *name + "\"");
  return *profile;
}

// "Profiles" is a list of dictionaries. An entry without a "Profile" key, with a non-string value
// or with an unknown name is skipped, and a profile already listed is not added again, so the
// result keeps the service's order without duplicates.
std::expected<std::vector<std::uint8_t>, orvo_runtime::Failure> available_power_profiles() {
  auto value = read("Profiles");
  if (!value) return std::unexpected(value.error());
  using Entry = std::map<std::string, sdbus::Variant>;
  const auto entries = orvo_dbus::get<std::vector<Entry>>(*value);
  if (!entries) return std::unexpected(std::string(kUnexpectedForm));
  std::vector<std::uint8_t> profiles;
  for (const Entry& entry : *entries) {
    const auto it = entry.find("Profile");
    if (it == entry.end()) continue;
    const auto name = orvo_dbus::get<std::string>(it->second);
    const auto profile = name ? profile_from_name(*name) : std::nullopt;
    if (profile && std::find(profiles.begin(), profiles.end(), *profile) == profiles.end()) profiles.push_back(*profile);
  }
  return profiles;
}

std::expected<void, orvo_runtime::Failure> set_power_profile(std::string_view name) {
  // The name is checked before any bus connection is opened, so an unknown name fails without
  // contacting the service.
  if (!profile_from_name(name)) return std::unexpected("\"" + std::string(name) + "\" is not a power profile");
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return std::unexpected(describe(bus.error()));
  auto set = bus->set_property(kProfiles, kProfilesInterface, "ActiveProfile", sdbus::Variant(std::string(name)),
                               kChangeTimeout);
  if (!set) return std::unexpected(describe(set.error()));
  return {};
}

}  // namespace os_actions::power
