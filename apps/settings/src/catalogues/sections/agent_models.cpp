// Agent Models: adding model providers, one child per hosted or private-network provider with its
// management actions, the recommended local model and one child per installed local model.
#include <nlohmann/json.hpp>

#include "actions/connectivity_handlers.h"
#include "actions/control_bindings.h"
#include "actions/operation_actions.h"
#include "agent_provider_config/provider_config.h"
#include "catalogues/agent_models_actions.h"
#include "catalogues/live_children.h"
#include "catalogues/queries/mesh_model_queries.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"
#include "orvo_actions/action_constructors.h"
#include "orvo_actions/action_param.h"

namespace settings::catalogues {

namespace {

using sections::SettingsSection;
using Op = actions::AgentProviderOperation;
using ModelOp = actions::AgentModelOperation;

// A builder that declines to make an action returns none, and that action is simply left out
// rather than failing the resource.
void add(orvo_actions::Resource& resource, std::optional<orvo_actions::ActionSpec> action) {
  if (action) resource.actions.push_back(std::move(*action));
}

// Anything other than "anthropic", including an empty or unknown protocol, maps to "anthropic". So
// "anthropic" gives "openai-compatible", and "openai-compatible" gives "anthropic".
std::string_view other_protocol(std::string_view protocol) {
  return protocol == "anthropic" ? "openai-compatible" : "anthropic";
}

std::optional<orvo_actions::ActionSpec> details_action(const std::string& provider_id) {
  std::vector<orvo_actions::ActionParam> params;
  namespace config = agent_provider_config;
  // The length limits go into the parameter schema, so a client can see the provider config's
  // maxima before it sends.
  params.push_back(orvo_actions::ActionParam::text("label", "Provider name")
                       .with_schema({{"maxLength", config::kMaxLabelCharacters}}));
  params.push_back(orvo_actions::ActionParam::text("endpoint", "HTTPS API endpoint")
                       .with_schema({{"maxLength", config::kMaxEndpointCharacters}}));
  params.push_back(orvo_actions::ActionParam::text("model", "Default model id")
                       .with_schema({{"maxLength", config::kMaxModelCharacters}})
                       .optional());
  // The handler is bound to this provider id, so a binding found on one provider's child always
  // edits that provider.
  return orvo_actions::typed_operation_spec("set-details", "Update provider details", "Provider name",
                                            orvo_actions::OperationClass::Effect, std::string(Op::kKind),
                                            std::move(params), actions::agent_provider_details_handler(provider_id))
      .with_contract(actions::agent_provider_contract());
}

// The child id is the provider prefix followed by the profile id; `agent_provider_unit_binding`
// relies on the same form to find it. Its actions come in this order: protocol switch, enable or
// disable, remove, details, set-default.
orvo_actions::Resource provider_resource(const queries::ProviderEntry& profile) {
  auto resource = orvo_actions::Resource::make(std::string(kAgentProviderPrefix) + profile.id, "settings.agent-provider",
                                               profile.display_label);
  const std::string_view other = other_protocol(profile.protocol);
  // The action offers only the switch to the other protocol and names it in the title. A profile
  // on "anthropic" gets "Use openai-compatible protocol".
  add(resource, actions::operation_spec("set-protocol", "Use " + std::string(other) + " protocol",
                               Op{Op::SetProtocol{profile.id, std::string(other)}}));
  // The id, the title and the value sent all follow the current state. An enabled profile gets
  // "disable", which sends false.
  add(resource, actions::operation_spec(profile.enabled ? "disable" : "enable",
                               profile.enabled ? "Disable provider" : "Enable provider",
                               Op{Op::SetEnabled{profile.id, !profile.enabled}}));
  if (auto remove = actions::operation_spec("remove", "Remove provider", Op{Op::Remove{profile.id}})) {
    resource.actions.push_back(std::move(*remove).destructive());
  }
  add(resource, details_action(profile.id));
  add(resource, actions::operation_spec("set-default", "Use by default", Op{Op::SetDefault{profile.id}}));
  return resource;
}

actions::Tags model_tags(std::string_view last) { return {"device-local", "agent-models", std::string(last)}; }

// The tags are given explicitly here, and they include "destructive" as well as the live-model
// tag; the spec is also marked destructive.
std::optional<orvo_actions::ActionSpec> remove_model_action(const std::string& id) {
  auto spec = actions::operation_spec("remove", "Remove local model", ModelOp{ModelOp::Remove{id}},
                             {"device-local", "agent-models", "live-model", "destructive"});
  if (!spec) return std::nullopt;
  return std::move(*spec).destructive();
}

orvo_actions::Resource model_resource(const queries::InstalledModel& model) {
  auto resource = orvo_actions::Resource::make(std::string(kAgentModelPrefix) + model.package.id,
                                               "settings.agent-model", model.package.name);
  const std::string& id = model.package.id;
  // Downloading and Installing models return with no actions at all, not even remove. Ready gets
  // start or stop depending on `running`. Error gets retry with the package revision. Only Ready
  // and Error go on to the remove action below.
  switch (model.phase) {
    case queries::ModelPhase::Downloading:
    case queries::ModelPhase::Installing: return resource;
    case queries::ModelPhase::Ready:
      if (model.running) {
        add(resource, actions::operation_spec("stop", "Stop local model", ModelOp{ModelOp::Stop{id}}, model_tags("live-model")));
      } else {
        add(resource,
            actions::operation_spec("start", "Start local model", ModelOp{ModelOp::Start{id}}, model_tags("live-model")));
      }
      break;
    case queries::ModelPhase::Error:
      add(resource, actions::operation_spec("retry", "Retry model installation",
                                   ModelOp{ModelOp::Retry{id, model.package.revision}}, model_tags("live-model")));
      break;
  }
  add(resource, remove_model_action(id));
  return resource;
}

orvo_actions::Resource recommendation_resource(const queries::ModelSnapshot& snapshot, const queries::ModelRecommendation& recommended) {
  const queries::ModelPackage& package = recommended.package;
  auto resource = orvo_actions::Resource::make(std::string(kAgentModelRecommendationPrefix) + package.id,
                                               "settings.agent-model-package", package.name);
  // Install is offered when the fit is anything but Unsupported and the accelerator state is
  // absent or Active. With the accelerator Available, the child is still listed but has no
  // actions.
  const bool fits = recommended.fit != queries::ModelFit::Unsupported;
  const bool accelerator_ready = !snapshot.accelerator || *snapshot.accelerator == queries::AcceleratorState::Active;
  if (fits && accelerator_ready) {
    add(resource, actions::operation_spec("install", "Accept license and install on this device",
                                 ModelOp{ModelOp::Install{package.id, package.revision}},
                                 model_tags("signed-package")));
  }
  return resource;
}

// True only for an Available or Error accelerator. Active, an absent state or an absent snapshot
// offers no setup.
bool offers_accelerator_setup(const std::optional<queries::ModelSnapshot>& snapshot) {
  if (!snapshot || !snapshot->accelerator) return false;
  return *snapshot->accelerator == queries::AcceleratorState::Available || *snapshot->accelerator == queries::AcceleratorState::Error;
}

}  // namespace

orvo_actions::Resource agent_models_resource(const SectionInputs& inputs) {
  orvo_actions::Resource resource = section_shell(SettingsSection::AgentModels, kAgentModelsKind);
  add(resource, actions::operation_spec("add-anthropic", "Add Anthropic provider", Op{Op::Add{"anthropic"}}));
  add(resource, actions::operation_spec("add-openai-compatible", "Add compatible API provider", Op{Op::Add{"openai-compatible"}}));

  // The snapshot is read once, so the accelerator action, the recommendation and the installed
  // models all come from the same read.
  const std::optional<queries::ModelSnapshot> snapshot = inputs.queries.mesh.model_snapshot();
  if (offers_accelerator_setup(snapshot)) {
    add(resource, actions::operation_spec("stage-accelerator", "Set up accelerator support", ModelOp{ModelOp::StageAccelerator{}},
                                 model_tags("live-accelerator")));
  }

  std::size_t providers = 0;
  for (const auto& profile : inputs.queries.mesh.provider_profiles()) {
    // Local-placement providers are skipped and do not count toward the cap.
    if (profile.placement == queries::ProviderPlacement::Local) continue;
    // The cap is checked before each push, so at most kMaxLiveChildren providers are listed.
    if (providers == kMaxLiveChildren) break;
    resource.children.push_back(provider_resource(profile));
    ++providers;
  }
  if (snapshot) {
    // The recommendation child counts toward neither cap, so the section can hold at most twice
    // kMaxLiveChildren plus one children.
    if (snapshot->recommendation) resource.children.push_back(recommendation_resource(*snapshot, *snapshot->recommendation));
    std::size_t models = 0;
    for (const auto& model : snapshot->installed) {
      // The post-increment compares the count before this model. Pushes happen for counts 0
      // through kMaxLiveChildren minus one, so this cap matches the provider cap.
      if (models++ == kMaxLiveChildren) break;
      resource.children.push_back(model_resource(model));
    }
  }
  return resource;
}

std::optional<orvo_actions::ActionBinding<orvo_actions::Unit>> agent_provider_unit_binding(
    const orvo_actions::Resource& agent_models, std::optional<std::string_view> provider_id, std::string_view action) {
  // Without a provider id, the action is looked up on the section itself, for example
  // "add-anthropic".
  if (!provider_id) return actions::unit_binding(agent_models, action);
  const std::string child_id = std::string(kAgentProviderPrefix) + std::string(*provider_id);
  // Only the first child with the prefixed id is used. No match gives none rather than falling
  // back to the section.
  for (const auto& child : agent_models.children) {
    if (child.id == child_id) return actions::unit_binding(child, action);
  }
  return std::nullopt;
}

}  // namespace settings::catalogues
