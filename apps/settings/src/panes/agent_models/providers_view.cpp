/*
 * Builds the card of hosted and compatible providers from the stored provider configuration.
 * `providers_view` makes a short-lived `ProvidersCard` that loads the configuration and a
 * provider-only Agent Models resource. It then merges the stored profiles into the pane's
 * `ShownProviders`, so a provider that left keeps its form rested, asks the pane for the
 * stored-key answers, and builds one form per shown row. Resource actions go through
 * `provider_action_button`; the details and key buttons call the pane's own handlers through
 * captured copies, never the card. All state that must last between builds lives in the pane.
 */
#include "panes/agent_models/providers_view.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "actions/control_bindings.h"
#include "agent_provider_config/provider_config.h"
#include "catalogues/agent_models_actions.h"
#include "catalogues/queries/mesh_model_queries.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_inputs.h"
#include "orvo_doc/document.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/spacer.h"
#include "orvo_ui/widgets/text_input.h"
#include "panes/agent_models/agent_models_pane.h"
#include "panes/row_order.h"
#include "preferences/records.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::agent_models {

// One form as the page last showed it: the profile it was built from, kept even after the provider
// leaves the stored list.
struct ShownProvider {
  agent_provider_config::ProviderProfile profile;
  // Its provider left the stored list: the form stays, rested.
  bool gone = false;
};

// The rows in page order, held by the pane through a shared pointer from one build to the next.
struct ShownProviders {
  std::vector<ShownProvider> rows;
};

namespace {

using namespace settings::widget_support;
using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderKind;
using agent_provider_config::ProviderProfile;
using agent_provider_config::ProviderProtocol;
using orvo_ui::Button;
using orvo_ui::TextInput;

constexpr float kButtonGap = 8;
constexpr std::string_view kProviderRemoved = "Provider removed.";
// The operation class every details and key button is bound with.
constexpr auto kEffect = orvo_actions::OperationClass::Effect;

// Anything but a private network reads as hosted; `ThisDevice` profiles never reach a form, since
// `card()` filters them out.
std::string_view kind_text(ProviderKind kind) {
  return kind == ProviderKind::PrivateNetwork ? "Private network" : "Hosted provider";
}

// The protocol the profile does not use, for the switch button: an OpenAiCompatible profile offers
// "Use" with Anthropic's display name, and the reverse.
ProviderProtocol other_protocol(ProviderProtocol protocol) {
  return protocol == ProviderProtocol::Anthropic ? ProviderProtocol::OpenAiCompatible : ProviderProtocol::Anthropic;
}

// Both overloads move the widget into a `WidgetBox`, so one row can hold buttons and inputs alike.
WidgetBox boxed(Button button) { return std::make_unique<Button>(std::move(button)); }
WidgetBox boxed(TextInput input) { return std::make_unique<TextInput>(std::move(input)); }

// The widgets side by side, a gap of 8 between them, then the answer to the last one pressed (empty:
// none) on their line, where it moves no row below.
WidgetBox spaced_row(std::vector<WidgetBox> widgets, std::string_view answer = {}) {
  return answered_controls(std::move(widgets), answer, kButtonGap);
}

// The field is bound to the pane's published cell, so typed text survives the widget being
// rebuilt; `rested` disables it for a gone provider.
WidgetBox text_field(orvo_ui::PublishedCell<std::string> cell, std::string id, std::string_view label,
                     std::string_view placeholder, bool rested) {
  return boxed(
      TextInput::from_state(std::move(cell)).with_id(id).with_label(label).with_placeholder(placeholder).disabled(rested));
}

// A control of a provider that went stays in its place and takes no press.
Button rest(Button button, bool rested) { return rested ? std::move(button).enabled(false) : std::move(button); }

// The stored provider profiles, and no model snapshot: the card's buttons are the provider actions,
// which do not depend on the local models, so building it never runs the model manager.
class ProviderProfilesOnly final : public catalogues::queries::MeshModelQueries {
 public:
  // Only the provider profiles are overridden, and they come from the system's mesh model queries.
  std::vector<catalogues::queries::ProviderEntry> provider_profiles() const override {
    return catalogues::queries::system_mesh_model_queries().provider_profiles();
  }
};

// The resource is built from offline queries, an empty document and default preferences, so its
// provider actions depend only on the stored profiles.
orvo_actions::Resource agent_models_resource() {
  // Static: built once and shared by every resource this function returns.
  static const ProviderProfilesOnly profiles;
  const catalogues::CatalogueQueries& offline = catalogues::offline_queries();
  const catalogues::CatalogueQueries queries{offline.devices, offline.media, offline.input, offline.lists, profiles};
  const orvo_doc::Document document;
  const preferences::Preferences preferences;
  return catalogues::agent_models_resource(catalogues::SectionInputs{document, preferences, {}, queries});
}

class ProvidersCard {
 public:
  // The configuration is loaded once per card, so every form of one build reads the same snapshot.
  explicit ProvidersCard(AgentModelsPane& pane)
      : pane_(pane), config_(ProviderConfig::load()), resource_(agent_models_resource()) {}

