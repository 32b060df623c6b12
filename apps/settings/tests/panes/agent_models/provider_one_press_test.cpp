// The providers card in the application window, with the habits people have and another program
// changing providers meanwhile: a double-click or a key pressed twice on "Remove provider" removes
// one provider and touches nothing after it, a form's untouched fields follow what another program
// saved and "Save details" never writes the old text back, and a selection made before such a
// change is still what the next typing replaces.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_models_window.h"
#include "agent_provider_config/provider_config.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "harness/stub_programs.h"
#include "orvo_model_gateway/api_keys.h"
#include "orvo_testing/wait.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/text_input.h"
#include "panes/agent_models/providers.h"

namespace settings::panes::agent_models {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderProfile;
using sections::SettingsSection;
using window::click_line;
using window::settle;

ProviderProfile one_press_provider(const std::string& id) {
  ProviderProfile profile;
  profile.id = id;
  profile.label = "Provider " + id;
  profile.endpoint = "https://" + id + ".example/v1";
  return profile;
}

// Providers one, two and three, two with a key in the vault, and the Agent Models page open.
struct ProvidersWindow {
  ProvidersWindow() : stubs(home.root() / "stubs"), ui(1280, 4000) {
    ProviderConfig config;
    config.profiles = {one_press_provider("one"), one_press_provider("two"), one_press_provider("three")};
    EXPECT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
    EXPECT_TRUE(orvo_model_gateway::set_api_key("two", orvo_secret::SecretString("sk-two")).has_value());
    ui.frame();
    open_page();
  }

  void open_page() {
    ui.run(ui.click_row(SettingsSection::AgentModels));
    ui.run("frames 2");
    settle(ui);
  }
  orvo_ui::Widget* find(std::string_view id) { return testing::find_widget(ui.root(), id); }
  orvo_ui::Button* button(std::string_view id) { return dynamic_cast<orvo_ui::Button*>(find(id)); }
  orvo_ui::TextInput* field(std::string_view id) { return dynamic_cast<orvo_ui::TextInput*>(find(id)); }
  std::string focused_id() {
    const orvo_ui::Widget* focused = ui.loop().focused();
    return focused ? focused->widget_id().value_or("") : "(none)";
  }
  std::vector<std::string> stored_ids() const {
    std::vector<std::string> ids;
    for (const auto& profile : ProviderConfig::load().profiles) ids.push_back(profile.id);
    return ids;
  }
  ProviderProfile stored(const std::string& id) const {
    const auto config = ProviderConfig::load();
    const ProviderProfile* profile = config.find(id);
    return profile ? *profile : ProviderProfile{};
  }
  // A "set-details" from another program, through the shell's door, answered before it returns.
  void set_details_from_outside(const std::string& id, const std::string& label, const std::string& endpoint) {
    const nlohmann::json payload = {{"SetDetails", {{"id", id}, {"label", label}, {"endpoint", endpoint}}}};
    const orvo_ui::RequestId request{++requests};
    const auto started = ui.root().start_resource_operation_with_document(
        request, orvo_ui::OperationClass::Effect, "settings.agent-provider-operation", payload.dump(), nullptr);
    if (std::holds_alternative<orvo_ui::start::InFlight>(started)) {
      std::optional<orvo_ui::OperationCompletion> done;
      ASSERT_TRUE(ui.frames_until([&] { return (done = ui.root().poll_operation_results(request, false)).has_value(); }));
      ASSERT_TRUE(std::holds_alternative<orvo_ui::completion::Succeeded>(*done));
    } else {
      ASSERT_TRUE(std::holds_alternative<orvo_ui::start::Completed>(started));
    }
    ASSERT_EQ(stored(id).label, label);
    // The page shows the stored list again in the frames that follow.
    settle(ui);
  }
  void save_details(const std::string& id) {
    ui.run(click_line(*find("agent-models-save-provider-" + id)));
    // Saved at once when the writer is free, else on its worker in its turn.
    ASSERT_TRUE(ui.frames_until([] { return provider_writer_idle(); }));
    settle(ui);
    EXPECT_TRUE(testing::answered_beside(ui.root(), "agent-models-save-provider-" + id, "Provider details saved."));
  }

  testing::PaneHome home;
  testing::StubPrograms stubs;  // no model manager
  settings_app::testing::RootInALoop ui;
  std::uint8_t requests = 0;
};

enum class RemovePress { DoubleClick, EnterTwice, SpaceTwice };

struct RemoveCase {
  const char* name;
  RemovePress press;
};

class RemoveProviderOnce : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveProviderOnce, RemovesOneProviderAndTouchesNoKey) {
  ProvidersWindow page;
  const std::string remove = "agent-models-remove-provider-one";
  ASSERT_NE(page.button(remove), nullptr);
  const orvo_ui::Rect next_remove = page.find("agent-models-remove-provider-two")->get_rect();
  const std::string at = click_line(*page.find(remove));
  const bool by_key = GetParam().press != RemovePress::DoubleClick;
  const std::string key = GetParam().press == RemovePress::SpaceTwice ? "key space" : "key enter";
  if (by_key) {
    // The focus reaches the button from the field before it, as a person's Tab takes it there.
    page.ui.run(click_line(*page.find("agent-models-model-one")));
    for (int i = 0; i < 4; ++i) page.ui.run("key tab");
    ASSERT_EQ(page.focused_id(), remove);
  }

  page.ui.run(by_key ? key : at);
  // The removal takes the key out of the vault on a worker first; the second press comes once the
  // page shows the provider removed, where the next provider's buttons used to slide up.
  ASSERT_TRUE(page.ui.frames_until([&] { return page.stored_ids().size() == 2; }));
  settle(page.ui);
  page.ui.run(by_key ? key : at);
  settle(page.ui);

