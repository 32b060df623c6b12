/*
 * Defines PaneOperation's copy and move members out of line, along with its equality. It also maps
 * each alternative of the operation variant to the settings section whose pane carries it out.
 */
#include "panes/pane_operation.h"

#include <array>
#include <type_traits>

namespace settings::panes {

// The move members below are declared noexcept, so the build fails if moving any alternative could
// throw.
static_assert(std::is_nothrow_move_constructible_v<PaneOperation::variant> &&
              std::is_nothrow_move_assignable_v<PaneOperation::variant>);
PaneOperation::PaneOperation(const PaneOperation&) = default;
PaneOperation::PaneOperation(PaneOperation&&) noexcept = default;
PaneOperation& PaneOperation::operator=(const PaneOperation&) = default;
PaneOperation& PaneOperation::operator=(PaneOperation&&) noexcept = default;
PaneOperation::~PaneOperation() = default;
bool operator==(const PaneOperation&, const PaneOperation&) = default;

sections::SettingsSection PaneOperation::section() const {
  // There is one row per variant alternative, in declaration order: index 0 gives Updates and
  // index 10 gives TimeDate. A new alternative needs its row in the same position.
  static constexpr std::array<sections::SettingsSection::Value, 11> kSections{
      sections::SettingsSection::Updates, sections::SettingsSection::Power,    sections::SettingsSection::Network,  sections::SettingsSection::Bluetooth,
      sections::SettingsSection::Sound,   sections::SettingsSection::Displays, sections::SettingsSection::Storage,  sections::SettingsSection::Printers,
      sections::SettingsSection::Users,   sections::SettingsSection::AgentModels, sections::SettingsSection::TimeDate};
  return kSections[index()];
}

}  // namespace settings::panes
