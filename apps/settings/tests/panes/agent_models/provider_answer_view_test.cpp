// The providers card's sentences in the application window: one provider's sentence that a newer
// answer replaces does not move the button that was just pressed, and a sentence goes with the
// provider it was about.
#include <string>

#include <gtest/gtest.h>

#include "agent_models_window.h"
#include "agent_provider_config/provider_config.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "harness/stub_programs.h"
#include "orvo_ui/widgets/scrollable.h"

namespace settings::panes::agent_models {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderProfile;
using sections::SettingsSection;
using window::click_line;
using window::settle;

constexpr std::string_view kNoKeyEntered = "API key was not saved: no API key was entered";

ProviderProfile hosted_provider(const std::string& id) {
  ProviderProfile profile;
  profile.id = id;
  profile.label = "Provider " + id;
  profile.endpoint = "https://" + id + ".example/v1";
  return profile;
}

// Two hosted providers, the page open in a window of this height, and "Save key" of the first
// pressed with an empty field: its refusal stands under that button.
struct ProvidersPage {
  // (The page is chosen in a tall window, where the sidebar shows its row.)
  explicit ProvidersPage(std::uint32_t height) : stubs(home.root() / "stubs"), ui(1280, 4000) {
    ProviderConfig config;
    config.profiles = {hosted_provider("one"), hosted_provider("two")};
    EXPECT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
    ui.frame();
    ui.run(ui.click_row(SettingsSection::AgentModels));
    ui.run("resize 1280 " + std::to_string(height));
    settle(ui);
    press("agent-models-set-api-key-one");
    EXPECT_TRUE(testing::answered_beside(ui.root(), "agent-models-set-api-key-one", kNoKeyEntered));
  }
  orvo_ui::Widget* find(std::string_view id) { return testing::find_widget(ui.root(), id); }
  void press(std::string_view id) {
    ASSERT_NE(find(id), nullptr) << id;
    ui.run(click_line(*find(id)));
    settle(ui);
  }

  testing::PaneHome home;
  testing::StubPrograms stubs;  // no model manager
  settings_app::testing::RootInALoop ui;
};

// The scroll view of the page (the one around the Agent Models pane).
orvo_ui::Scrollable* page_view(orvo_ui::Widget& widget) {
  if (auto* view = dynamic_cast<orvo_ui::Scrollable*>(&widget); view && window::find_pane(widget)) {
    for (orvo_ui::Widget* child : widget.children_mut()) {
      if (auto* inner = page_view(*child)) return inner;
    }
    return view;
  }
  for (orvo_ui::Widget* child : widget.children_mut()) {
    if (auto* found = page_view(*child)) return found;
  }
  return nullptr;
}

TEST(ProviderAnswersInView, TheNextAnswerLeavesThePressedButtonInPlace) {
  ProvidersPage page(800);
  // "Save details" of the second provider in the middle of the view, under the first provider's
  // sentence.
  orvo_ui::Scrollable* view = page_view(page.ui.root());
  ASSERT_NE(view, nullptr);
  const std::string details = "agent-models-save-provider-two";
  ASSERT_NE(page.find(details), nullptr);
  const orvo_ui::Rect shown = view->get_rect();
  const double dy = page.find(details)->get_rect().center().y - shown.center().y;
  page.ui.run("scroll " + std::to_string(static_cast<int>(shown.center().x)) + " " +
              std::to_string(static_cast<int>(shown.center().y)) + " " + std::to_string(static_cast<int>(dy)));
  const orvo_ui::Rect before = page.find(details)->get_rect();
  ASSERT_GT(before.y0, shown.y0 + 100);
  ASSERT_LT(before.y1, shown.y1 - 100);

  // Its answer replaces the first provider's sentence above it: the button stays where it was.
  page.press(details);
  EXPECT_TRUE(testing::answered_beside(page.ui.root(), details, "Provider details saved."));
  EXPECT_FALSE(testing::shows_text(page.ui.root(), kNoKeyEntered));
  EXPECT_EQ(page.find(details)->get_rect(), before);
}

TEST(ProviderAnswersInView, ASentenceGoesWithTheProviderItWasAbout) {
  ProvidersPage page(4000);
  page.press("agent-models-remove-provider-one");
  // The removal takes the provider's key out of the vault on a worker first; the removed provider's
  // form keeps its place with its sentences until the page is opened again, when both go.
  ASSERT_TRUE(page.ui.frames_until([&] { return testing::shows_text(page.ui.root(), "Provider removed."); }));
  settle(page.ui);
  EXPECT_TRUE(testing::answered_beside(page.ui.root(), "agent-models-set-api-key-one", kNoKeyEntered));
  page.ui.run(page.ui.click_row(SettingsSection::Appearance));
  page.ui.run(page.ui.click_row(SettingsSection::AgentModels));
  settle(page.ui);
  EXPECT_EQ(page.find("agent-models-url-one"), nullptr);
  EXPECT_FALSE(testing::shows_text(page.ui.root(), kNoKeyEntered));
  EXPECT_NE(page.find("agent-models-url-two"), nullptr);
}

}  // namespace
}  // namespace settings::panes::agent_models
