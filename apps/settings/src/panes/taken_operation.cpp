/*
 * Forms the key an operation runs under by pairing the held alternative's kind with the operation
 * itself, and hands out parked identities from one counter shared by the whole process.
 */
#include "panes/taken_operation.h"

#include <atomic>
#include <type_traits>
#include <variant>

#include "actions/operation_encoding.h"

namespace settings::panes {

std::string handed_operation_key(const panes::PaneOperation& operation) {
  return std::visit(
      [](const auto& typed) { return actions::operation_key(std::decay_t<decltype(typed)>::kKind, typed); },
      static_cast<const panes::PaneOperation::variant&>(operation));
}

std::string handed_operation_key(const actions::DeviceMeshOperation& operation) {
  return actions::operation_key(actions::DeviceMeshOperation::kKind, operation);
}

ParkedId next_parked_id() {
  // The atomic increment gives each caller a distinct value even across threads; the first
  // identity handed out is 1.
  static std::atomic<ParkedId> last{0};
  return ++last;
}

}  // namespace settings::panes
