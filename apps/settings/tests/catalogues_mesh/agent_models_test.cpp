/*
 * Exercises the Agent Models section built from fake mesh queries: the two fixed add actions, one
 * child per non-local provider profile capped at 256, the recommendation child gated by
 * accelerator state and model fit, per-phase model actions, the provider button bindings, and the
 * system query that reads the providers file. Every section is built through build_with with an
 * empty document and default preferences, so only the fake's profiles and snapshot vary. Payloads
 * are checked as the "<kind> <payload>" text that sent renders, or its "refused:" prefix when
 * arguments are rejected.
 */
#include <gtest/gtest.h>

#include "catalogues/agent_models_actions.h"
#include "catalogues/section_catalogues.h"
#include "mesh_fixture.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_testing/temp_dir.h"

namespace settings::catalogues {
namespace {

using testing::action_names;
using testing::build_with;
using testing::FakeMeshQueries;
using testing::sent;

// Wraps build_with so each test supplies only the fake mesh, and agent_models_resource receives
// inputs whose other queries answer nothing.
orvo_actions::Resource agent_models(const FakeMeshQueries& mesh) {
  return build_with(mesh, [](const SectionInputs& inputs) { return agent_models_resource(inputs); });
}

// A hosted, enabled anthropic profile labelled "Provider" unless the caller overrides enabled or
// protocol.
queries::ProviderEntry hosted(std::string id, bool enabled = true, std::string protocol = "anthropic") {
  return {std::move(id), std::move(protocol), enabled, queries::ProviderPlacement::Hosted, "Provider"};
}

// With no profiles and no snapshot the section carries just the two add actions and no children;
// the second sends Add with the openai-compatible protocol.
TEST(AgentModelsActions, SectionWithoutProvidersOrSnapshot) {
  const auto resource = agent_models(FakeMeshQueries{});
  EXPECT_EQ(resource.id, "settings.section:agent_models");
  EXPECT_EQ(resource.kind, "settings.agent-models");
  EXPECT_EQ(action_names(resource), (std::vector<std::string>{"add-anthropic", "add-openai-compatible"}));
  EXPECT_TRUE(resource.children.empty());
  EXPECT_EQ(sent(resource.actions[1]), R"(settings.agent-provider-operation {"Add":{"protocol":"openai-compatible"}})");
}

// Of four profiles the Local one gets no child, so three remain in their given order: p1, p2, lan.
TEST(AgentModelsActions, ProviderChildren) {
  FakeMeshQueries mesh;
  mesh.profiles = {hosted("p1"), hosted("p2", false, "openai-compatible"),
                   {"local", "anthropic", true, queries::ProviderPlacement::Local, "Local"},
                   {"lan", "anthropic", true, queries::ProviderPlacement::PrivateNetwork, "LAN"}};
  const auto resource = agent_models(mesh);
  ASSERT_EQ(resource.children.size(), 3u);
  const auto& p1 = resource.children[0];
  EXPECT_EQ(p1.id, "settings.agent-provider:p1");
  EXPECT_EQ(p1.kind, "settings.agent-provider");
  EXPECT_EQ(action_names(p1),
            (std::vector<std::string>{"set-protocol", "disable", "remove", "set-details", "set-default"}));
  // The set-protocol title offers the other protocol: p1 uses anthropic, so it reads "Use
  // openai-compatible protocol", and p2 reads the reverse.
  EXPECT_EQ(p1.actions[0].title, "Use openai-compatible protocol");
  EXPECT_TRUE(p1.find_action("remove")->is_destructive);
  EXPECT_EQ(p1.find_action("remove")->contract.tags, (std::vector<std::string>{"device-local", "agent-provider"}));
  // With label and endpoint given, the omitted model is sent as null; without an endpoint the
  // arguments are refused.
  EXPECT_EQ(sent(*p1.find_action("set-details"), R"({"label":"Work","endpoint":"https://api.example"})"),
            R"(settings.agent-provider-operation {"SetDetails":{"id":"p1","label":"Work","endpoint":"https://api.example","model":null}})");
  EXPECT_EQ(sent(*p1.find_action("set-details"), R"({"label":"Work"})").substr(0, 8), "refused:");

  const auto& p2 = resource.children[1];
  EXPECT_EQ(p2.actions[0].title, "Use anthropic protocol");
  // A disabled profile offers enable where an enabled one offers disable, and enable sends enabled
  // true.
  ASSERT_NE(p2.find_action("enable"), nullptr);
  EXPECT_EQ(sent(*p2.find_action("enable")), R"(settings.agent-provider-operation {"SetEnabled":{"id":"p2","enabled":true}})");
  EXPECT_EQ(resource.children[2].id, "settings.agent-provider:lan");
}

// Ten local profiles come first, yet the last child is h255, so the cap of 256 counts hosted
// profiles only.
TEST(AgentModelsActions, ProviderChildrenAreCappedWithoutCountingLocalProfiles) {
  FakeMeshQueries mesh;
  for (int i = 0; i < 10; ++i) mesh.profiles.push_back({"l" + std::to_string(i), "anthropic", true, queries::ProviderPlacement::Local, "L"});
  for (int i = 0; i < 300; ++i) mesh.profiles.push_back(hosted("h" + std::to_string(i)));
  const auto resource = agent_models(mesh);
  ASSERT_EQ(resource.children.size(), 256u);
  EXPECT_EQ(resource.children.front().id, "settings.agent-provider:h0");
  EXPECT_EQ(resource.children.back().id, "settings.agent-provider:h255");
}

// Each row pairs an accelerator state and model fit with whether the section offers
// stage-accelerator and whether the recommendation child offers install; the child exists in every
// row.
TEST(AgentModelsActions, AcceleratorStateGatesSetupAndInstall) {
  const queries::ModelRecommendation recommended{queries::ModelFit::Good, {"pkg", "Small model", "r3"}};
  const struct {
    std::optional<queries::AcceleratorState> state;
    queries::ModelFit fit;
    bool stage;
    bool install;
  } cases[] = {
      {std::nullopt, queries::ModelFit::Good, false, true},
      {queries::AcceleratorState::Available, queries::ModelFit::Good, true, false},
      {queries::AcceleratorState::Error, queries::ModelFit::Good, true, false},
      {queries::AcceleratorState::Staging, queries::ModelFit::Good, false, false},
      {queries::AcceleratorState::Active, queries::ModelFit::Good, false, true},
      {queries::AcceleratorState::Active, queries::ModelFit::Unsupported, false, false},
  };
  for (const auto& row : cases) {
    FakeMeshQueries mesh;
    // The snapshot holds the row's recommendation, an empty installed-model list and the row's
    // accelerator state.
    mesh.snapshot = queries::ModelSnapshot{queries::ModelRecommendation{row.fit, recommended.package}, {}, row.state};
    const auto resource = agent_models(mesh);
    EXPECT_EQ(resource.find_action("stage-accelerator") != nullptr, row.stage);
    ASSERT_EQ(resource.children.size(), 1u);
    const auto& child = resource.children.front();
    EXPECT_EQ(child.id, "settings.agent-model-recommendation:pkg");
    EXPECT_EQ(child.kind, "settings.agent-model-package");
    EXPECT_EQ(child.find_action("install") != nullptr, row.install);
    if (row.install) {
      EXPECT_EQ(sent(*child.find_action("install")),
                R"(settings.agent-model-operation {"Install":{"id":"pkg","revision":"r3"}})");
    }
  }
}

// Five installed models, one per phase, map to action lists: downloading and installing offer
// none, Ready gives start or stop by its flag, and Error gives retry, each with remove except the
// first two.
TEST(AgentModelsActions, ModelActionsByPhase) {
  FakeMeshQueries mesh;
  mesh.snapshot = queries::ModelSnapshot{std::nullopt,
                                {{{"a", "A", "1"}, queries::ModelPhase::Downloading, false},
                                 {{"b", "B", "1"}, queries::ModelPhase::Installing, false},
                                 {{"c", "C", "1"}, queries::ModelPhase::Ready, false},
                                 {{"d", "D", "1"}, queries::ModelPhase::Ready, true},
                                 {{"e", "E", "2"}, queries::ModelPhase::Error, false}},
                                std::nullopt};
  const auto resource = agent_models(mesh);
  ASSERT_EQ(resource.children.size(), 5u);
  const std::vector<std::vector<std::string>> expected{
      {}, {}, {"start", "remove"}, {"stop", "remove"}, {"retry", "remove"}};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(action_names(resource.children[i]), expected[i]) << i;
  const auto& failed = resource.children[4];
  EXPECT_EQ(failed.id, "settings.agent-model:e");
  // Retry echoes the model's own revision, "2" for e, alongside its id.
  EXPECT_EQ(sent(*failed.find_action("retry")), R"(settings.agent-model-operation {"Retry":{"id":"e","revision":"2"}})");
  const auto* remove = failed.find_action("remove");
  EXPECT_TRUE(remove->is_destructive);
  EXPECT_EQ(remove->contract.tags,
            (std::vector<std::string>{"device-local", "agent-models", "live-model", "destructive"}));
}

// Bindings resolve against the built resource: add actions on the section with no provider id,
// provider actions on that provider's child.
TEST(AgentModelsActions, ProviderButtonBindings) {
  FakeMeshQueries mesh;
  mesh.profiles = {hosted("p1")};
  const auto resource = agent_models(mesh);
  auto add = agent_provider_unit_binding(resource, std::nullopt, "add-anthropic");
  ASSERT_TRUE(add.has_value());
  EXPECT_EQ(add->address().resource, "settings.section:agent_models");
  auto remove = agent_provider_unit_binding(resource, "p1", "remove");
  ASSERT_TRUE(remove.has_value());
  EXPECT_EQ(remove->address().resource, "settings.agent-provider:p1");
  // p2 has no child, so no binding is found for it.
  EXPECT_FALSE(agent_provider_unit_binding(resource, "p2", "remove").has_value());
  EXPECT_FALSE(agent_provider_unit_binding(resource, "p1", "set-details").has_value());  // takes arguments
}

// The providers file is read from the overridden config root.
TEST(AgentModelsActions, SystemQueriesReadTheProviderConfiguration) {
  const orvo_testing::TempDir config;
  config.write("orvo/agent-providers.json",
               R"({"profiles":[{"id":"a","label":"Work","protocol":"anthropic","enabled":false},)"
               R"({"id":"b","label":" ","kind":"this-device"},)"
               R"({"id":"c","protocol":"openai-compatible","kind":"private-network"}]})");
  const system_paths::ScopedOverride paths(config.root(), config.root());
  // Missing fields take defaults: enabled true, Hosted placement without a kind, openai-compatible
  // without a protocol; a blank label like b's " " shows as "OpenAI-compatible", as does c's
  // missing label.
  EXPECT_EQ(queries::system_mesh_model_queries().provider_profiles(),
            (std::vector<queries::ProviderEntry>{{"a", "anthropic", false, queries::ProviderPlacement::Hosted, "Work"},
                                        {"b", "openai-compatible", true, queries::ProviderPlacement::Local, "OpenAI-compatible"},
                                        {"c", "openai-compatible", true, queries::ProviderPlacement::PrivateNetwork,
                                         "OpenAI-compatible"}}));

  // Unparseable JSON gives an empty profile list rather than an error.
  config.write("orvo/agent-providers.json", "{ not json");
  EXPECT_TRUE(queries::system_mesh_model_queries().provider_profiles().empty());
}

}  // namespace
}  // namespace settings::catalogues
