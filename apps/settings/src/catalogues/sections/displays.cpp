/*
 * Builds the Displays section. It first adds five section-wide actions under the display operation
 * kind. It then reads one hardware snapshot and adds a child per output, and each child carries
 * per-connector switches and choices. Finally it adds the apply, confirm and revert transaction
 * actions. Position and mirror choices come from the output pairs derived from that same snapshot,
 * so every child sees the same set of outputs.
 */
#include <algorithm>
#include <span>

#include "actions/contracts.h"
#include "actions/display_handlers.h"
#include "actions/hardware_operations.h"
#include "actions/operation_encoding.h"
#include "catalogues/action_builders.h"
#include "catalogues/choice_lists.h"
#include "catalogues/device_local_params.h"
#include "catalogues/display_output_actions.h"
#include "catalogues/queries/media_queries.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"
#include "orvo_actions/action_constructors.h"

namespace settings::catalogues {
namespace {

using orvo_actions::ActionSpec;
using orvo_actions::Resource;
using settings_store::OutputDescriptor;

// Shared by every section-level and transaction action built here.
constexpr std::string_view kKind = actions::DisplayOperation::kKind;

// The qualifier is "hardware" for the section settings and "transaction" for apply, confirm and
// revert.
actions::Tags display_tags(std::string_view qualifier) { return {"device-local", "display", std::string(qualifier)}; }

// Appended in this order, before any transaction action. append_built skips a spec that could not
// be built.
void append_section_actions(Resource& section) {
  append_built(section, switch_action("auto_brightness", "Set automatic brightness", kKind,
                                      actions::display_switch_handler(actions::DisplaySwitch::AutoBrightness), display_tags("hardware")));
  append_built(section, switch_action("night_light", "Set Night Light", kKind,
                                      actions::display_switch_handler(actions::DisplaySwitch::NightLight), display_tags("hardware")));
  append_built(section, choice_action("night_light_temperature", "Set Night Light warmth", kKind,
                                      to_choices(kNightLightWarmthChoices),
                                      actions::display_choice_handler(actions::DisplayChoice::NightLightTemperature),
                                      display_tags("hardware")));
  append_built(section, level_action("brightness", "Set brightness", kKind, actions::display_brightness_handler(),
                                     display_tags("hardware")));
  append_built(section, choice_action("scale", "Set display scale", kKind, to_choices(kDisplayScaleChoices),
                                      actions::display_choice_handler(actions::DisplayChoice::Scale), display_tags("hardware")));
}

// The child id joins kDisplayOutputPrefix with the connector. Position and mirror choices depend
// on the other outputs through the pairs, while mode and colour-profile choices come from this
// output alone.
Resource output_child(const OutputDescriptor& output, std::span<const OutputPair> pairs) {
  const std::string& connector = output.connector;
  Resource child = Resource::make(std::string(kDisplayOutputPrefix) + connector, std::string(kDisplayOutputKind),
                                  output_display_name(output));
  append_built(child, output_switch_spec(connector, actions::OutputSwitch::Enabled));
  append_built(child, output_choice_spec(connector, actions::OutputChoice::Scale, to_choices(kDisplayScaleChoices)));
  append_built(child,
               output_choice_spec(connector, actions::OutputChoice::Position, output_position_choices(connector, pairs)));
  append_built(child, output_choice_spec(connector, actions::OutputChoice::Mirror, output_mirror_choices(connector, pairs)));
  append_built(child, output_switch_spec(connector, actions::OutputSwitch::Primary));
  append_built(child, output_choice_spec(connector, actions::OutputChoice::Mode, output_mode_choices(output)));
  append_built(child, output_choice_spec(connector, actions::OutputChoice::Transform, to_choices(kOutputTransformChoices)));
  append_built(child, output_switch_spec(connector, actions::OutputSwitch::Hdr));
  append_built(child, output_switch_spec(connector, actions::OutputSwitch::Vrr));
  append_built(child, output_choice_spec(connector, actions::OutputChoice::ColorProfile, output_color_profile_choices(output)));
  return child;
}

// A fixed spec carries its operation with no parameters. The result is nullopt when the spec
// cannot be built or the contract is refused.
std::optional<ActionSpec> transaction_action(std::string name, std::string title, actions::DisplayOperation operation) {
  auto spec = orvo_actions::fixed_action_spec(std::move(name), std::move(title), orvo_actions::OperationClass::Effect,
                                              std::string(kKind), operation);
  if (!spec) return std::nullopt;
  return std::move(*spec).with_contract(actions::operation_contract(display_tags("transaction")));
}

}  // namespace

Resource displays_resource(const SectionInputs& inputs) {
  Resource section = section_shell(sections::SettingsSection::Displays);
  append_section_actions(section);

  // Read once, so the pairs and the children describe the same outputs.
  const settings_store::DisplayHardwareSnapshot snapshot = inputs.queries.media.display_snapshot();
  // The lists name at most the first 256 outputs; an output past them gets no resource either.
  const std::vector<OutputPair> pairs = output_pairs(snapshot.outputs);
  // Outputs are taken in snapshot order, and only as many are listed as the pairs list covers.
  const std::span outputs(snapshot.outputs);
  for (const auto& output : outputs.first(pairs.size())) section.children.push_back(output_child(output, pairs));

  // The transaction actions are added after the section-wide ones, so a client sees the settings
  // before apply, confirm and revert.
  append_built(section, transaction_action("apply", "Apply staged display changes", actions::DisplayOperation::Apply{}));
  append_built(section, transaction_action("confirm", "Keep display changes", actions::DisplayOperation::Confirm{}));
  append_built(section, transaction_action("revert", "Revert display changes", actions::DisplayOperation::Revert{}));
  return section;
}

}  // namespace settings::catalogues
