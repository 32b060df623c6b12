#pragma once
// The power-profile service's stand-in (dbusmock's power_profiles_daemon template) as the Power
// page's tests drive it on a private system bus: its names, a hold on each profile change or on
// every read of its properties until the test lets it go, and the profile it has active.
#include <chrono>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "harness/freeze_watch.h"
#include "orvo_dbus/connection.h"

namespace settings::panes::power::stand_in {

inline constexpr const char* kService = "net.hadess.PowerProfiles";
inline constexpr const char* kObject = "/net/hadess/PowerProfiles";

// Replaces the stand-in's Properties method `name` with `body`, the hold of a HeldCall.
inline ::testing::AssertionResult replace_properties_method(std::string_view name, std::string_view in,
                                                            std::string_view out, const std::string& body) {
  using namespace std::chrono_literals;
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!client) return ::testing::AssertionFailure() << client.error().text();
  auto added = client->call<>(orvo_dbus::Target{kService, kObject}, "org.freedesktop.DBus.Mock", "AddMethod", 2s,
                              std::string("org.freedesktop.DBus.Properties"), std::string(name), std::string(in),
                              std::string(out), body);
  if (!added) return ::testing::AssertionFailure() << added.error().text();
  return ::testing::AssertionSuccess();
}

// From now on the stand-in holds each profile change until `held` lets it go, then makes it.
inline ::testing::AssertionResult hold_changes(const panes::testing::HeldCall& held) {
  return replace_properties_method("Set", "ssv", "", held.python_body("self.Set(args[0], args[1], args[2])\n"));
}

// From now on every read of the stand-in's properties waits until `stall` lets it go: the service
// is busy for as long as the test keeps it so.
inline ::testing::AssertionResult stall_reads(const panes::testing::HeldCall& stall) {
  return replace_properties_method("Get", "ss", "v", stall.python_body("ret = self.Get(args[0], args[1])\n"));
}

// The profile the stand-in has active, or a word saying why it could not be read.
inline std::string active_on_service() {
  auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!client) return "(no bus)";
  auto active = client->property({kService, kObject}, kService, "ActiveProfile");
  return active ? active->get<std::string>() : "(unread)";
}

}  // namespace settings::panes::power::stand_in
