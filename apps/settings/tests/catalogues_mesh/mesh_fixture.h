/*
 * Test fixture that builds one settings section against a FakeMeshQueries whose workspaces,
 * provider profiles and model snapshot are plain fields the test fills. build_with joins those
 * fake answers with the offline device, media, input and list queries, a fresh empty document and
 * default preferences, so each build starts from the same state. sent renders what invoking an
 * action would send, or the refusal message when its arguments are rejected.
 */
#pragma once
// A section built against fake device-mesh and model queries, every other query answering nothing.
#include <vector>

#include "../support/resource_names.h"
#include "catalogues/queries/device_queries.h"
#include "catalogues/queries/input_queries.h"
#include "catalogues/queries/list_queries.h"
#include "catalogues/queries/media_queries.h"
#include "catalogues/queries/mesh_model_queries.h"
#include "catalogues/section_inputs.h"
#include "orvo_actions/resource.h"
#include "orvo_doc/document.h"
#include "preferences/records.h"

namespace settings::catalogues::testing {

struct FakeMeshQueries final : queries::MeshModelQueries {
  std::vector<queries::MeshWorkspace> workspace_list;
  std::vector<queries::ProviderEntry> profiles;
  std::optional<queries::ModelSnapshot> snapshot;
  std::vector<queries::MeshWorkspace> workspaces() const override { return workspace_list; }
  std::vector<queries::ProviderEntry> provider_profiles() const override { return profiles; }
  std::optional<queries::ModelSnapshot> model_snapshot() const override { return snapshot; }
};

template <class Builder>
orvo_actions::Resource build_with(const FakeMeshQueries& mesh, Builder build) {
  const CatalogueQueries& offline = offline_queries();
  // The offline queries supply every category except mesh and models, which come from the fake.
  const CatalogueQueries queries{offline.devices, offline.media, offline.input, offline.lists, mesh};
  orvo_doc::Document document;
  preferences::Preferences preferences;
  return build(SectionInputs{document, preferences, {}, queries});
}

// What invoking the action with these arguments sends: "<kind> <payload>".
inline std::string sent(const orvo_actions::ActionSpec& action, std::string_view args = "{}") {
  // build_json validates the arguments against the action; on failure the error message follows
  // "refused: ", the prefix tests match by its first eight characters.
  auto encoded = action.build_json(args);
  if (!encoded) return "refused: " + encoded.error().message;
  return encoded->kind + " " + encoded->payload;
}

}  // namespace settings::catalogues::testing
