#include "panes/pane_inputs.h"

#include <string>

namespace settings::panes {

orvo_ui::PaneDescriptor section_descriptor(sections::SettingsSection section) {
  return {std::string(section.id()), std::string(section.title()), std::string(section.description())};
}

}  // namespace settings::panes
