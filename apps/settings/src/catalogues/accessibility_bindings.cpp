/*
 * Builds the accessibility section resource once per AccessibilityBindings, with an empty
 * document, default preferences and only the input queries live, then looks up toggle and choice
 * bindings in it by action name. The free functions construct a fresh AccessibilityBindings on
 * every call, so each lookup rebuilds the whole section.
 */
#include "catalogues/accessibility_bindings.h"

#include "actions/control_bindings.h"
#include "catalogues/section_catalogues.h"
#include "orvo_doc/document.h"

namespace settings::catalogues {
namespace {

orvo_actions::Resource accessibility_section(const queries::InputQueries& input) {
  // Only the input family is read by this section; the others answer offline.
  const CatalogueQueries& offline = offline_queries();
  // The offline set is copied field by field, with only its input member replaced by the caller's
  // queries.
  const CatalogueQueries queries{offline.devices, offline.media, input, offline.lists, offline.mesh};
  // An empty document and default preferences, so the bindings reflect defaults rather than any
  // stored values.
  const orvo_doc::Document document;
  const preferences::Preferences defaults;
  return accessibility_resource(SectionInputs{document, defaults, {}, queries});
}

}  // namespace

AccessibilityBindings::AccessibilityBindings(const queries::InputQueries& queries) : section_(accessibility_section(queries)) {}

std::optional<orvo_actions::ActionBinding<bool>> AccessibilityBindings::toggle(std::string_view action) const {
  // Answers nullopt when the section has no toggle for that action name.
  return actions::toggle_binding(section_, action);
}

std::optional<orvo_actions::ActionBinding<std::string>> AccessibilityBindings::choice(std::string_view action) const {
  return actions::choice_binding(section_, action);
}

std::optional<orvo_actions::ActionBinding<bool>> accessibility_toggle_binding(std::string_view action,
                                                                              const queries::InputQueries& queries) {
  return AccessibilityBindings(queries).toggle(action);
}

std::optional<orvo_actions::ActionBinding<std::string>> accessibility_choice_binding(std::string_view action,
                                                                                     const queries::InputQueries& queries) {
  return AccessibilityBindings(queries).choice(action);
}

}  // namespace settings::catalogues
