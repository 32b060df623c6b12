#include "panes/pane_operation.h"

#include <array>
#include <type_traits>

namespace settings::settings_app {

static_assert(std::is_nothrow_move_constructible_v<PaneOperation::variant> &&
              std::is_nothrow_move_assignable_v<PaneOperation::variant>);
PaneOperation::PaneOperation(const PaneOperation&) = default;
PaneOperation::PaneOperation(PaneOperation&&) noexcept = default;
PaneOperation& PaneOperation::operator=(const PaneOperation&) = default;
PaneOperation& PaneOperation::operator=(PaneOperation&&) noexcept = default;
PaneOperation::~PaneOperation() = default;
bool operator==(const PaneOperation&, const PaneOperation&) = default;

SettingsSection PaneOperation::section() const {
  static constexpr std::array<SettingsSection::Value, 11> kSections{
      SettingsSection::Updates, SettingsSection::Power,    SettingsSection::Network,  SettingsSection::Bluetooth,
      SettingsSection::Sound,   SettingsSection::Displays, SettingsSection::Storage,  SettingsSection::Printers,
      SettingsSection::Users,   SettingsSection::AgentModels, SettingsSection::TimeDate};
  return kSections[index()];
}

}  // namespace settings::settings_app
