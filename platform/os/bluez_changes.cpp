// Changes to the Bluetooth service over the system bus: adapter power and discovery, and the
// device operations (pair, connect, trust, rename, forget).
#include <cstdlib>
#include <mutex>
#include <optional>

#include "orvo_dbus/connection.h"
#include "os_actions/bluez.h"
#include "service_error.h"

namespace os_actions::bluez {
namespace {

using namespace std::chrono_literals;

constexpr const char* kService = "org.bluez";
constexpr const char* kAdapterInterface = "org.bluez.Adapter1";
constexpr const char* kDeviceInterface = "org.bluez.Device1";
constexpr std::string_view kServiceName = "the Bluetooth service";
constexpr std::string_view kNoAdapter = "no Bluetooth adapter is present";

// Pairing waits for the person to confirm on both sides; a connection may take a while to set up.
constexpr auto kPairTimeout = 120s;
constexpr auto kConnectTimeout = 30s;

// All failures here are attributed to the Bluetooth service, using the bus error's own wording.
orvo_runtime::Failure describe(const orvo_dbus::Error& error) { return error.failure(kServiceName); }

// The first adapter, in object path order; none when the service has no adapter.
std::expected<std::optional<std::string>, orvo_runtime::Failure> find_adapter(orvo_dbus::Connection& bus) {
  // No time limit is passed, so the connection's default timeout applies.
  auto objects = bus.managed_objects(orvo_dbus::Target{kService, "/"});
  if (!objects) return std::unexpected(describe(objects.error()));
  for (const auto& [path, interfaces] : *objects) {
    if (interfaces.contains(kAdapterInterface)) return std::string(path);
  }
  return std::nullopt;
}

// The first adapter; having none is a failure.
std::expected<std::string, orvo_runtime::Failure> first_adapter(orvo_dbus::Connection& bus) {
  auto adapter = find_adapter(bus);
  if (!adapter) return std::unexpected(adapter.error());
  // Tells a service that answered but has no adapter apart from a bus failure; the former gets a
  // plain message.
  if (!*adapter) return std::unexpected(std::string(kNoAdapter));
  return **adapter;
}

// Each action opens its own system bus connection; only discovery keeps one open.
std::expected<orvo_dbus::Connection, orvo_runtime::Failure> system_bus() {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return std::unexpected(describe(bus.error()));
  return std::move(*bus);
}

// Reads one boolean property of the first adapter. A value that is missing or not a bool is
// reported as not reported by the adapter.
std::expected<bool, orvo_runtime::Failure> adapter_flag(std::string_view name) {
  auto bus = system_bus();
  if (!bus) return std::unexpected(bus.error());
  auto adapter = first_adapter(*bus);
  if (!adapter) return std::unexpected(adapter.error());
  auto value = bus->property(orvo_dbus::Target{kService, *adapter}, kAdapterInterface, name);
  if (!value) return std::unexpected(describe(value.error()));
  auto flag = orvo_dbus::get<bool>(*value);
  // The property name goes straight into the message, e.g. "Powered is not reported by the
  // adapter".
  if (!flag) return std::unexpected(std::string(name) + " is not reported by the adapter");
  return *flag;
}

// Calls a Device1 method with no arguments on the device at path, with the timeout the caller
// gives.
Done device_call(std::string_view path, std::string_view method, std::chrono::milliseconds timeout) {
  auto bus = system_bus();
  if (!bus) return std::unexpected(bus.error());
  auto done = bus->call<>(orvo_dbus::Target{kService, std::string(path)}, kDeviceInterface, method, timeout);
  if (!done) return std::unexpected(describe(done.error()));
  return {};
}

// Sets one Device1 property on the device at path with the connection's default handling.
Done device_property(std::string_view path, std::string_view name, const sdbus::Variant& value) {
  auto bus = system_bus();
  if (!bus) return std::unexpected(bus.error());
  auto done = bus->set_property(orvo_dbus::Target{kService, std::string(path)}, kDeviceInterface, name, value);
  if (!done) return std::unexpected(describe(done.error()));
  return {};
}

// The connection that discovery runs on. The service ends a discovery when the client that started
// it leaves the bus, so it lives as long as the program; the mutex gives it to one thread at a time.
// It is opened again when the system bus's address changes (or the bus went away).
class DiscoveryConnection {
 public:
  Done call(std::string_view method) {
    std::lock_guard lock(mutex_);
    Done first = attempt(method);
    // A second attempt is made only when the first failed and marked the connection broken. Other
    // failures, such as a method the service refuses, are returned as they are. Example: after a
    // bus restart the first attempt fails with NoBus and drops bus_, and the retry opens a new
    // connection.
    if (first || !broken_) return first;
    return attempt(method);
  }

 private:
  static std::string bus_address() {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // An unset variable gives an empty string, which compares equal to an address_ recorded while
    // it was also unset.
    return address ? address : "";
  }

