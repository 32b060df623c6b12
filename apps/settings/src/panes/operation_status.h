#pragma once
// The state of the one device-local operation in flight, shared by the root and every pane:
// Idle, then Running with the operation's key, then Succeeded or Failed with key and message, and
// Idle again once the root has reported the result. The key is the operation's kind, a colon and
// its re-encoded JSON payload.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace settings::panes {

namespace operation_status {
struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct Running {
  std::string key;
  friend bool operator==(const Running&, const Running&) = default;
};
struct Succeeded {
  std::string key;
  std::string message;
  friend bool operator==(const Succeeded&, const Succeeded&) = default;
};
struct Failed {
  std::string key;
  std::string message;
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace operation_status

struct OperationStatus
    : std::variant<operation_status::Idle, operation_status::Running, operation_status::Succeeded,
                   operation_status::Failed> {
  using variant::variant;
  using Idle = operation_status::Idle;
  using Running = operation_status::Running;
  using Succeeded = operation_status::Succeeded;
  using Failed = operation_status::Failed;

  OperationStatus() : variant(Idle{}) {}

  // Whether the operation with this key is the one running (a pane finishes only that one).
  bool is_running(const std::string& key) const {
    const auto* running = std::get_if<Running>(this);
    return running && running->key == key;
  }

  friend bool operator==(const OperationStatus&, const OperationStatus&) = default;
};

// An operation a page has parked: it has sent the change to its service, whose answer may take
// seconds, and the runner lets other operations run meanwhile. The page lists it under an identity
// of its own (two parked operations may carry the same change, and so the same key) when it parks
// it, and fills in how it ended (Succeeded or Failed under the key) once it knows. The runner marks
// the entry claimed once the request that waits for it is set aside (until then the operation is
// still the one Running under the status), reports the outcome to that request and takes the entry
// out, as it does when the caller gives up.
struct ParkedOperation {
  std::string key;
  std::optional<OperationStatus> ended;
  std::uint64_t id = 0;
  bool claimed = false;
  // Entries say the same when they carry the same change and end the same way; which operation an
  // entry is, its id tells.
  friend bool operator==(const ParkedOperation& a, const ParkedOperation& b) {
    return a.key == b.key && a.ended == b.ended;
  }
};
using ParkedOperations = std::vector<ParkedOperation>;

}  // namespace settings::panes
