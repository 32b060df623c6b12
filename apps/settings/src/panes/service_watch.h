#pragma once
// How an open page follows its D-Bus service coming and going without any input. The pane keeps one
// ServiceWatch per service beside its ServicePresence; the watch follows the service's well-known
// bus name on the shared watch of its bus (orvo_dbus::NameWatch), and the signals by which the
// service says its devices arrived or left (orvo_dbus::ServiceSignals), and wakes the window when
// either changes, so the pane's next pass calls `follow`:
//
//   switch (watch_.follow(presence_)) {
//     case ServiceWatch::Change::Appeared: reload(); break;   // read the service; controls are live
//     case ServiceWatch::Change::Vanished: forget_state(); break;  // caption back, lists emptied
//     case ServiceWatch::Change::None: break;
//   }
//   if (watch_.take_devices_changed()) reload();   // read the service again
//
// A service claims its name before it has exported its devices, so the read made when it appears
// may find none; the signals that follow bring the read that finds them.
//
// A watch costs nothing while nothing changes. A pane given a backend that is not the machine
// (tests' backends in memory) gets a default watch, which never reports.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panes/service_presence.h"

namespace orvo_dbus {
class NameWatch;
class ServiceSignals;
}

namespace settings::panes {

enum class ServiceBus { System, Session };

class ServiceWatch {
 public:
  enum class Change { None, Appeared, Vanished };

  // A signal of the service that says its devices changed: sent from `path` as `interface`.`member`.
  struct DeviceSignal {
    std::string path;
    std::string interface;
    std::string member;
  };

  // Never reports.
  ServiceWatch();
  // Follows `name` ("org.bluez") on `bus`, and the service's `signals`, each sent by the name's owner.
  static ServiceWatch on_bus(ServiceBus bus, std::string name, const std::vector<DeviceSignal>& signals = {});
  ServiceWatch(ServiceWatch&&) noexcept;
  ServiceWatch& operator=(ServiceWatch&&) noexcept;
  ~ServiceWatch();

  // Puts what the watch saw since the last call to `presence`: Appeared when the service came while
  // the page held it missing (the presence answers now; the pane reads the service), Vanished when
  // it went while the page held it present (the presence is missing now; the pane rests its
  // controls and drops what it can no longer know). None otherwise.
  Change follow(ServicePresence& presence);

  // Whether the service's devices arrived or left since the last call (a burst of signals is one
  // change), once; the pane reads the service again. A change told by `follow` covers the signals
  // before it.
  bool take_devices_changed();

  // For a service the page shows without a caption of its own: the presence the watch saw since the
  // last call, once; none when nothing changed.
  std::optional<bool> take_change();

  // What the bus says now: none before it answered, and always none for a watch that never reports.
  std::optional<bool> present() const;

 private:
  struct Seen {
    std::atomic<int> presence{-1};  // -1 not told yet, 0 absent, 1 present
    std::atomic<bool> fresh{false};
    std::atomic<bool> devices_changed{false};
  };
  std::shared_ptr<Seen> seen_;
  std::unique_ptr<orvo_dbus::NameWatch> watch_;
  std::unique_ptr<orvo_dbus::ServiceSignals> signals_;
};

}  // namespace settings::panes
