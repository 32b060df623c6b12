#include "orvo_dbus/name_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "orvo_runtime/named_thread.h"

namespace orvo_dbus {

namespace name_watch_detail {
class BusWatcherOwner;
}

struct NameWatch::Subscriber {
  std::string name;
  Changed changed;
  std::shared_ptr<name_watch_detail::BusWatcherOwner> owner;
};

struct ServiceSignals::Listener {
  std::vector<std::string> rules;
  // The service each rule's signals must come from, in the order of `rules`.
  std::vector<std::string> senders;
  Told told;
  std::shared_ptr<name_watch_detail::BusWatcherOwner> owner;
  // The burst being held: when its first and its latest signal arrived. Watch thread only.
  std::optional<std::chrono::steady_clock::time_point> first, latest;
};

namespace {

using namespace std::chrono_literals;

constexpr auto kReopenInterval = 2s;
// The bus itself answers these; a bus that does not must not hold the watch thread long.
constexpr std::uint64_t kBusCallTimeoutUsec = 1'000'000;

std::string rule_of(const SignalMatch& signal) {
  return fmt::format("type='signal',sender='{}',path='{}',interface='{}',member='{}'", signal.sender, signal.path,
                     signal.interface, signal.member);
}

// The shorter of two poll time limits (-1: none).
int sooner(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

namespace name_watch_detail {

// What the watch thread and the watches share. The thread keeps it alive while it runs, so a
// watch dropped on the interface thread never waits for the thread to end.
class WatchState {
 public:
  explicit WatchState(Bus bus) : bus_(bus), event_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~WatchState() {
    if (event_fd_ >= 0) ::close(event_fd_);
  }

  void add(std::shared_ptr<NameWatch::Subscriber> subscriber) {
    std::optional<bool> known;
    {
      std::lock_guard lock(mutex_);
      subscribers_.push_back(subscriber);
      known = known_presence(subscriber->name);
    }
    // A name another watch already follows is answered at once.
    if (known) {
      std::lock_guard delivering(delivery_);
      subscriber->changed(*known);
    }
    poke();
  }

  void remove(const NameWatch::Subscriber* subscriber) {
    std::lock_guard delivering(delivery_);
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [subscriber](const auto& s) { return s.get() == subscriber; });
    poke();
  }

  void add(std::shared_ptr<ServiceSignals::Listener> listener) {
    {
      std::lock_guard lock(mutex_);
      listeners_.push_back(std::move(listener));
    }
    poke();
  }

  void remove(const ServiceSignals::Listener* listener) {
    std::lock_guard delivering(delivery_);
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [listener](const auto& l) { return l.get() == listener; });
    poke();
  }

  std::optional<bool> present(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return known_presence(name);
  }

  void stop() {
    stopping_ = true;
    poke();
  }

  void run() {
    std::unique_ptr<sdbus::IConnection> connection;
    std::map<std::string, sdbus::Slot> matches;
    std::map<std::string, sdbus::Slot> signal_matches;
    while (!stopping_) {
      if (!connection) {
        connection = open();
        if (!connection) {
          matches.clear();
          signal_matches.clear();
          for (const auto& name : wanted()) deliver(name, false);
          wait_for(-1, 0, static_cast<int>(std::chrono::milliseconds(kReopenInterval).count()));
          continue;
        }
      }
      try {
        follow(*connection, matches);
        follow_signals(*connection, signal_matches);
        while (connection->processPendingRequest()) {
        }
        resolve_owner_changes(*connection);
        note_signals(*connection);
        tell_bursts_due();
        const auto poll_data = connection->getEventLoopPollData();
        wait_for(poll_data.fd, poll_data.events, sooner(poll_timeout_ms(poll_data.timeout_usec), until_burst_due_ms()));
      } catch (const std::exception&) {
        // The bus went away: every name is absent until it is back.
        matches.clear();
        signal_matches.clear();
        connection.reset();
        for (const auto& name : wanted()) deliver(name, false);
      }
    }
  }

 private:
  std::optional<bool> known_presence(const std::string& name) const {
    const auto it = known_.find(name);
    return it == known_.end() ? std::nullopt : it->second;
  }

  void poke() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(event_fd_, &one, sizeof one);
  }

