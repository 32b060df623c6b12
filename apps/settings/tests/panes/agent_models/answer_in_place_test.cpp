// The Agent Models page answers on the line of the control that asked: a provider button's
// sentence stands beside its row of buttons, and a local model's removal question beside the
// model's own Cancel, so no control below moves under the pointer. "Remove key" pressed twice keeps
// the true answer of the press that removed the key.
#include <memory>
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
using testing::answered_beside;
using testing::find_widget;
using testing::PlacesBelow;
using testing::shows_text;
using window::click_line;
using window::settle;

// Two hosted providers, their page open in a tall window.
struct ProvidersWindow {
  // The two profiles are saved before the first frame, so the page reads them when it opens.
  // settle then waits until the page is idle and its forms are laid out.
  ProvidersWindow() : stubs(home.root() / "stubs"), ui(1280, 4000) {
    ProviderConfig config;
    for (const char* id : {"one", "two"}) {
      ProviderProfile profile;
      profile.id = id;
      profile.label = std::string("Provider ") + id;
      profile.endpoint = std::string("https://") + id + ".example/v1";
      config.profiles.push_back(profile);
    }
    EXPECT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
    ui.frame();
    ui.run(ui.click_row(SettingsSection::AgentModels));
    settle(ui);
  }
  orvo_ui::Widget* find(std::string_view id) { return find_widget(ui.root(), id); }

  // Members are built in declaration order, so home exists before the constructor's initializer
  // gives stubs a path under home.root().
  testing::PaneHome home;
  testing::StubPrograms stubs;  // no model manager
  settings_app::testing::RootInALoop ui;
};

TEST(AgentModelsAnswerInPlace, AProviderButtonsAnswerMovesNoControlBelowIt) {
  struct Case {
    const char* button;
    const char* sentence;
  };
  // Each case builds a new page, so no sentence left by an earlier case's press can count toward
  // the next case. The key case presses Set with nothing typed, and the removal case presses
  // Remove with no key stored.
  for (const Case& c : {Case{"agent-models-save-provider-one", "Provider details saved."},
                        Case{"agent-models-set-api-key-one", "API key was not saved: no API key was entered"},
                        Case{"agent-models-remove-api-key-one", "No API key was stored in the Orvo vault."}}) {
    SCOPED_TRACE(c.button);
    ProvidersWindow page;
    ASSERT_NE(page.find(c.button), nullptr);
    // The pressed button's rectangle and the places of the controls below it are recorded before
    // the click, so they can be compared once the answer is shown.
    const orvo_ui::Rect pressed = page.find(c.button)->get_rect();
    const PlacesBelow below(page.ui.root(), c.button);
    // With nothing below the button, unmoved would pass without checking anything.
    ASSERT_GT(below.size(), 0u);
    page.ui.run(click_line(*page.find(c.button)));
    settle(page.ui);
    EXPECT_TRUE(answered_beside(page.ui.root(), c.button, c.sentence));
    EXPECT_EQ(page.find(c.button)->get_rect(), pressed);
    EXPECT_TRUE(below.unmoved(page.ui.root()));
  }
}

TEST(AgentModelsAnswerInPlace, RemoveKeyPressedTwiceKeepsTheAnswerThatItWasRemoved) {
  ProvidersWindow page;
  const std::string remove = "agent-models-remove-api-key-one";
  // A key is typed and stored first, so the first Remove press has a key to take out.
  page.ui.run(click_line(*page.find("agent-models-api-key-one")));
  page.ui.run("text sk-typed-1");
  page.ui.run(click_line(*page.find("agent-models-set-api-key-one")));
  settle(page.ui);
  ASSERT_TRUE(orvo_model_gateway::secret_configured("one"));

  // A double-click: the second press finds no key left.
  const std::string click = click_line(*page.find(remove));
  // Both clicks run in one script before any settling, so the second press comes before the first
  // has finished. The first press's answer must stay, and the second press's "no key stored"
  // sentence must not replace it.
  page.ui.run(click + "\n" + click);
  settle(page.ui);
  EXPECT_FALSE(orvo_model_gateway::secret_configured("one"));
  EXPECT_TRUE(answered_beside(page.ui.root(), remove, "API key removed from the Orvo vault."));
  EXPECT_FALSE(shows_text(page.ui.root(), "No API key was stored in the Orvo vault."));
}

// One ready model.
class OneModel final : public services::ModelManagerBackend {
 public:
  // The snapshot never changes and every action succeeds without effect, so the page only ever
  // lists this one ready model.
  std::expected<services::LocalModelSnapshot, std::string> snapshot() const override {
    services::LocalModelSnapshot snapshot;
    snapshot.hardware = {services::HardwareFit::Good, 16, "Integrated GPU", 8, 120, "Balanced."};
    services::LocalModelPackage package;
    package.id = "tiny-2.5";
    package.name = "Tiny";
    package.installed_bytes = 1024ULL * 1024 * 1024;
    // The model is ready and not running, so it offers Start and Remove. Its 1 GiB installed size
    // is shown in the question as "1.0 GiB".
    snapshot.models = {{package, services::phase::Ready{false, std::nullopt}}};
    return snapshot;
  }
  std::expected<void, std::string> install(const services::LocalModelPackage&) const override { return {}; }
  std::expected<void, std::string> start(std::string_view) const override { return {}; }
  std::expected<void, std::string> stop(std::string_view) const override { return {}; }
  std::expected<void, std::string> remove(std::string_view) const override { return {}; }
  std::expected<void, std::string> stage_accelerator() const override { return {}; }
};

TEST(AgentModelsAnswerInPlace, ALocalModelsQuestionStandsOnItsCard) {
  // The Remove id is built from the model's control id, while the Cancel id uses the raw model id
  // "tiny-2.5".
  constexpr std::string_view kRemove = "agent-models-remove-agent_models.local.tiny_2_5.remove";
  constexpr std::string_view kCancel = "agent-models-cancel-remove-tiny-2.5";
  testing::PaneHarness harness;
  AgentModelsPane pane = AgentModelsPane::with_backend(std::make_shared<OneModel>())
                             .with_pane_operation(harness.operation_cell())
                             .with_operation_status(harness.status_cell());
  testing::PaneInALoop loop(pane, 1280, 4000);
  // The page first becomes idle, then one more frame lays out the rebuilt cards before any
  // rectangle is read.
  ASSERT_TRUE(loop.frames_until([&] { return !pane.busy(); }));
  loop.frame();
  ASSERT_NE(find_widget(pane, kRemove), nullptr);
  const orvo_ui::Rect asked = find_widget(pane, kRemove)->get_rect();
  const PlacesBelow below(pane, kRemove);

  loop.click(*find_widget(pane, kRemove));
  // The click only starts the question. Waiting for pending_removal and then one more frame lets
  // the question and its Cancel be laid out.
  ASSERT_TRUE(loop.frames_until([&] { return pane.pending_removal().has_value(); }));
  loop.frame();
  const std::string question =
      "Remove Tiny? This deletes its 1.0 GiB local snapshot. Tasks and workspace data are unchanged.";
  ASSERT_EQ(pane.status_message(), question);
  EXPECT_TRUE(answered_beside(pane, kCancel, question));
  // Cancel takes the Remove button's top edge, so the question adds no line that would push the
  // cards below it down.
  EXPECT_EQ(find_widget(pane, kCancel)->get_rect().y0, asked.y0) << "the Cancel stands on the asking line";
  EXPECT_TRUE(below.unmoved(pane));
}

}  // namespace
}  // namespace settings::panes::agent_models
