/*
 * Maps each output switch and choice to its action name and title, then builds that action's spec
 * from the name, the output's connector and a handler bound to that connector. The same name
 * tables feed both the specs and output_switch_named's reverse lookup, so a published name always
 * maps back to the switch that produced it. Every spec shares the display operation kind and the
 * same three tags.
 */
#include "catalogues/display_output_actions.h"

#include "actions/hardware_operations.h"
#include "catalogues/device_local_params.h"

namespace settings::catalogues {
namespace {

constexpr std::string_view kKind = actions::DisplayOperation::kKind;

actions::Tags output_tags() { return {"device-local", "display", "live-output"}; }

struct Named {
  std::string_view name;
  std::string_view title;
};

// Vrr breaks out to the final return, so it and any value outside the three listed cases get
// "vrr".
Named switch_names(actions::OutputSwitch which) {
  switch (which) {
    case actions::OutputSwitch::Enabled: return {"enabled", "Set display enabled"};
    case actions::OutputSwitch::Primary: return {"primary", "Set primary display"};
    case actions::OutputSwitch::Hdr: return {"hdr", "Set HDR"};
    case actions::OutputSwitch::Vrr: break;
  }
  return {"vrr", "Set variable refresh rate"};
}

// Same shape as switch_names: ColorProfile, and any value not listed, falls through to
// "color-profile".
Named choice_names(actions::OutputChoice which) {
  switch (which) {
    case actions::OutputChoice::Scale: return {"scale", "Set output scale"};
    case actions::OutputChoice::Position: return {"position", "Set output position"};
    case actions::OutputChoice::Mirror: return {"mirror", "Set output mirroring"};
    case actions::OutputChoice::Mode: return {"mode", "Set resolution and refresh rate"};
    case actions::OutputChoice::Transform: return {"transform", "Set display orientation"};
    case actions::OutputChoice::ColorProfile: break;
  }
  return {"color-profile", "Set colour profile"};
}

}  // namespace

// Linear search over the four switches by published name; "hdr" gives Hdr, while an unknown or
// differently cased name such as "HDR" gives none.
std::optional<actions::OutputSwitch> output_switch_named(std::string_view name) {
  for (const auto which : {actions::OutputSwitch::Enabled, actions::OutputSwitch::Primary, actions::OutputSwitch::Hdr, actions::OutputSwitch::Vrr}) {
    if (switch_names(which).name == name) return which;
  }
  return std::nullopt;
}

// The connector is moved into the handler, so each spec acts only on the output it was built for.
std::optional<orvo_actions::ActionSpec> output_switch_spec(std::string connector, actions::OutputSwitch which) {
  const Named named = switch_names(which);
  return switch_action(std::string(named.name), std::string(named.title), kKind,
                       actions::output_switch_handler(std::move(connector), which), output_tags());
}

std::optional<orvo_actions::ActionSpec> output_choice_spec(std::string connector, actions::OutputChoice which,
                                                           std::vector<std::string> values) {
  const Named named = choice_names(which);
  return choice_action(std::string(named.name), std::string(named.title), kKind, std::move(values),
                       actions::output_choice_handler(std::move(connector), which), output_tags());
}

}  // namespace settings::catalogues