  Done attempt(std::string_view method) {
    // Cleared on every attempt, so only this attempt's failure decides whether call retries.
    broken_ = false;
    if (!bus_ || address_ != bus_address()) {
      bus_.reset();
      auto opened = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
      if (!opened) return std::unexpected(describe(opened.error()));
      bus_.emplace(std::move(*opened));
      // Recorded only after a successful open; a failed open leaves bus_ empty, so the next
      // attempt opens again.
      address_ = bus_address();
    }
    auto adapter = first_adapter(*bus_);
    if (!adapter) return fail_on(adapter.error());
    const orvo_dbus::Target target{kService, *adapter};
    if (method == "StartDiscovery") {
      // An empty filter dictionary is sent before each start, so discovery runs with the service's
      // default filter.
      auto filtered = bus_->call<>(target, kAdapterInterface, "SetDiscoveryFilter", orvo_dbus::kDefaultTimeout,
                                   std::map<std::string, sdbus::Variant>{});
      if (!filtered) return fail_on(filtered.error());
    }
    auto done = bus_->call<>(target, kAdapterInterface, method, orvo_dbus::kDefaultTimeout);
    if (!done) return fail_on(done.error());
    return {};
  }

  Done fail_on(const orvo_dbus::Error& error) { return fail_on(describe(error), error.name); }
  // name is empty for failures that have no bus error name, such as a missing adapter; those never
  // mark the connection broken.
  Done fail_on(orvo_runtime::Failure message, std::string_view name = {}) {
    // A connection the bus dropped is opened anew, once.
    if (orvo_dbus::failure_kind(name) == orvo_runtime::FailureKind::NoBus || name == "org.orvo.Error.Local") {
      broken_ = true;
      // Dropping bus_ forces the next attempt to open a fresh connection.
      bus_.reset();
    }
    return std::unexpected(std::move(message));
  }

  std::mutex mutex_;
  std::optional<orvo_dbus::Connection> bus_;
  std::string address_;
  // Set only by fail_on, for a dropped bus or a local bus error; call reads it to decide on the
  // one retry.
  bool broken_ = false;
};

DiscoveryConnection& discovery() {
  // Never deleted, so the connection is not torn down during static destruction. Initialising a
  // function-local static is thread-safe, so concurrent first calls share one object.
  static DiscoveryConnection* connection = new DiscoveryConnection();  // kept until the program ends
  return *connection;
}

}  // namespace

// Unlike the other actions, having no adapter is a successful false here, not a failure.
std::expected<bool, orvo_runtime::Failure> has_adapter() {
  auto bus = system_bus();
  if (!bus) return std::unexpected(bus.error());
  auto adapter = find_adapter(*bus);
  if (!adapter) return std::unexpected(adapter.error());
  return adapter->has_value();
}

std::expected<bool, orvo_runtime::Failure> is_powered() { return adapter_flag("Powered"); }
std::expected<bool, orvo_runtime::Failure> is_scanning() { return adapter_flag("Discovering"); }

Done set_powered(bool enabled) {
  auto bus = system_bus();
  if (!bus) return std::unexpected(bus.error());
  auto adapter = first_adapter(*bus);
  if (!adapter) return std::unexpected(adapter.error());
  // Powers the first adapter in object path order on or off.
  auto done = bus->set_property(orvo_dbus::Target{kService, *adapter}, kAdapterInterface, "Powered", sdbus::Variant(enabled));
  if (!done) return std::unexpected(describe(done.error()));
  return {};
}

// Start and stop both go through the one long-lived connection, so the stop comes from the same
// client that started discovery.
Done start_scan() { return discovery().call("StartDiscovery"); }
Done stop_scan() { return discovery().call("StopDiscovery"); }

// The outer error means pairing failed. A value holding a failure means pairing succeeded but
// connecting did not, and the pairing stands. Example: Pair succeeds and Connect times out after
// 30 s, so the result is a value carrying that timeout.
std::expected<std::optional<orvo_runtime::Failure>, orvo_runtime::Failure> pair(std::string_view path) {
  if (auto paired = device_call(path, "Pair", kPairTimeout); !paired) return std::unexpected(paired.error());
  if (auto connected = device_call(path, "Connect", kConnectTimeout); !connected) return std::optional<orvo_runtime::Failure>(connected.error());
  return std::nullopt;
}

Done cancel_pairing(std::string_view path) { return device_call(path, "CancelPairing", orvo_dbus::kDefaultTimeout); }
Done connect(std::string_view path) { return device_call(path, "Connect", kConnectTimeout); }
Done disconnect(std::string_view path) { return device_call(path, "Disconnect", kConnectTimeout); }

Done set_trusted(std::string_view path, bool trusted) { return device_property(path, "Trusted", sdbus::Variant(trusted)); }
Done set_alias(std::string_view path, std::string_view alias) {
  return device_property(path, "Alias", sdbus::Variant(std::string(alias)));
}

Done forget(std::string_view path) {
  auto bus = system_bus();
  if (!bus) return std::unexpected(bus.error());
  // The device's own Adapter property names which adapter to remove it from, so forget works for
  // devices on any adapter, not only the first.
  auto adapter = bus->property(orvo_dbus::Target{kService, std::string(path)}, kDeviceInterface, "Adapter");
  if (!adapter) return std::unexpected(describe(adapter.error()));
  auto adapter_path = orvo_dbus::get<sdbus::ObjectPath>(*adapter);
  // A reply that is not an object path is reported as the device not naming its adapter.
  if (!adapter_path) return std::unexpected(std::string("the device does not name its adapter"));
  auto done = bus->call<>(orvo_dbus::Target{kService, *adapter_path}, kAdapterInterface, "RemoveDevice",
                          orvo_dbus::kDefaultTimeout, sdbus::ObjectPath(std::string(path)));
  if (!done) return std::unexpected(describe(done.error()));
  return {};
}

}  // namespace os_actions::bluez
