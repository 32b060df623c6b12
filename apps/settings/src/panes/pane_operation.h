#pragma once
// One validated device-local operation that the root hands to the pane that performs it. The tag
// names the area; the pane takes the value out of the shared cell only when the tag is its own.
#include <cstdint>
#include <variant>

#include "actions/account_operations.h"
#include "actions/hardware_operations.h"
#include "actions/system_operations.h"
#include "sections/sections.h"

namespace settings::panes {

struct PaneOperation
    : std::variant<actions::UpdateOperation, actions::PowerOperation, actions::NetworkOperation,
                   actions::BluetoothOperation, actions::AudioOperation, actions::DisplayOperation,
                   actions::StorageOperation, actions::PrinterOperation, actions::UserOperation,
                   actions::AgentModelOperation, actions::TimeDateOperation> {
  using variant::variant;
  // Copying, moving, destroying and comparing visit every alternative of every nested variant; they
  // are compiled once, in pane_operation.cpp, instead of in every pane that holds an operation.
  PaneOperation() = default;
  PaneOperation(const PaneOperation&);
  PaneOperation(PaneOperation&&) noexcept;
  PaneOperation& operator=(const PaneOperation&);
  PaneOperation& operator=(PaneOperation&&) noexcept;
  ~PaneOperation();

  // 0 Update, 1 Power, 2 Network, 3 Bluetooth, 4 Audio, 5 Display, 6 Storage, 7 Printer, 8 User,
  // 9 AgentModel, 10 TimeDate.
  std::uint8_t tag() const { return static_cast<std::uint8_t>(index()); }
  // The section whose pane performs it.
  sections::SettingsSection section() const;

  friend bool operator==(const PaneOperation&, const PaneOperation&);
};

}  // namespace settings::panes
