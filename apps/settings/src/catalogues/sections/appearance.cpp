/*
 * Builds the Appearance section resource: a section shell followed by five actions, pushed in the
 * order they are listed to clients. The three choice actions take their allowed labels from
 * setting_choice_labels and their current label from current_setting_label. The two flip actions
 * take their current state from current_setting_flag. All three readers get the same settings
 * document and preferences, and each is keyed by the same "appearance.*" setting key that its
 * action writes.
 */
#include <string>
#include <vector>

#include "actions/operation_actions.h"
#include "actions/setting_handlers.h"
#include "catalogues/action_builders.h"
#include "catalogues/appearance_labels.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"
#include "preferences/setting_fields.h"

namespace settings::catalogues {

// The choices come from the setting-key table, which the pane and the write-through also use.
using preferences::setting_choice_labels;

// The document and preferences come from one SectionInputs, so every action's current value is
// read from the same snapshot.
orvo_actions::Resource appearance_resource(const SectionInputs& inputs) {
  const auto& document = inputs.document;
  const auto& prefs = inputs.preferences;
  auto resource = section_shell(sections::SettingsSection::Appearance);

  // The description names six of the themes; it is what clients have always been shown.
  resource.actions.push_back(actions::setting_choice_spec(
      "theme", "Set theme", "appearance.theme", "Dark, Light, Dracula, Nord, Gruvbox, Solarized",
      setting_choice_labels("appearance.theme"),
      actions::current_setting_label(document, prefs, "appearance.theme")));
  // The third argument is the flag's current value, read from the document and preferences. The
  // last argument is the phrase that describes the flag.
  resource.actions.push_back(setting_flip_action("high_contrast", "appearance.high_contrast",
                                                 actions::current_setting_flag(document, prefs, "appearance.high_contrast"),
                                                 "high contrast"));
  resource.actions.push_back(setting_flip_action("reduce_motion", "appearance.reduce_motion",
                                                 actions::current_setting_flag(document, prefs, "appearance.reduce_motion"),
                                                 "reduced motion"));
  resource.actions.push_back(actions::setting_choice_spec(
      "text_size", "Set text size", "appearance.text_size", "Small, Default, Large, Larger",
      setting_choice_labels("appearance.text_size"),
      actions::current_setting_label(document, prefs, "appearance.text_size")));
  // The description lists the percentages as text. The values a client may send still come from
  // the setting-key table, so both must change together.
  resource.actions.push_back(actions::setting_choice_spec("ui_scale", "Set UI scale", "appearance.ui_scale",
                                                 "90%, 100%, 110%, 125%, 150%",
                                                 setting_choice_labels("appearance.ui_scale"),
                                                 actions::current_setting_label(document, prefs, "appearance.ui_scale")));
  return resource;
}

}  // namespace settings::catalogues
