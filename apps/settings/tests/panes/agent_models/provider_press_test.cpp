// "Save details" pressed with Space while other programs keep changing other providers, so that the
// page is built anew around the press: every press saves the form, and the sentence under the button
// is the answer to the last press, never an earlier save's while this one waits for the writer. The
// key comes through the offscreen script, as the person presses it.
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent_models_window.h"
#include "agent_provider_config/provider_config.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "harness/stub_programs.h"
#include "orvo_ui/launch.h"
#include "panes/agent_models/providers.h"

namespace settings::panes::agent_models {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderConfigWriteLock;
using agent_provider_config::ProviderProfile;
using namespace std::chrono_literals;

ProviderProfile provider(const std::string& id) {
  ProviderProfile profile;
  profile.id = id;
  profile.label = "Provider " + id;
  profile.endpoint = "https://" + id + ".example/v1";
  return profile;
}

// Programs renaming providers "two" and "three" through the configuration's writer, one change
// after another, until the object goes.
struct OtherPrograms {
  explicit OtherPrograms(int count) {
    for (int i = 0; i < count; ++i) {
      programs.emplace_back([i](std::stop_token stop) {
        const std::string id = i % 2 ? "two" : "three";
        for (int n = 0; !stop.stop_requested(); ++n) {
          {
            const ProviderConfigWriteLock lock;
            auto config = ProviderConfig::try_load();
            if (config && config->find(id)) {
              config->find(id)->label = id + " by program " + std::to_string(i) + ", change " + std::to_string(n);
              (void)config->save(lock);
            }
          }
          std::this_thread::sleep_for(3ms);
        }
      });
    }
  }
  std::vector<std::jthread> programs;
};

struct ProvidersPage {
  ProvidersPage() : stubs(home.root() / "stubs"), ui(1280, 4000) {
    ProviderConfig config;
    config.profiles = {provider("one"), provider("two"), provider("three")};
    EXPECT_TRUE(config.save(ProviderConfigWriteLock{}).has_value());
    ui.frame();
    ui.run(ui.click_row(sections::SettingsSection::AgentModels));
    ui.run("frames 2");
    window::settle(ui);
  }
  orvo_ui::Widget& find(std::string_view id) {
    orvo_ui::Widget* found = testing::find_widget(ui.root(), id);
    EXPECT_NE(found, nullptr) << id;
    return *found;
  }
  std::string focused_id() {
    const orvo_ui::Widget* focused = ui.loop().focused();
    return focused ? focused->widget_id().value_or("") : "(none)";
  }
  std::string stored_label(const std::string& id) {
    const auto config = ProviderConfig::load();
    return config.find(id) ? config.find(id)->label : "(gone)";
  }
  // Types a new name into provider one's form and Tabs on to its "Save details".
  void edit_name(const std::string& name) {
    ui.run(window::click_line(find("agent-models-label-one")));
    ui.run("key ctrl+a");
    ui.run("text " + name);
    ui.run("key tab\nkey tab\nkey tab");
    ASSERT_EQ(focused_id(), kSave);
  }
  // Space on the focused button at once, as the window gets it: nothing settles first.
  void press_space() {
    const auto ran = ui.loop().run_script(*orvo_ui::launch::parse_script("key space\nsleep 20\n"), ui.backend());
    ASSERT_TRUE(ran.has_value()) << ran.error();
  }
  bool says(std::string_view sentence) { return testing::answered_beside(ui.root(), std::string(kSave), sentence); }

  static constexpr std::string_view kSave = "agent-models-save-provider-one";
  testing::PaneHome home;
  testing::StubPrograms stubs;  // no model manager
  settings_app::testing::RootInALoop ui;
};

TEST(SaveDetailsWhileProvidersChange, EveryFocusedPressSavesAndTellsItsOwnOutcome) {
  ProvidersPage page;
  {
    OtherPrograms others(4);
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(round);
      const std::string name = "Mine " + std::to_string(round);
      page.edit_name(name);
      page.press_space();
      ASSERT_TRUE(page.ui.frames_until([&] { return page.stored_label("one") == name; })) << "the press was lost";
      ASSERT_TRUE(page.ui.frames_until([&] { return page.says("Provider details saved."); }));
    }
  }

  // Another program holds the writer: the press waits for it, and the earlier press's "saved" does
  // not stand for this one meanwhile.
  page.edit_name("Last");
  std::optional<ProviderConfigWriteLock> held(std::in_place);
  page.press_space();
  page.ui.run("frames 3");
  EXPECT_FALSE(page.says("Provider details saved."));
  EXPECT_TRUE(page.says("Saving provider details…"));
  held.reset();
  ASSERT_TRUE(page.ui.frames_until([&] { return page.stored_label("one") == "Last" && provider_writer_idle(); }));
  EXPECT_TRUE(page.ui.frames_until([&] { return page.says("Provider details saved."); }));
}

}  // namespace
}  // namespace settings::panes::agent_models
