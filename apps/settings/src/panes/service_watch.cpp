#include "panes/service_watch.h"

#include <utility>

#include "orvo_dbus/name_watch.h"
#include "orvo_ui/wake.h"

namespace settings::panes {

ServiceWatch::ServiceWatch() : seen_(std::make_shared<Seen>()) {}

ServiceWatch ServiceWatch::on_bus(ServiceBus bus, std::string name) {
  ServiceWatch watch;
  watch.watch_ = std::make_unique<orvo_dbus::NameWatch>(
      bus == ServiceBus::System ? orvo_dbus::Bus::System : orvo_dbus::Bus::Session, std::move(name),
      [seen = watch.seen_](bool present) {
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
  if (!seen_ || !seen_->fresh.exchange(false)) return Change::None;
  const int now = seen_->presence;
  if (now == 1 && presence.missing()) {
    presence.appeared();
    return Change::Appeared;
  }
  if (now == 0 && !presence.missing()) {
    presence.vanished();
    return Change::Vanished;
  }
  return Change::None;
}

std::optional<bool> ServiceWatch::take_change() {
  if (!seen_ || !seen_->fresh.exchange(false)) return std::nullopt;
  return seen_->presence == 1;
}

std::optional<bool> ServiceWatch::present() const {
  if (!seen_ || seen_->presence < 0) return std::nullopt;
  return seen_->presence == 1;
}

}  // namespace settings::panes