  // Rows run: caption, add buttons, provider forms, validation errors; a notice about no shown
  // provider is inserted afterwards at index 1, between the caption and the add buttons.
  WidgetBox card() {
    std::vector<WidgetBox> rows;
    rows.push_back(caption_text("Hosted and compatible endpoints are personal to this device. Credentials remain "
                                "references in the system vault."));
    std::vector<WidgetBox> add;
    add.push_back(boxed(provider_action_button(resource_, "agent-models-add-anthropic", "Add Anthropic", std::nullopt,
                                               "add-anthropic")));
    add.push_back(boxed(provider_action_button(resource_, "agent-models-add-openai", "Add compatible API",
                                               std::nullopt, "add-openai-compatible")));
    rows.push_back(spaced_row(std::move(add)));
    std::vector<ShownProvider> stored;
    for (const ProviderProfile& profile : config_.profiles) {
      // Profiles of kind `ThisDevice` get no form on this card.
      if (profile.kind != ProviderKind::ThisDevice) stored.push_back(ShownProvider{profile});
    }
    auto& shown = pane_.shown_providers();
    // The first build creates the shared list; later builds reuse and update it.
    if (!shown) shown = std::make_shared<ShownProviders>();
    // Merged by profile id with the rows shown last; a row whose id is no longer stored is marked
    // gone by the second lambda instead of being dropped, so nothing below it shifts.
    shown->rows = keep_places(
        shown->rows, std::move(stored), [](const ShownProvider& row) { return row.profile.id; },
        [](ShownProvider& row) { row.gone = true; });
    // A provider that went is asked about too: its form says whether its key is still stored.
    std::vector<std::string> ids;
    for (const ShownProvider& row : shown->rows) ids.push_back(row.profile.id);
    // The pane's answers as they stand now; an id not yet answered is simply absent from the map.
    stored_keys_ = pane_.stored_keys(std::move(ids));
    // Forms are built before the notice is placed, because `answer_of` sets `answered_` while they
    // are built.
    for (const ShownProvider& row : shown->rows) form(row, rows);
    // One caption per validation error, after all forms; the provider key of each error is not
    // shown.
    for (const auto& [provider, error] : config_.validation_errors()) {
      rows.push_back(caption_text(fmt::format("Provider configuration: {}", error)));
    }
    // A sentence about no provider shown here (the vault could not be reached, the provider went)
    // opens the card; one that stood in a provider's form goes with that provider.
    pane_.place_provider_notice(answered_);
    // Only a notice that no form's line showed opens the card.
    if (const auto& notice = pane_.provider_notice(); notice && !answered_) {
      rows.insert(rows.begin() + 1, caption_text(notice->sentence));
    }
    return titled_card("Hosted and compatible providers", section_stack(std::move(rows)));
  }