  std::set<std::string> wanted() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> names;
    for (const auto& subscriber : subscribers_) names.insert(subscriber->name);
    return names;
  }

  std::unique_ptr<sdbus::IConnection> open() const {
    try {
      return bus_ == Bus::System ? sdbus::createSystemBusConnection() : sdbus::createSessionBusConnection();
    } catch (const std::exception&) {
      return nullptr;
    }
  }

  // One match per wanted name, and a first answer for a name newly followed.
  void follow(sdbus::IConnection& connection, std::map<std::string, sdbus::Slot>& matches) {
    const auto names = wanted();
    std::erase_if(matches, [&names](const auto& match) { return !names.contains(match.first); });
    for (const auto& name : names) {
      if (matches.contains(name)) continue;
      const std::string rule = fmt::format(
          "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
          "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='{}'",
          name);
      matches.emplace(name, connection.addMatch(rule, [this](sdbus::Message& message) {
        std::string changed_name, old_owner, new_owner;
        message >> changed_name >> old_owner >> new_owner;
        owner_changes_.emplace_back(std::move(changed_name), !new_owner.empty());
      }));
      deliver(name, has_owner(connection, name) || activatable(connection, name));
    }
    {
      std::lock_guard lock(mutex_);
      std::erase_if(known_, [&names](const auto& entry) { return !names.contains(entry.first); });
    }
  }

  std::vector<std::shared_ptr<ServiceSignals::Listener>> listeners() const {
    std::lock_guard lock(mutex_);
    return listeners_;
  }

  // One match per distinct signal that any listener follows.
  void follow_signals(sdbus::IConnection& connection, std::map<std::string, sdbus::Slot>& matches) {
    std::map<std::string, std::string> senders;
    for (const auto& listener : listeners()) {
      for (std::size_t i = 0; i < listener->rules.size(); ++i) senders.emplace(listener->rules[i], listener->senders[i]);
    }
    std::erase_if(matches, [&senders](const auto& match) { return !senders.contains(match.first); });
    for (const auto& [rule, sender] : senders) {
      if (matches.contains(rule)) continue;
      matches.emplace(rule, connection.addMatch(rule, [this, rule](sdbus::Message& message) {
        arrived_.emplace(rule, message.getSender());
      }));
    }
    rule_senders_ = std::move(senders);
  }

  // Starts or extends the burst of each listener that follows a signal that arrived from its
  // service. The bus sends the connection every signal some match of it asks for, and the library
  // runs each match whose path, interface and member fit without comparing a service's name with
  // the unique name that sent the signal: the same signal of another program (another service's
  // InterfacesAdded, say) would be taken for the service's own. Each sender is compared here with
  // the name's owner, asked once per pass.
  void note_signals(sdbus::IConnection& connection) {
    if (arrived_.empty()) return;
    std::map<std::string, std::optional<std::string>> owners;
    std::set<std::string> genuine;
    for (const auto& [rule, sent_by] : std::exchange(arrived_, {})) {
      const auto service = rule_senders_.find(rule);
      if (service == rule_senders_.end()) continue;
      const std::string& name = service->second;
      if (!name.starts_with(':') && !owners.contains(name)) owners.emplace(name, owner_of(connection, name));
      const std::optional<std::string> owner = name.starts_with(':') ? std::optional(name) : owners.at(name);
      if (owner && *owner == sent_by) genuine.insert(rule);
    }
    if (genuine.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& listener : listeners()) {
      const bool follows = std::any_of(listener->rules.begin(), listener->rules.end(),
                                       [&genuine](const std::string& rule) { return genuine.contains(rule); });
      if (!follows) continue;
      if (!listener->first) listener->first = now;
      listener->latest = now;
    }
  }

