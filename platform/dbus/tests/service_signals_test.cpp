// Following a service's signals on the shared watch connection: a burst is told once, only the
// service's own signals count, and a dropped follower is told nothing more.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "orvo_dbus/connection.h"
#include "orvo_dbus/name_watch.h"
#include "orvo_dbus_testing/stand_in_bus.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kBluez = "org.bluez";
constexpr const char* kOther = "org.example.Other";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";

// Waits until `counter` reaches `at_least`; at most five seconds.
bool reaches(const std::atomic<int>& counter, int at_least) {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (counter < at_least && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  return counter >= at_least;
}

struct Emitter {
  // Gives the stand-in owning `service` a method that sends `count` InterfacesRemoved signals from
  // "/" in one go, as a service does when an adapter with its devices goes.
  explicit Emitter(const char* service) : service(service) {
    client.emplace(std::move(*orvo_dbus::Connection::open(orvo_dbus::Bus::System)));
    const std::string code =
        "for i in range(args[0]):\n"
        "    self.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesRemoved', 'oas', "
        "[dbus.ObjectPath('/org/bluez/hci0/dev_%d' % i), ['org.bluez.Device1']])\n";
    auto added = client->call<>({service, "/"}, kMock, "AddMethod", 2s, std::string(kObjectManager), std::string("Burst"),
                                std::string("u"), std::string(""), code);
    EXPECT_TRUE(added.has_value()) << added.error().text();
  }
  void burst(std::uint32_t count) {
    auto sent = client->call<>({service, "/"}, kObjectManager, "Burst", 2s, count);
    EXPECT_TRUE(sent.has_value()) << sent.error().text();
  }
  std::string service;
  std::optional<orvo_dbus::Connection> client;
};

const std::vector<orvo_dbus::SignalMatch> kBluezDevices = {
    {kBluez, "/", kObjectManager, "InterfacesAdded"},
    {kBluez, "/", kObjectManager, "InterfacesRemoved"},
};

TEST(DbusServiceSignals, ABurstOfTheServicesSignalsIsToldOnceAndAnotherSendersNotAtAll) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kBluez, "--template", "bluez5");
  ORVO_STAND_IN_MOCK(bus, kOther, "--system", kOther, "/", "org.example.Other");
  std::atomic<int> told{0};
  orvo_dbus::ServiceSignals signals(orvo_dbus::Bus::System, kBluezDevices, [&told] { ++told; });
  // A follower of the other program's signals marks where the watch thread has come to: the
  // thread takes signals in the order the bus delivers them and tells a burst once it has paused,
  // so when a mark sent after a burst has been told, everything due for that burst has been told.
  std::atomic<int> marks{0};
  orvo_dbus::ServiceSignals marker(orvo_dbus::Bus::System, {{kOther, "/", kObjectManager, "InterfacesRemoved"}},
                                   [&marks] { ++marks; });
  Emitter bluez(kBluez);
  Emitter other(kOther);
  const auto mark = [&] {
    const int before = marks;
    other.burst(1);
    return reaches(marks, before + 1);
  };
  // The matches are in place once the watch thread has taken them: a first burst of each shows it.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while ((told == 0 || marks == 0) && std::chrono::steady_clock::now() < until) {
    bluez.burst(1);
    other.burst(1);
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_GT(told, 0) << "a signal of the service is told";
  ASSERT_GT(marks, 0) << "a signal of the other program is told to its own follower";
  ASSERT_TRUE(mark());
  told = 0;

  bluez.burst(20);
  ASSERT_TRUE(reaches(told, 1));
  ASSERT_TRUE(mark());
  EXPECT_LT(told, 20) << "twenty signals sent back to back are not told one by one";
  EXPECT_LE(told, 2);

  told = 0;
  other.burst(5);
  ASSERT_TRUE(mark());
  EXPECT_EQ(told, 0) << "the same signal from another program is not the service's";
  bluez.burst(1);
  ASSERT_TRUE(reaches(told, 1)) << "the service's own signal, sent after the other's";
  ASSERT_TRUE(mark());
  EXPECT_EQ(told, 1);
}

TEST(DbusServiceSignals, AFollowerDroppedIsToldNothingMoreWhileAnotherStillIs) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kBluez, "--template", "bluez5");
  std::atomic<int> kept{0}, dropped{0};
  orvo_dbus::ServiceSignals keeper(orvo_dbus::Bus::System, kBluezDevices, [&kept] { ++kept; });
  auto leaver = std::make_unique<orvo_dbus::ServiceSignals>(orvo_dbus::Bus::System, kBluezDevices, [&dropped] { ++dropped; });
  Emitter bluez(kBluez);
  const auto until = std::chrono::steady_clock::now() + 5s;
  while ((kept == 0 || dropped == 0) && std::chrono::steady_clock::now() < until) {
    bluez.burst(1);
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_GT(dropped, 0);
  leaver.reset();
  const int before = dropped;
  // Two bursts apart: once the second has been told to the follower kept, the first is long due,
  // so a dropped follower still listening would have been told it.
  kept = 0;
  bluez.burst(3);
  ASSERT_TRUE(reaches(kept, 1)) << "the follower kept is still told";
  const int first = kept;
  bluez.burst(1);
  ASSERT_TRUE(reaches(kept, first + 1));
  EXPECT_EQ(dropped, before);
}

}  // namespace
