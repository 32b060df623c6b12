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
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

}  // namespace orvo_dbus