  static std::chrono::steady_clock::time_point burst_due(const ServiceSignals::Listener& listener) {
    return std::min(*listener.latest + ServiceSignals::kSignalPause, *listener.first + ServiceSignals::kSignalHold);
  }

  void tell_bursts_due() {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard delivering(delivery_);
    for (const auto& listener : listeners()) {
      if (!listener->first || burst_due(*listener) > now) continue;
      listener->first.reset();
      listener->latest.reset();
      listener->told();
    }
  }

  int until_burst_due_ms() const {
    std::optional<std::chrono::steady_clock::time_point> due;
    for (const auto& listener : listeners()) {
      if (listener->first) due = std::min(due.value_or(burst_due(*listener)), burst_due(*listener));
    }
    if (!due) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
  }

  // Signals are only noted while sd-bus dispatches them; the calls they need are made here.
  void resolve_owner_changes(sdbus::IConnection& connection) {
    for (auto& [name, owned] : std::exchange(owner_changes_, {})) {
      deliver(name, owned || activatable(connection, name));
    }
  }

  // The unique name that owns `name` now; none when nobody does or the bus does not say.
  static std::optional<std::string> owner_of(sdbus::IConnection& connection, const std::string& name) {
    try {
      auto proxy = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
      auto call = proxy->createMethodCall("org.freedesktop.DBus", "GetNameOwner");
      call << name;
      auto reply = proxy->callMethod(call, kBusCallTimeoutUsec);
      std::string owner;
      reply >> owner;
      return owner;
    } catch (const sdbus::Error&) {
      return std::nullopt;
    }
  }

  static bool has_owner(sdbus::IConnection& connection, const std::string& name) {
    auto proxy = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    auto call = proxy->createMethodCall("org.freedesktop.DBus", "NameHasOwner");
    call << name;
    auto reply = proxy->callMethod(call, kBusCallTimeoutUsec);
    bool owned = false;
    reply >> owned;
    return owned;
  }

