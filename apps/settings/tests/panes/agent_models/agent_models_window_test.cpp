// The Agent Models page inside the application window: a provider button goes through the shell,
// which changes the stored list after the frame, and the page shows the stored list in the frames
// that follow without further input.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "agent_models_window.h"
#include "agent_provider_config/provider_config.h"
#include "harness/pane_home.h"
#include "harness/stub_programs.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/text_input.h"
#include "panes/agent_models/agent_models_pane.h"

namespace settings::panes::agent_models {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderProfile;
using agent_provider_config::ProviderProtocol;
using sections::SettingsSection;
using window::click_line;
using window::settle;

ProviderProfile hosted(std::string id) {
  ProviderProfile p;
  p.id = std::move(id);
  p.label = "Provider " + p.id;
  p.endpoint = "https://" + p.id + ".example/v1";
  return p;
}

orvo_ui::Widget* find_id(orvo_ui::Widget& root, std::string_view id) {
  if (root.widget_id() == id) return &root;
  for (auto* child : root.children_mut()) {
    if (auto* found = find_id(*child, id)) return found;
  }
  return nullptr;
}

TEST(AgentModelsInTheWindow, ProviderButtonsShowTheStoredListInTheFollowingFrames) {
  testing::PaneHome home;
  // No model manager: the local part says so and the providers work as usual.
  testing::StubPrograms stubs(home.root() / "stubs");
  ProviderConfig config;
  config.profiles = {hosted("one"), hosted("two")};
  ASSERT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());

  settings_app::testing::RootInALoop ui(1280, 4000);
  ui.frame();
  ui.run(ui.click_row(SettingsSection::AgentModels));
  ui.run("frames 2");
  settle(ui);
  auto& root = ui.root();
  ASSERT_NE(find_id(root, "agent-models-enabled-one"), nullptr);

  // Text typed into another provider's form, not saved.
  ui.run(click_line(*find_id(root, "agent-models-url-two")));
  ui.run("text /typed");

  ui.run(click_line(*find_id(root, "agent-models-enabled-one")));
  ui.run("frames 3");
  settle(ui);
  auto* toggle = dynamic_cast<orvo_ui::Button*>(find_id(root, "agent-models-enabled-one"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->label(), "Enable");
  EXPECT_FALSE(ProviderConfig::load().find("one")->enabled);

  ui.run(click_line(*find_id(root, "agent-models-add-anthropic")));
  ui.run("frames 3");
  settle(ui);
  const auto stored = ProviderConfig::load();
  ASSERT_EQ(stored.profiles.size(), 3u);
  const ProviderProfile& added = stored.profiles.back();
  EXPECT_EQ(added.protocol, ProviderProtocol::Anthropic);
  EXPECT_NE(find_id(root, "agent-models-url-" + added.id), nullptr);

  auto* typed = dynamic_cast<orvo_ui::TextInput*>(find_id(root, "agent-models-url-two"));
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->cell().snapshot(), "https://two.example/v1/typed");

  ui.run(click_line(*find_id(root, "agent-models-remove-provider-one")));
  // The removal takes the provider's key out of the vault on a worker first: its form rests once that
  // has ended (a generous bound), and stays in its place until the page is opened again.
  for (int i = 0; i < 400 && ProviderConfig::load().find("one"); ++i) {
    ui.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  settle(ui);
  EXPECT_EQ(ProviderConfig::load().find("one"), nullptr);
  auto* removed = dynamic_cast<orvo_ui::Button*>(find_id(root, "agent-models-remove-provider-one"));
  ASSERT_NE(removed, nullptr);
  EXPECT_FALSE(removed->is_enabled());
}

}  // namespace
}  // namespace settings::panes::agent_models
