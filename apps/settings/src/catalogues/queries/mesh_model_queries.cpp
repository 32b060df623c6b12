/*
 * Maps the answers of the provider configuration, the mesh files and the local model manager onto
 * the catalogue's own plain types. Each method of `SystemMeshModelQueries` asks its service afresh
 * on every call and converts the result with the small mapping helpers above it.
 * `system_mesh_model_queries` hands out one function-local static instance.
 */
#include "catalogues/queries/mesh_model_queries.h"

#include "agent_provider_config/provider_config.h"
#include "agent_provider_config/provider_protocol.h"
#include "services/mesh_files.h"
#include "services/model_manager.h"

namespace settings::catalogues::queries {

namespace {

using agent_provider_config::ProviderKind;
using agent_provider_config::ProviderProfile;

// The Hosted case breaks out to the trailing return, so every path returns a placement, including
// a value outside the listed ones.
ProviderPlacement placement_of(ProviderKind kind) {
  switch (kind) {
    case ProviderKind::ThisDevice: return ProviderPlacement::Local;
    case ProviderKind::PrivateNetwork: return ProviderPlacement::PrivateNetwork;
    case ProviderKind::Hosted: break;
  }
  return ProviderPlacement::Hosted;
}

ModelPackage package_of(const services::LocalModelPackage& package) {
  return {package.id, package.name, package.revision};
}

// Unsupported, and any value outside the listed ones, map to Unsupported after the switch.
ModelFit fit_of(services::HardwareFit fit) {
  switch (fit) {
    case services::HardwareFit::Excellent: return ModelFit::Excellent;
    case services::HardwareFit::Good: return ModelFit::Good;
    case services::HardwareFit::Tight: return ModelFit::Tight;
    case services::HardwareFit::Unsupported: break;
  }
  return ModelFit::Unsupported;
}

// Starts as a ready model that is not running; each matching phase then replaces Ready. Only a
// Ready phase carries `running`, so models in any other phase stay not running.
InstalledModel installed_of(const services::InstalledLocalModel& model) {
  InstalledModel out{package_of(model.package), ModelPhase::Ready, false};
  if (std::holds_alternative<services::phase::Downloading>(model.phase)) out.phase = ModelPhase::Downloading;
  if (std::holds_alternative<services::phase::Installing>(model.phase)) out.phase = ModelPhase::Installing;
  if (std::holds_alternative<services::phase::Error>(model.phase)) out.phase = ModelPhase::Error;
  if (const auto* ready = std::get_if<services::phase::Ready>(&model.phase)) out.running = ready->running;
  return out;
}

// The alternatives are tried in order; any state not listed here becomes Error.
AcceleratorState accelerator_of(const services::AcceleratorSetupState& state) {
  namespace a = services::accelerator;
  if (std::holds_alternative<a::Available>(state)) return AcceleratorState::Available;
  if (std::holds_alternative<a::Queued>(state)) return AcceleratorState::Queued;
  if (std::holds_alternative<a::Staging>(state)) return AcceleratorState::Staging;
  if (std::holds_alternative<a::RestartRequired>(state)) return AcceleratorState::RestartRequired;
  if (std::holds_alternative<a::Active>(state)) return AcceleratorState::Active;
  return AcceleratorState::Error;
}

// The workspaces come from the mesh state file and the relay configuration (the default one when
// it cannot be loaded), the provider profiles from the provider configuration, the model snapshot
// from the local model manager (none when it is missing or its answer cannot be read).
class SystemMeshModelQueries final : public MeshModelQueries {
 public:
  std::vector<MeshWorkspace> workspaces() const override {
    // The relay configuration decides the labels `workspace_labels` gives; each label is moved out
    // of that temporary list.
    const auto relay = services::load_relay_status();
    std::vector<MeshWorkspace> out;
    for (auto& workspace : services::workspace_labels(relay.config)) {
      out.push_back({workspace.id, std::move(workspace.label)});
    }
    return out;
  }

  std::vector<ProviderEntry> provider_profiles() const override {
    std::vector<ProviderEntry> entries;
    // Profiles keep their configuration order, and the protocol's id is copied into an owned
    // string.
    for (const auto& profile : agent_provider_config::ProviderConfig::load().profiles) {
      entries.push_back({profile.id, std::string(agent_provider_config::protocol_id(profile.protocol)),
                         profile.enabled, placement_of(profile.kind), profile.display_label()});
    }
    return entries;
  }

  std::optional<ModelSnapshot> model_snapshot() const override {
    const auto snapshot = services::model_snapshot();
    if (!snapshot) return std::nullopt;
    ModelSnapshot out;
    // The recommendation's fit is the snapshot's hardware fit, not a value of the recommended
    // package.
    if (snapshot->recommendation) {
      out.recommendation = ModelRecommendation{fit_of(snapshot->hardware.fit), package_of(*snapshot->recommendation)};
    }
    for (const auto& model : snapshot->models) out.installed.push_back(installed_of(model));
    // The accelerator stays unset when the snapshot carries no accelerator setup.
    if (snapshot->accelerator_setup) out.accelerator = accelerator_of(snapshot->accelerator_setup->status);
    return out;
  }
};

}  // namespace

const MeshModelQueries& system_mesh_model_queries() {
  static const SystemMeshModelQueries queries;
  return queries;
}

}  // namespace settings::catalogues::queries