  static bool activatable(sdbus::IConnection& connection, const std::string& name) {
    auto proxy = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    auto call = proxy->createMethodCall("org.freedesktop.DBus", "ListActivatableNames");
    auto reply = proxy->callMethod(call, kBusCallTimeoutUsec);
    std::vector<std::string> names;
    reply >> names;
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  void deliver(const std::string& name, bool present) {
    std::lock_guard delivering(delivery_);
    std::vector<std::shared_ptr<NameWatch::Subscriber>> told;
    {
      std::lock_guard lock(mutex_);
      auto& known = known_[name];
      if (known == present) return;
      known = present;
      for (const auto& subscriber : subscribers_) {
        if (subscriber->name == name) told.push_back(subscriber);
      }
    }
    for (const auto& subscriber : told) subscriber->changed(present);
  }

  static int poll_timeout_ms(std::uint64_t absolute_usec) {
    if (absolute_usec == UINT64_MAX) return -1;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto now_usec = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
    if (absolute_usec <= now_usec) return 0;
    return static_cast<int>(std::min<std::uint64_t>((absolute_usec - now_usec + 999) / 1000, 60'000));
  }

  void wait_for(int fd, short events, int timeout_ms) {
    pollfd fds[2] = {{event_fd_, POLLIN, 0}, {fd, events, 0}};
    ::poll(fds, fd >= 0 ? 2 : 1, timeout_ms);
    std::uint64_t drained = 0;
    [[maybe_unused]] const auto read = ::read(event_fd_, &drained, sizeof drained);
  }

  const Bus bus_;
  const int event_fd_;
  std::atomic<bool> stopping_{false};
  // Held while subscribers are told, so that a watch removed is never told afterwards.
  std::mutex delivery_;
  mutable std::mutex mutex_;  // guards subscribers_ and known_
  std::vector<std::shared_ptr<NameWatch::Subscriber>> subscribers_;
  std::map<std::string, std::optional<bool>> known_;
  std::vector<std::shared_ptr<ServiceSignals::Listener>> listeners_;  // guarded by mutex_
  // Only the watch thread touches these.
  std::vector<std::pair<std::string, bool>> owner_changes_;
  // The signals that arrived since the last pass, by rule, with the unique name that sent each.
  std::set<std::pair<std::string, std::string>> arrived_;
  // The service each followed rule names.
  std::map<std::string, std::string> rule_senders_;
};

// Keeps a bus's watch thread running while any watch of that bus lives; the last one stops it.
class BusWatcherOwner {
 public:
  explicit BusWatcherOwner(Bus bus) : state_(std::make_shared<WatchState>(bus)) {
    std::thread([state = state_, work = orvo_runtime::DetachedWork(), bus] {
      orvo_runtime::set_current_thread_name(bus == Bus::System ? "dbus-names-sys" : "dbus-names-ses");
      state->run();
    }).detach();
  }
  ~BusWatcherOwner() { state_->stop(); }

  WatchState& state() { return *state_; }

  static std::shared_ptr<BusWatcherOwner> of(Bus bus) {
    // Kept for the life of the process (never destroyed): a page's worker may still let go of its
    // watch while the process exits.
    struct Owners {
      std::mutex mutex;
      std::weak_ptr<BusWatcherOwner> of_bus[2];
    };
    static Owners& owners = *new Owners;
    std::lock_guard lock(owners.mutex);
    auto& slot = owners.of_bus[bus == Bus::System ? 0 : 1];
    auto owner = slot.lock();
    if (!owner) {
      owner = std::make_shared<BusWatcherOwner>(bus);
      slot = owner;
    }
    return owner;
  }

 private:
  std::shared_ptr<WatchState> state_;
};

}  // namespace name_watch_detail

using name_watch_detail::BusWatcherOwner;

NameWatch::NameWatch(Bus bus, std::string name, Changed changed)
    : subscriber_(std::make_shared<Subscriber>(Subscriber{std::move(name), std::move(changed), BusWatcherOwner::of(bus)})) {
  subscriber_->owner->state().add(subscriber_);
}

NameWatch::NameWatch(NameWatch&&) noexcept = default;
NameWatch& NameWatch::operator=(NameWatch&& other) noexcept {
  if (this != &other) {
    if (subscriber_) subscriber_->owner->state().remove(subscriber_.get());
    subscriber_ = std::move(other.subscriber_);
  }
  return *this;
}

NameWatch::~NameWatch() {
  if (subscriber_) subscriber_->owner->state().remove(subscriber_.get());
}

std::optional<bool> NameWatch::present() const {
  if (!subscriber_) return std::nullopt;
  return subscriber_->owner->state().present(subscriber_->name);
}

ServiceSignals::ServiceSignals(Bus bus, std::vector<SignalMatch> signals, Told told)
    : listener_(std::make_shared<Listener>()) {
  for (const auto& signal : signals) {
    listener_->rules.push_back(rule_of(signal));
    listener_->senders.push_back(signal.sender);
  }
  listener_->told = std::move(told);
  listener_->owner = BusWatcherOwner::of(bus);
  listener_->owner->state().add(listener_);
}

ServiceSignals::ServiceSignals(ServiceSignals&&) noexcept = default;
ServiceSignals& ServiceSignals::operator=(ServiceSignals&& other) noexcept {
  if (this != &other) {
    if (listener_) listener_->owner->state().remove(listener_.get());
    listener_ = std::move(other.listener_);
  }
  return *this;
}

ServiceSignals::~ServiceSignals() {
  if (listener_) listener_->owner->state().remove(listener_.get());
}

}  // namespace orvo_dbus