 private:
  // Appends one provider's rows: heading, three fields, the details row, the manage row, protocol,
  // key row, key status, and a default button when the profile names a model.
  void form(const ShownProvider& row, std::vector<WidgetBox>& rows) {
    const ProviderProfile& profile = row.profile;
    const std::string& id = profile.id;
    const bool gone = row.gone;
    const NoticeCell& notice = pane_.notice_cell();
    rows.push_back(value_row(profile.display_label(), kind_text(profile.kind)));

    // The stored values are passed so fields the person has not edited follow them.
    const auto inputs = pane_.form_inputs(id, profile.label, profile.endpoint, profile.model.value_or(""));
    rows.push_back(text_field(inputs->label, fmt::format("agent-models-label-{}", id), "Provider name", "Provider name",
                              gone));
    rows.push_back(text_field(inputs->endpoint, fmt::format("agent-models-url-{}", id), "API endpoint",
                              "https://api.example.com/v1", gone));
    rows.push_back(text_field(inputs->model, fmt::format("agent-models-model-{}", id), "Model ID", "Model ID", gone));

    // "Save details" under the fields it saves, then the provider's own buttons: the four side by
    // side would not fit a narrow window.
    std::vector<WidgetBox> save;
    // The press captures copies of id, inputs and notice, not the card, which is destroyed as soon
    // as `providers_view` returns; the texts are read at the press.
    save.push_back(boxed(actions::bind_control_invoke(
        rest(Button(fmt::format("agent-models-save-provider-{}", id), "Save details"), gone), kEffect,
        [id, inputs, notice] { save_provider_details(id, *inputs, notice); })));
    // The answer appears here only when the notice names this provider and its Details control.
    rows.push_back(spaced_row(std::move(save), answer_of(id, ProviderControl::Details)));
    std::vector<WidgetBox> manage;
    // These three buttons bind to the provider child's actions by id and action name, and stay
    // disabled when the resource offers no such action.
    manage.push_back(boxed(rest(provider_action_button(
        resource_, fmt::format("agent-models-protocol-{}", id),
        fmt::format("Use {}", agent_provider_config::display_name(other_protocol(profile.protocol))), id,
        "set-protocol"), gone)));
    manage.push_back(boxed(rest(provider_action_button(resource_, fmt::format("agent-models-enabled-{}", id),
                                                       profile.enabled ? "Disable" : "Enable", id,
                                                       profile.enabled ? "disable" : "enable"),
                                gone)));
    manage.push_back(boxed(rest(provider_action_button(resource_, fmt::format("agent-models-remove-provider-{}", id),
                                                       "Remove provider", id, "remove")
                                    .with_style(orvo_ui::ButtonStyle::Danger),
                                gone)));
    // Said beside its rested buttons, in the same line: nothing below it moves.
    rows.push_back(spaced_row(std::move(manage), gone ? kProviderRemoved : std::string_view()));

    rows.push_back(value_row("Protocol", agent_provider_config::display_name(profile.protocol)));

    // Unknown until the vault has answered.
    const auto answer = stored_keys_.find(id);
    const std::optional<bool> known =
        answer == stored_keys_.end() ? std::nullopt : std::optional<bool>(answer->second);
    const bool stored = known.value_or(false);
    const auto key = pane_.key_input(id);
    std::vector<WidgetBox> key_row;
    key_row.push_back(boxed(TextInput::from_secret(key)
                                .with_id(fmt::format("agent-models-api-key-{}", id))
                                .with_label("API key")
                                .with_placeholder("API key (stored in Orvo vault)")
                                .disabled(gone)));
    // The copy of `VaultJobs` shares the pane's cells and job count, so a job reports to them even
    // after this card is gone.
    key_row.push_back(boxed(actions::bind_control_invoke(
        rest(Button(fmt::format("agent-models-set-api-key-{}", id), stored ? "Replace key" : "Save key"), gone),
        kEffect, [jobs = pane_.vault_jobs(), id, key] { jobs.save_key(id, *key); })));
    key_row.push_back(boxed(actions::bind_control_invoke(
        rest(Button(fmt::format("agent-models-remove-api-key-{}", id), "Remove key"), gone), kEffect,
        [jobs = pane_.vault_jobs(), id] { jobs.remove_key(id); })));
    rows.push_back(spaced_row(std::move(key_row), answer_of(id, ProviderControl::Key)));
    // Three states: not yet answered, key stored, no key.
    rows.push_back(caption_text(!known   ? "Checking for a stored API key…"
                                : stored ? "API key is stored in the Orvo vault."
                                         : "No API key stored."));

    // Only a profile with a model can be made the default; the label shows whether the
    // configuration's default provider is this one.
    if (profile.model) {
      const bool is_default = config_.default_provider == id;
      // `spaced_row` takes a vector, so the single button is wrapped in one built by an
      // immediately called lambda.
      rows.push_back(spaced_row([&] {
        std::vector<WidgetBox> one;
        one.push_back(boxed(rest(provider_action_button(resource_, fmt::format("agent-models-default-{}", id),
                                                        is_default ? "Default for new tasks" : "Use by default", id,
                                                        "set-default"),
                                 gone)));
        return one;
      }()));
    }
  }

  // The sentence the provider's last pressed button answered with, for that button's line.
  std::string_view answer_of(const std::string& id, ProviderControl control) {
    // Returns the sentence only when both provider id and control match, and records that it was
    // shown, so `card()` does not repeat it at the top.
    const auto& notice = pane_.provider_notice();
    if (!notice || notice->provider_id != id || notice->control != control) return {};
    answered_ = true;
    return notice->sentence;
  }

  AgentModelsPane& pane_;
  ProviderConfig config_;
  orvo_actions::Resource resource_;
  StoredKeys stored_keys_;
  // Set once any form line has shown the notice.
  bool answered_ = false;
};

}  // namespace

// With no provider id the action is the resource's own (the two add buttons); without a binding
// the button is disabled and has no action.
Button provider_action_button(const orvo_actions::Resource& agent_models, std::string control_id, std::string label,
                              std::optional<std::string_view> provider_id, std::string_view action) {
  Button button(std::move(control_id), std::move(label));
  auto binding = catalogues::agent_provider_unit_binding(agent_models, provider_id, action);
  if (!binding) return std::move(button).enabled(false);
  return std::move(button).on_action(std::move(*binding));
}

// The card lives only for this call.
std::unique_ptr<orvo_ui::Widget> providers_view(AgentModelsPane& pane) { return ProvidersCard(pane).card(); }

}  // namespace settings::panes::agent_models
