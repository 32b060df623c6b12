/*
 * Builds the Default Apps section. It collects the installed GUI applications from the launcher
 * packages and desktop apps and groups them by resource kind. For each kind that has candidates,
 * it adds a child with a "set-handler" choice action. The current choice is the document's value
 * under the kind's setting key. Without one, it is the application that DefaultAppResolver picks
 * using the personal defaults, and failing that, the first candidate's label.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "actions/contracts.h"
#include "actions/setting_handlers.h"
#include "catalogues/live_children.h"
#include "catalogues/queries/list_queries.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"
#include "orvo_actions/action_constructors.h"
#include "orvo_actions/action_param.h"
#include "services/installed_apps.h"

namespace settings::catalogues {
namespace {

using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::DefaultAppResolver;
using desktop_policy::defaults::ResourceKind;

constexpr std::string_view kDefaultAppsKind = "settings.default-apps";
constexpr std::string_view kHandlerPrefix = "settings.default-app:";
constexpr std::string_view kHandlerKind = "settings.default-app-handler";

// The choice parameter only accepts the given handler labels. The handler receives the setting key
// to write and the current label.
orvo_actions::ActionSpec set_handler_action(std::string key, std::vector<std::string> handlers, std::string current) {
  std::vector<orvo_actions::ActionParam> params;
  params.push_back(orvo_actions::ActionParam::text("choice", "Installed application").with_choices(std::move(handlers)));
  auto spec = orvo_actions::typed_setting_spec("set-handler", "Set default application",
                                               "Choose an installed application", std::move(params),
                                               actions::setting_choice_handler(std::move(key), std::move(current)));
  // The settings contract is well formed, so attaching it cannot be refused.
  auto attached = orvo_actions::ActionSpec(spec).with_contract(actions::settings_contract());
  // The contract is attached to a copy, so if with_contract yields nothing, the spec without the
  // contract is still returned.
  return attached ? std::move(*attached) : std::move(spec);
}

}  // namespace

orvo_actions::Resource default_apps_resource(const SectionInputs& inputs) {
  auto resource = section_shell(sections::SettingsSection::DefaultApps, kDefaultAppsKind);
  const auto candidates = services::installed_gui_apps(inputs.queries.lists.launcher_packages(), inputs.queries.lists.desktop_apps());
  const auto kinds = services::choices_by_kind(candidates);
  const auto personal = inputs.queries.lists.personal_defaults();
  // The cap applies before empty kinds are skipped, so an empty kind still uses one of the
  // kMaxLiveChildren slots.
  const std::size_t count = std::min(kinds.size(), kMaxLiveChildren);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& kind = kinds[i].kind;
    if (kinds[i].choices.empty()) continue;
    std::vector<AppCandidate> choices;
    choices.reserve(kinds[i].choices.size());
    // The pointed-to candidates are copied into values because both the resolver and
    // chosen_candidate take this vector.
    for (const AppCandidate* choice : kinds[i].choices) choices.push_back(*choice);
    // Labels are what the pane stores under the kind's setting.
    std::vector<std::string> handlers;
    for (const auto& choice : choices) handlers.push_back(services::app_choice_label(choice));
    std::string key = services::default_app_setting_key(kind);
    // Without a value in the document, the application that opens the kind now.
    const auto resolved = DefaultAppResolver::resolve(kind, choices, personal);
    // The opener is null when the resolver returns nothing or when chosen_candidate finds no match
    // among this kind's candidates.
    const AppCandidate* opener = resolved ? services::chosen_candidate(choices, *resolved) : nullptr;
    // handlers has at least one entry here, because kinds with no choices were skipped earlier.
    std::string current = actions::current_text(inputs.document, key, opener ? services::app_choice_label(*opener) : handlers.front());
    resource.children.push_back(
        orvo_actions::Resource::make(std::string(kHandlerPrefix) + kind, std::string(kHandlerKind),
                                     ResourceKind::display_label(kind))
            .with_action(set_handler_action(std::move(key), std::move(handlers), std::move(current))));
  }
  return resource;
}

}  // namespace settings::catalogues
