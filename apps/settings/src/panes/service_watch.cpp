/*
 * Follows a D-Bus service through a shared Seen record: the name watch's callback stores presence
 * and sets `fresh`, the signal callback sets `devices_changed`, and each then wakes the interface
 * with a WakeHandle. The pane's pass reads that record through follow, take_change and
 * take_devices_changed, which clear the flags with exchange so each change is told once. A default
 * watch has a Seen but no watchers, so presence stays -1 and no flag is ever set.
 */
#include "panes/service_watch.h"

#include <utility>

#include "orvo_dbus/name_watch.h"
#include "orvo_ui/wake.h"

namespace settings::panes {

ServiceWatch::ServiceWatch() : seen_(std::make_shared<Seen>()) {}

ServiceWatch ServiceWatch::on_bus(ServiceBus bus, std::string name, const std::vector<DeviceSignal>& signals) {
  ServiceWatch watch;
  const auto on = bus == ServiceBus::System ? orvo_dbus::Bus::System : orvo_dbus::Bus::Session;
  if (!signals.empty()) {
    std::vector<orvo_dbus::SignalMatch> matches;
    for (const auto& signal : signals) matches.push_back({name, signal.path, signal.interface, signal.member});
    // The callbacks hold the shared_ptr to Seen, not the watch, so they stay valid after the
    // returned watch is moved.
    watch.signals_ = std::make_unique<orvo_dbus::ServiceSignals>(on, std::move(matches), [seen = watch.seen_] {
      seen->devices_changed = true;
      orvo_ui::WakeHandle{}.wake();
    });
  }
  watch.watch_ = std::make_unique<orvo_dbus::NameWatch>(on, std::move(name), [seen = watch.seen_](bool present) {
    seen->presence = present ? 1 : 0;
    seen->fresh = true;
    orvo_ui::WakeHandle{}.wake();
  });
  return watch;
}

ServiceWatch::ServiceWatch(ServiceWatch&&) noexcept = default;
ServiceWatch& ServiceWatch::operator=(ServiceWatch&&) noexcept = default;
ServiceWatch::~ServiceWatch() = default;

ServiceWatch::Change ServiceWatch::follow(ServicePresence& presence) {
  // The fresh flag is consumed even when no change is told, e.g. a present report while the page
  // already holds the service present.
  if (!seen_ || !seen_->fresh.exchange(false)) return Change::None;
  const int now = seen_->presence;
  if (now == 1 && presence.missing()) {
    presence.appeared();
    // The read the page makes now also finds what the signals so far announced.
    seen_->devices_changed = false;
    return Change::Appeared;
  }
  if (now == 0 && !presence.missing()) {
    presence.vanished();
    seen_->devices_changed = false;
    return Change::Vanished;
  }
  return Change::None;
}

bool ServiceWatch::take_devices_changed() { return seen_ && seen_->devices_changed.exchange(false); }

// Shares the fresh flag with follow, so a pane uses one or the other; whichever is called first
// takes the report.
std::optional<bool> ServiceWatch::take_change() {
  if (!seen_ || !seen_->fresh.exchange(false)) return std::nullopt;
  return seen_->presence == 1;
}

std::optional<bool> ServiceWatch::present() const {
  if (!seen_ || seen_->presence < 0) return std::nullopt;
  return seen_->presence == 1;
}

}  // namespace settings::panes
