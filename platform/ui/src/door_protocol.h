#pragma once
// The door's wire format (see orvo_ui/action_door.h): reading a request line, writing answer lines.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "orvo_actions/address.h"
#include "orvo_ui/operations.h"

namespace orvo_ui::door {

struct TreeRequest {
  friend bool operator==(const TreeRequest&, const TreeRequest&) = default;
};
// The longest name a client may give the caller it sends a request for.
inline constexpr std::size_t kMaxCallerBytes = 64;

struct InvokeRequest {
  orvo_actions::ActionAddress address;
  std::string args_json = "{}";
  long timeout_ms = 0;
  // Whom the request is sent for, when the client says so: a client that opens a connection for
  // each request (the command-line tool) names the program that ran it, so that the requests of
  // one program are one caller across connections. Empty: the connection is the caller.
  std::string caller;
  // The caller this request goes on for when the door has heard from it: a client that runs in the
  // place of a program whose requests came before (a shell runs its last command in its own place)
  // names that program here, and its requests stay that program's.
  std::string continues;
  friend bool operator==(const InvokeRequest&, const InvokeRequest&) = default;
};
using Request = std::variant<TreeRequest, InvokeRequest>;

// One request line (without its newline). The error is the whole sentence to answer. A line that
// holds a NUL byte is malformed.
std::expected<Request, std::string> parse_request(std::string_view line);

// Answer lines, each one compact JSON object without the newline.
std::string error_answer(std::string_view message);
std::string tree_answer(std::string_view resources_json);
// The answer of an operation that did not go in flight (Rejected, NotHandled, Completed).
std::string start_answer(const StartAnswer& answer);
// The answer of an in-flight operation that finished.
std::string completion_answer(const OperationCompletion& completion);
// How an invocation whose time ran out ended: taken back before it started, cancelled while it
// ran, going on without its caller (its change may still be applied), or still not settled when the
// door stopped waiting for it.
enum class TimedOut : std::uint8_t { Withdrawn, Cancelled, GoesOn, Unsettled };
std::string timed_out_answer(long timeout_ms, TimedOut how);

}  // namespace orvo_ui::door
