#pragma once
// A failure of a call to a service or a program, with its kind decided where it happened (from a
// D-Bus error name, exec's errno, a time limit, a library's own code), so that nothing above has to
// read the words of an error text back to learn what went wrong.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace orvo_runtime {

enum class FailureKind : std::uint8_t {
  NoBus,         // the message bus itself is not there
  NotRunning,    // the bus (or the server's socket) answers, but the service is not there
  NotInstalled,  // a program the call needs is not installed
  Refused,       // the service or the system refused the request (access, authorisation)
  TimedOut,      // no answer within the time limit
  Stopped,       // the service left while the call waited for its answer (it may have done the change)
  Other,         // anything else: the service's or the program's own refusal or error
};

constexpr std::string_view to_string(FailureKind kind) {
  switch (kind) {
    case FailureKind::NoBus: return "no-bus";
    case FailureKind::NotRunning: return "not-running";
    case FailureKind::NotInstalled: return "not-installed";
    case FailureKind::Refused: return "refused";
    case FailureKind::TimedOut: return "timed-out";
    case FailureKind::Stopped: return "stopped";
    case FailureKind::Other: break;
  }
  return "other";
}

struct Failure {
  Failure() = default;
  Failure(FailureKind kind, std::string text, std::string subject = {})
      : kind(kind), text(std::move(text)), subject(std::move(subject)) {}
  // A failure that is only words (a service's or a program's own refusal) is of no known kind.
  Failure(std::string text) : text(std::move(text)) {}  // NOLINT(google-explicit-constructor)
  Failure(const char* text) : text(text) {}             // NOLINT(google-explicit-constructor)

  FailureKind kind = FailureKind::Other;
  // The raw reason in the words of the layer that failed; for the log, and said on a page only
  // after it has been made plain.
  std::string text;
  // What the kind is about, in plain words, when the layer knows: "the system message bus", "the
  // Bluetooth service", "the program wpctl". Empty when it does not.
  std::string subject;

  // Whether this failure says the service or program is not there at all (any more).
  bool says_missing() const {
    return kind == FailureKind::NoBus || kind == FailureKind::NotRunning || kind == FailureKind::NotInstalled ||
           kind == FailureKind::Stopped;
  }
  bool operator==(const Failure&) const = default;
};

// For logs and test messages: "not-running: the words".
template <typename Stream>
auto operator<<(Stream& out, const Failure& failure) -> decltype(out << failure.text) {
  return out << to_string(failure.kind) << ": " << failure.text;
}

inline Failure other_failure(std::string text) { return Failure(FailureKind::Other, std::move(text)); }

// The failure with what could not be done before its words ("Could not pause the printer: …"); its
// kind and subject stay.
inline Failure could_not(std::string_view what, Failure reason) {
  reason.text = "Could not " + std::string(what) + ": " + reason.text;
  return reason;
}

}  // namespace orvo_runtime
