/*
 * Implements the value-returning D-Bus layer: opening a bus, sorting error names into failure
 * kinds and words for the user, the property and object-manager calls built on the header's call
 * template, and one-shot signal watches. Each sdbus-c++ exception these functions see is caught
 * and turned into an Error, and from_sdbus replaces the messages of Timeout and NoReply with fixed
 * words. A SignalWatch and its match callback share one State, which the callback holds only
 * weakly, so a signal that arrives after the watch is gone is ignored. wait pumps the connection
 * itself, so the watch is made before the call that triggers the signal and is waited on from the
 * same thread.
 */
#include "orvo_dbus/connection.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include <fmt/format.h>
#include <systemd/sd-bus.h>

namespace orvo_dbus {
namespace {

// Name for failures raised on this side, such as when the interactive-authorisation flag cannot be
// set on a message.
constexpr std::string_view kLocalError = "org.orvo.Error.Local";
constexpr std::string_view kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr std::string_view kObjectManagerInterface = "org.freedesktop.DBus.ObjectManager";

}  // namespace

// The checks run in a fixed order: bus names, a missing service, NoReply, timeouts, and only then
// the last dotted word for refusals. For example, "org.bluez.Error.NotAuthorized" ends in
// "NotAuthorized" and gives Refused, while "org.bluez.Error.Failed" gives Other.
orvo_runtime::FailureKind failure_kind(std::string_view error_name) {
  using orvo_runtime::FailureKind;
  if (error_name == kNoSystemBusError || error_name == kNoSessionBusError ||
      error_name == "org.freedesktop.DBus.Error.NoServer" || error_name == "org.freedesktop.DBus.Error.Disconnected") {
    return FailureKind::NoBus;
  }
  if (error_name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      error_name == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
      error_name == "org.freedesktop.DBus.Error.Spawn.ServiceNotFound") {
    return FailureKind::NotRunning;
  }
  // The bus answers NoReply for a call whose service left the bus before it answered; a call that
  // runs out of its own time limit ends with Timeout on this side.
  if (error_name == "org.freedesktop.DBus.Error.NoReply") return FailureKind::Stopped;
  if (error_name == "org.freedesktop.DBus.Error.Timeout" || error_name == "org.freedesktop.DBus.Error.TimedOut") {
    return FailureKind::TimedOut;
  }
  // Refusals keep their last word whichever service sends them (the bus, the authority, BlueZ).
  const auto dot = error_name.rfind('.');
  // A name without a dot is compared whole.
  const std::string_view last = dot == std::string_view::npos ? error_name : error_name.substr(dot + 1);
  for (const std::string_view refusal : {"AccessDenied", "InteractiveAuthorizationRequired", "AuthFailed",
                                         "NotAuthorized", "PermissionDenied"}) {
    if (last == refusal) return FailureKind::Refused;
  }
  return FailureKind::Other;
}

// Example: a ServiceUnknown error with service "the Bluetooth service" gives NotRunning, the words
// "the Bluetooth service is not running" and that service as subject. A NoBus name names the
// session bus only when it is kNoSessionBusError, so NoServer and Disconnected name the system
// bus. Timeout, Refused and Other keep text() and an empty subject.
orvo_runtime::Failure Error::failure(std::string_view service) const {
  using orvo_runtime::FailureKind;
  const FailureKind which = kind();
  std::string subject;
  if (which == FailureKind::NoBus) {
    subject = name == kNoSessionBusError ? "the session message bus" : "the system message bus";
  } else if (which == FailureKind::NotRunning || which == FailureKind::Stopped) {
    subject = std::string(service);
  }
  std::string words = text();
  if (which == FailureKind::NotRunning) words = std::string(service) + " is not running";
  if (which == FailureKind::Stopped) words = std::string(service) + " stopped before it answered";
  return orvo_runtime::Failure{which, std::move(words), std::move(subject)};
}

std::string Error::text() const { return message.empty() ? name : message; }

bool Error::service_missing() const {
  return name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

Connection::Connection(std::unique_ptr<sdbus::IConnection> connection) : connection_(std::move(connection)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

namespace {

// sd-bus says "Failed to open bus (No such file or directory)": keep the reason in parentheses.
std::string open_failure_reason(std::string message) {
  // rfind takes the last '(', and the cut happens only when the message also ends with ')'.
  // "Failed to open bus (No such file or directory)" becomes "No such file or directory", and any
  // other message is kept whole.
  const auto open = message.rfind('(');
  if (open != std::string::npos && message.ends_with(')')) message = message.substr(open + 1, message.size() - open - 2);
  // Lowering the first letter lets the reason read inside "the system bus is not available (...)".
  if (!message.empty()) message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
  return message;
}

}  // namespace

// Both failure paths carry this bus's own NoBus name, so kind() reports NoBus. Exceptions from
// outside sdbus keep their what() text unchanged.
std::expected<Connection, Error> Connection::open(Bus bus) {
  const char* which = bus == Bus::System ? "system" : "session";
  const std::string_view no_bus = bus == Bus::System ? kNoSystemBusError : kNoSessionBusError;
  try {
    auto connection = bus == Bus::System ? sdbus::createSystemBusConnection() : sdbus::createSessionBusConnection();
    return Connection(std::move(connection));
  } catch (const sdbus::Error& e) {
    return std::unexpected(Error{std::string(no_bus), fmt::format("the {} bus is not available ({})", which,
                                                                  open_failure_reason(e.getMessage()))});
  } catch (const std::exception& e) {
    return std::unexpected(Error{std::string(no_bus), fmt::format("the {} bus is not available ({})", which, e.what())});
  }
}

// Worked values: 5000 ms becomes 5,000,000 µs, while 0 ms or a negative count is raised to 1 ms,
// which is 1000 µs.
std::uint64_t Connection::to_microseconds(std::chrono::milliseconds timeout) {
  // sd-bus reads 0 as "its own default"; a caller's zero means "as short as possible".
  return static_cast<std::uint64_t>(std::max<std::int64_t>(timeout.count(), 1)) * 1000;
}

// The error name is kept, so failure_kind still sorts the error. Only the message of Timeout and
// NoReply is replaced, with the same wording that failure() and wait use.
Error Connection::from_sdbus(const sdbus::Error& error) {
  std::string message = error.getMessage();
  if (error.getName() == "org.freedesktop.DBus.Error.Timeout") message = "the service did not answer in time";
  if (error.getName() == "org.freedesktop.DBus.Error.NoReply") message = "the service stopped before it answered";
  return Error{error.getName(), std::move(message)};
}

namespace {

// sdbus-c++ 1.2 keeps the sd-bus message to itself and offers no setter for this flag; a derived
// type may name the protected member, which is all this reads.
struct RawMessage : sdbus::MethodCall {
  // The pointer to member is formed through the derived type, which may name the protected msg_,
  // and is then applied to a plain MethodCall.
  static sd_bus_message* of(sdbus::MethodCall& message) {
    return static_cast<sd_bus_message*>(message.*(&RawMessage::msg_));
  }
};

}  // namespace

// call_with calls this before it appends arguments. A negative sd-bus result is a negated errno,
// hence strerror(-result). call_with catches the thrown error and returns it under kLocalError.
void Connection::allow_interactive_authorisation(sdbus::MethodCall& message) {
  const int result = sd_bus_message_set_allow_interactive_authorization(RawMessage::of(message), 1);
  if (result < 0) {
    throw sdbus::Error(std::string(kLocalError),
                       fmt::format("could not allow interactive authorisation ({})", std::strerror(-result)));
  }
}

Error Connection::local_error(std::string message) { return Error{std::string(kLocalError), std::move(message)}; }

std::expected<sdbus::Variant, Error> Connection::property(const Target& target, std::string_view interface,
                                                          std::string_view name, std::chrono::milliseconds timeout) {
  // Properties.Get takes the interface and the property name and replies with one variant, so the
  // reply tuple has one member.
  auto reply = call<sdbus::Variant>(target, kPropertiesInterface, "Get", timeout, std::string(interface),
                                    std::string(name));
  if (!reply) return std::unexpected(reply.error());
  return std::get<0>(std::move(*reply));
}

std::expected<Properties, Error> Connection::all_properties(const Target& target, std::string_view interface,
                                                            std::chrono::milliseconds timeout) {
  auto reply = call<Properties>(target, kPropertiesInterface, "GetAll", timeout, std::string(interface));
  if (!reply) return std::unexpected(reply.error());
  return std::get<0>(std::move(*reply));
}

std::expected<void, Error> Connection::set_property(const Target& target, std::string_view interface,
                                                    std::string_view name, const sdbus::Variant& value,
                                                    std::chrono::milliseconds timeout) {
  // Set replies with no values, so call<> reads nothing.
  auto reply = call<>(target, kPropertiesInterface, "Set", timeout, std::string(interface), std::string(name), value);
  if (!reply) return std::unexpected(reply.error());
  return {};
}

std::expected<ManagedObjects, Error> Connection::managed_objects(const Target& target,
                                                                 std::chrono::milliseconds timeout) {
  auto reply = call<ManagedObjects>(target, kObjectManagerInterface, "GetManagedObjects", timeout);
  if (!reply) return std::unexpected(reply.error());
  return std::get<0>(std::move(*reply));
}

// Lives as long as the watch, which owns it. The callback sets received once, on the first match.
struct SignalWatch::State {
  Reader reader;
  bool received = false;
};

SignalWatch::SignalWatch(sdbus::IConnection* connection, std::shared_ptr<State> state, sdbus::Slot slot)
    : connection_(connection), state_(std::move(state)), slot_(std::move(slot)) {}
SignalWatch::SignalWatch(SignalWatch&&) noexcept = default;
SignalWatch& SignalWatch::operator=(SignalWatch&&) noexcept = default;
SignalWatch::~SignalWatch() = default;

// The deadline is fixed once. Each pass first drains queued messages and returns as soon as one
// has matched. Only then is the time limit checked, so a timeout of zero still sees a signal that
// is already queued. The Timeout name lets kind() report TimedOut.
std::expected<void, Error> SignalWatch::wait(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  try {
    while (true) {
      // Messages that arrived while a method call waited for its reply are queued already.
      while (!state_->received && connection_->processPendingRequest()) {
      }
      if (state_->received) return {};
      const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (remaining.count() <= 0) {
        return std::unexpected(Error{"org.freedesktop.DBus.Error.Timeout", "the service did not answer in time"});
      }
      const auto poll_data = connection_->getEventLoopPollData();
      pollfd fd{poll_data.fd, poll_data.events, 0};
      ::poll(&fd, 1, static_cast<int>(std::min<std::int64_t>(remaining.count(), 100)));
    }
  } catch (const sdbus::Error& e) {
    // Errors thrown while processing keep the bus's own name and message, without the rewording of
    // from_sdbus.
    return std::unexpected(Error{e.getName(), e.getMessage()});
  }
}

std::expected<SignalWatch, Error> Connection::watch_signal(std::string_view path, std::string_view interface,
                                                           std::string_view member, SignalWatch::Reader reader) {
  // The rule names no sender, so the same signal from any program on that path matches.
  const std::string rule =
      fmt::format("type='signal',path='{}',interface='{}',member='{}'", path, interface, member);
  auto state = std::make_shared<SignalWatch::State>();
  state->reader = std::move(reader);
  try {
    // The match is in place on the bus when addMatch returns.
    auto slot = connection_->addMatch(rule, [weak = std::weak_ptr<SignalWatch::State>(state)](sdbus::Message& message) {
      auto target = weak.lock();
      if (!target || target->received) return;
      target->received = true;
      // received is already true when the reader runs, so wait succeeds even if the reader throws.
      try {
        if (target->reader) target->reader(message);
      } catch (const std::exception&) {
        // The reader's own values stay as they were; the caller sees what it could read.
      }
    });
    // The watch keeps a raw pointer to this connection's IConnection, so it must not outlive the
    // Connection. Its slot keeps the match registered for as long as the watch lives.
    return SignalWatch(connection_.get(), std::move(state), std::move(slot));
  } catch (const sdbus::Error& e) {
    return std::unexpected(from_sdbus(e));
  }
}

std::expected<std::string, Error> Connection::unique_name() {
  try {
    return connection_->getUniqueName();
  } catch (const sdbus::Error& e) {
    return std::unexpected(from_sdbus(e));
  }
}

}  // namespace orvo_dbus
