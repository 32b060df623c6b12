// "Save key" in the application window, through the shell: whatever the field holds, an empty key
// included, goes to the gateway, whose answer is said beside the button, and the field is left empty.
#include <string>

#include <gtest/gtest.h>

#include "agent_models_window.h"
#include "agent_provider_config/provider_config.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "harness/stub_programs.h"
#include "orvo_model_gateway/api_keys.h"

namespace settings::panes::agent_models {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderProfile;
using sections::SettingsSection;
using window::click_line;
using window::find_pane;
using window::settle;

TEST(ProviderKeyAnswers, SaveKeyWithAnEmptyFieldPostsTheGatewaysAnswer) {
  testing::PaneHome home;
  testing::StubPrograms stubs(home.root() / "stubs");  // no model manager
  ProviderConfig config;
  ProviderProfile hosted;
  hosted.id = "claude";
  hosted.label = "Claude";
  hosted.endpoint = "https://claude.example/v1";
  config.profiles = {hosted};
  ASSERT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());

  settings_app::testing::RootInALoop ui(1280, 4000);
  ui.frame();
  ui.run(ui.click_row(SettingsSection::AgentModels));
  settle(ui);
  auto& root = ui.root();
  const std::string button = "agent-models-set-api-key-claude";
  const std::string answer = "API key was not saved: no API key was entered";

  // Nothing typed: the gateway's refusal is said beside the button.
  ASSERT_NE(testing::find_widget(root, button), nullptr);
  ui.run(click_line(*testing::find_widget(root, button)));
  settle(ui);
  EXPECT_TRUE(testing::answered_beside(root, button, answer));
  EXPECT_FALSE(orvo_model_gateway::secret_configured("claude"));

  // A key typed and saved, then the button pressed again with the field empty: answered again.
  ui.run(click_line(*testing::find_widget(root, "agent-models-api-key-claude")));
  ui.run("text sk-typed-1");
  ui.run(click_line(*testing::find_widget(root, button)));
  settle(ui);
  EXPECT_TRUE(testing::answered_beside(root, button, "API key saved in the Orvo vault."));
  EXPECT_TRUE(orvo_model_gateway::secret_configured("claude"));
  ui.run(click_line(*testing::find_widget(root, button)));
  settle(ui);
  EXPECT_TRUE(testing::answered_beside(root, button, answer));
  EXPECT_TRUE(orvo_model_gateway::secret_configured("claude")) << "the stored key stays";
  EXPECT_TRUE(find_pane(root)->key_input("claude")->empty());
}

}  // namespace
}  // namespace settings::panes::agent_models