  EXPECT_EQ(page.stored_ids(), (std::vector<std::string>{"two", "three"}));
  EXPECT_TRUE(orvo_model_gateway::secret_configured("two"));
  // The removed provider's form keeps its place, rested, saying so beside the button pressed, and the
  // focus stays on that button.
  ASSERT_NE(page.button(remove), nullptr);
  EXPECT_FALSE(page.button(remove)->is_enabled());
  EXPECT_TRUE(testing::shows_text(page.ui.root(), "Provider removed."));
  for (const char* id : {"agent-models-save-provider-one", "agent-models-enabled-one", "agent-models-set-api-key-one",
                         "agent-models-remove-api-key-one"}) {
    ASSERT_NE(page.button(id), nullptr) << id;
    EXPECT_FALSE(page.button(id)->is_enabled()) << id;
  }
  EXPECT_FALSE(page.field("agent-models-label-one")->is_focusable());
  EXPECT_EQ(page.find("agent-models-remove-provider-two")->get_rect(), next_remove);
  if (by_key) EXPECT_EQ(page.focused_id(), remove);

  // Opened again, the page shows the stored list alone.
  page.ui.run(page.ui.click_row(SettingsSection::Appearance));
  page.open_page();
  EXPECT_EQ(page.find(remove), nullptr);
  EXPECT_FALSE(testing::shows_text(page.ui.root(), "Provider removed."));
  EXPECT_NE(page.find("agent-models-remove-provider-two"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Presses, RemoveProviderOnce,
                         ::testing::Values(RemoveCase{"double_click", RemovePress::DoubleClick},
                                           RemoveCase{"enter_twice", RemovePress::EnterTwice},
                                           RemoveCase{"space_twice", RemovePress::SpaceTwice}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProviderFormFollowsWhatIsStored, SaveDetailsKeepsWhatAnotherProgramSaved) {
  ProvidersWindow page;
  page.set_details_from_outside("one", "Outside", "https://outside.example/v1");
  // The fields the person did not edit show what is stored, as the card's heading does.
  EXPECT_EQ(page.field("agent-models-label-one")->shown_text(), "Outside");
  EXPECT_EQ(page.field("agent-models-url-one")->shown_text(), "https://outside.example/v1");
  page.save_details("one");
  EXPECT_EQ(page.stored("one").label, "Outside");
  EXPECT_EQ(page.stored("one").endpoint, "https://outside.example/v1");

  // A field the person edited keeps their text; the save writes it and none of the others.
  page.ui.run(click_line(*page.find("agent-models-label-two")));
  page.ui.run("key ctrl+a");
  page.ui.run("text Mine");
  page.set_details_from_outside("two", "Theirs", "https://theirs.example/v1");
  EXPECT_EQ(page.field("agent-models-label-two")->cell().snapshot(), "Mine");
  EXPECT_EQ(page.field("agent-models-url-two")->shown_text(), "https://theirs.example/v1");
  page.save_details("two");
  EXPECT_EQ(page.stored("two").label, "Mine");
  EXPECT_EQ(page.stored("two").endpoint, "https://theirs.example/v1");
}

TEST(ProviderFormFollowsWhatIsStored, ASelectionMadeBeforeAnOutsideChangeIsReplacedByTyping) {
  ProvidersWindow page;
  for (int round = 0; round < 3; ++round) {
    const std::string typed = "W" + std::to_string(round);
    page.ui.run(click_line(*page.find("agent-models-label-one")));
    page.ui.run("key ctrl+a");
    // Another program changes another provider: the page is built anew under the selection.
    page.set_details_from_outside("three", "Three " + std::to_string(round), "https://three.example/v1");
    ASSERT_EQ(page.focused_id(), "agent-models-label-one");
    page.ui.run("text " + typed);
    page.save_details("one");
    EXPECT_EQ(page.stored("one").label, typed);
  }
}

TEST(ProviderFormFollowsWhatIsStored, ASaveWritesOnlyTheFieldsThePersonEdited) {
  testing::PaneHome home;
  const auto store = [](const std::string& label, const std::string& endpoint) {
    ProviderProfile work = one_press_provider("work");
    work.label = label;
    work.endpoint = endpoint;
    ProviderConfig config;
    config.profiles = {work};
    ASSERT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
  };
  store("Work", "https://work.example/v1");
  ProviderFormInputs inputs;
  inputs.label.publish("Work");
  inputs.endpoint.publish("https://work.example/v1");
  inputs.shown = ProviderDetails{"Work", "https://work.example/v1", ""};
  NoticeCell notice;
  const auto save = [&] {
    (void)notice.publish(std::nullopt);
    save_provider_details("work", inputs, notice);
    ASSERT_TRUE(orvo_testing::wait_until([&] { return notice.snapshot().has_value(); }));
    EXPECT_EQ(notice.snapshot()->sentence, "Provider details saved.");
  };

  // Another program saves before the page has shown its change: the form's old text is not written.
  store("Theirs", "https://theirs.example/v1");
  save();
  EXPECT_EQ(ProviderConfig::load().find("work")->label, "Theirs");
  EXPECT_EQ(ProviderConfig::load().find("work")->endpoint, "https://theirs.example/v1");

  inputs.endpoint.publish("https://mine.example/v1");
  save();
  EXPECT_EQ(ProviderConfig::load().find("work")->label, "Theirs");
  EXPECT_EQ(ProviderConfig::load().find("work")->endpoint, "https://mine.example/v1");
}

}  // namespace
}  // namespace settings::panes::agent_models
