#pragma once
// Whether a service is on its bus, followed while someone asks. All watches of one bus share one
// listening connection on its own thread, with one match rule per watched name
// (org.freedesktop.DBus.NameOwnerChanged with arg0 = the name): while nothing changes the thread
// sleeps in poll and costs nothing. The connection and its thread end with the last watch of
// their bus.
//
// A name counts as present when it has an owner or when the bus can start its service on demand
// (an activatable name: a service that exits when idle is not gone). Without a bus every name is
// absent; the thread then tries to open the bus again every two seconds.
//
// The same connection also listens for signals a page wants to follow (a service's devices arriving
// or leaving), with one match rule per distinct signal however many follow it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvo_dbus/connection.h"

namespace orvo_dbus {

class NameWatch {
 public:
  // Told each new presence of the name, the first answer included, on the bus's watch thread:
  // keep it short (set a flag, wake a loop). It is never called after the watch is dropped.
  using Changed = std::function<void(bool present)>;

  NameWatch(Bus bus, std::string name, Changed changed);
  NameWatch(NameWatch&&) noexcept;
  NameWatch& operator=(NameWatch&&) noexcept;
  ~NameWatch();

  // The presence the watch knows now; none before the bus first answered about the name.
  std::optional<bool> present() const;

  struct Subscriber;

 private:
  std::shared_ptr<Subscriber> subscriber_;
};

// One signal: sent by `sender` (a well-known name: whichever program owns it then) from `path`.
struct SignalMatch {
  std::string sender;
  std::string path;
  std::string interface;
  std::string member;
};

// Told, on the bus's watch thread, that any of its signals arrived. Signals come in bursts (an
// adapter and its devices, a service exporting what it found at start): a burst is told once, when
// the signals have paused for kSignalPause, and at the latest kSignalHold after its first signal, so
// a steady stream is still told.
class ServiceSignals {
 public:
  static constexpr std::chrono::milliseconds kSignalPause{100};
  static constexpr std::chrono::milliseconds kSignalHold{500};

  // Keep it short (set a flag, wake a loop). It is never called after the watch is dropped.
  using Told = std::function<void()>;

  ServiceSignals(Bus bus, std::vector<SignalMatch> signals, Told told);
  ServiceSignals(ServiceSignals&&) noexcept;
  ServiceSignals& operator=(ServiceSignals&&) noexcept;
  ~ServiceSignals();

  struct Listener;

 private:
  std::shared_ptr<Listener> listener_;
};

}  // namespace orvo_dbus
