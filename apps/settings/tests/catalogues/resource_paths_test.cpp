/*
 * Tests how settings resource ids are routed to the section that owns them and resolved into
 * resources. A fixed prefix table maps each id family to a section, and resource_owner picks that
 * section for an id. resolve_resource builds only that section's catalogue and finds the exact id
 * in it. SettingsApp answers the full tree and single resources, and takes the "open" action
 * through an ActionHost. The fixture runs the app over a fresh temporary directory and restores
 * XDG_CONFIG_HOME after each test.
 */
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "catalogue_support.h"
#include "catalogues/resource_tree.h"
#include "orvo_ui/action_host.h"
#include "settings_app/resource_paths.h"
#include "settings_app/settings_app.h"

namespace settings::settings_app {
namespace {

using catalogues::testing::action_names;
using catalogues::testing::FakeDeviceQueries;
using catalogues::testing::Inputs;
using Names = std::vector<std::string>;

// Rows must follow kResourcePrefixes in the same order, since the two are compared by index.
// Several prefixes share one owner: five go to sound, two to printers and three to agent_models.
TEST(ResourcePrefixes, EachPrefixNamesItsOwningSection) {
  const struct {
    std::string_view prefix;
    const char* owner;
  } table[] = {
      {"settings.default-app:", "default-apps"},   {"settings.account:", "external_accounts"},
      {"settings.notification-app:", "notifications"}, {"settings.audio-output:", "sound"},
      {"settings.audio-input:", "sound"},           {"settings.audio-device:", "sound"},
      {"settings.audio-playback:", "sound"},
      {"settings.audio-recording:", "sound"},       {"settings.display-output:", "displays"},
      {"settings.input-source:", "mouse_keyboard"}, {"settings.bluetooth-device:", "bluetooth"},
      {"settings.printer:", "printers"},            {"settings.print-job:", "printers"},
      {"settings.user:", "users"},                  {"settings.device-mesh-workspace:", "devices_sync"},
      {"settings.agent-model-recommendation:", "agent_models"}, {"settings.agent-model:", "agent_models"},
      {"settings.agent-provider:", "agent_models"},
  };
  // Checking the size first means a prefix added without a row fails here instead of going
  // unchecked.
  ASSERT_EQ(kResourcePrefixes.size(), std::size(table));
  for (std::size_t i = 0; i < std::size(table); ++i) {
    EXPECT_EQ(kResourcePrefixes[i].prefix, table[i].prefix);
    // Any key after the prefix routes the same way, so "some-key" stands for any resource in that
    // family.
    const auto owner = resource_owner(std::string(table[i].prefix) + "some-key");
    ASSERT_TRUE(owner) << table[i].prefix;
    EXPECT_EQ(owner->id(), table[i].owner) << table[i].prefix;
  }
}

// The trailing colon keeps similar prefixes apart: "settings.agent-model-recommendation:" does not
// start with "settings.agent-model:", because a hyphen follows "model" where the colon is
// expected.
TEST(ResourcePrefixes, NoneIsAPrefixOfAnother) {
  for (const auto& a : kResourcePrefixes) {
    for (const auto& b : kResourcePrefixes) {
      // Pairs are skipped by address, because every prefix starts with itself.
      if (&a == &b) continue;
      EXPECT_FALSE(b.prefix.starts_with(a.prefix)) << a.prefix << " / " << b.prefix;
    }
  }
}

TEST(ResourcePrefixes, RouteNothingElse) {
  // Covers a wrong letter case, a bare section prefix with no name, an unknown section, an id
  // without a colon, a preference id, another namespace and the empty id.
  for (const char* id : {"settings.root", "settings.section:", "settings.section:nowhere", "Settings.section:network",
                         "Settings.account:a", "settings.preference:appearance.theme", "settings.account",
                         "org.example.other:thing", ""}) {
    EXPECT_FALSE(resource_owner(id)) << id;
  }
  // A section id routes to the section it names.
  EXPECT_EQ(resource_owner("settings.section:time_date"), sections::SettingsSection::TimeDate);
}

// The light root carries only an open action per section, unlike the full tree, which carries
// every section's actions.
TEST(ResolveResource, AnswersTheLightRootForSettingsRoot) {
  const Inputs inputs;
  const auto root = resolve_resource("settings.root", inputs.get());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->kind, "settings.root");
  EXPECT_EQ(root->title, "Settings");
  ASSERT_EQ(root->children.size(), 22u);
  for (std::size_t i = 0; i < sections::SIDEBAR_ORDER.size(); ++i) {
    // Children follow SIDEBAR_ORDER, each id formed as "settings.section:" plus the section's id.
    EXPECT_EQ(root->children[i].id, "settings.section:" + std::string(sections::SIDEBAR_ORDER[i].id()));
    EXPECT_EQ(action_names(root->children[i]), Names{"open"});
  }
}

TEST(ResolveResource, BuildsTheOwningSectionAndFindsTheExactId) {
  FakeDeviceQueries devices;
  devices.devices = {{"/org/bluez/hci0/dev_AA", "Headset", true, false}};
  const Inputs inputs(devices);

  const auto time = resolve_resource("settings.section:time_date", inputs.get());
  ASSERT_TRUE(time);
  EXPECT_EQ(action_names(*time), (Names{"open", "automatic-time", "24-hour", "timezone"}));

  // A device id routes to bluetooth, and that section's catalogue is built over the fake device
  // list, which holds the exact path.
  const auto headset = resolve_resource("settings.bluetooth-device:/org/bluez/hci0/dev_AA", inputs.get());
  ASSERT_TRUE(headset);
  EXPECT_EQ(headset->title, "Headset");
  EXPECT_EQ(action_names(*headset), (Names{"connect", "forget"}));

  // The first two route to an owner but match no resource in its catalogue; the other three route
  // nowhere, so no catalogue is built.
  for (const char* id : {"settings.bluetooth-device:/org/bluez/hci0/dev_ZZ", "settings.account:not-configured",
                         "settings.section:nowhere", "Settings.bluetooth-device:/org/bluez/hci0/dev_AA",
                         "settings.preference:x"}) {
    EXPECT_FALSE(resolve_resource(id, inputs.get())) << id;
  }
}

// Every resource below a section carries an id that routes back to that section, so that the root
// can find it again by rebuilding only its owner.
TEST(ResolveResource, EveryChildOfTheTreeRoutesToItsOwnSection) {
  FakeDeviceQueries devices;
  devices.devices = {{"/org/bluez/hci0/dev_AA", "Headset", true, true}};
  const Inputs inputs(devices);
  // One account gives external_accounts a child, so its ids are checked too.
  const ::accounts::Account account = ::accounts::Account::make("acc-1", "email");
  const orvo_doc::Document document;
  const auto tree = catalogues::settings_root_resource(document, {&account, 1}, inputs.queries());
  ASSERT_EQ(tree.size(), 1u);
  std::size_t checked = 0;
  // The top-level owner is passed down unchanged, so every descendant at any depth must route to
  // the same section as its top-level ancestor.
  std::function<void(const orvo_actions::Resource&, sections::SettingsSection)> walk = [&](const orvo_actions::Resource& r,
                                                                                 sections::SettingsSection owner) {
    for (const auto& child : r.children) {
      EXPECT_EQ(resource_owner(child.id), owner) << child.id;
      ++checked;
      walk(child, owner);
    }
  };
  for (std::size_t i = 0; i < sections::SIDEBAR_ORDER.size(); ++i) {
    EXPECT_EQ(resource_owner(tree.front().children[i].id), sections::SIDEBAR_ORDER[i]);
    walk(tree.front().children[i], sections::SIDEBAR_ORDER[i]);
  }
  // Guards against a tree with no children, which would otherwise pass without checking anything.
  EXPECT_GE(checked, 1u);
}

TEST(OpenSectionResource, AnswersOnlyTheOpenAction) {
  const auto bluetooth = open_section_resource({"settings.section:bluetooth", "open"});
  ASSERT_TRUE(bluetooth);
  EXPECT_EQ(action_names(*bluetooth), Names{"open"});
  // A section id with any action other than "open" answers nothing, and so does an unknown
  // section.
  EXPECT_FALSE(open_section_resource({"settings.section:bluetooth", "scan"}));
  EXPECT_FALSE(open_section_resource({"settings.section:nowhere", "open"}));
}

// The root over a private configuration directory and accounts root.
class RootResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable array and not a
    // literal.
    char pattern[] = "/tmp/orvo-settings-tree-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    // The old value is kept only if one was set, so TearDown can tell restoring it from unsetting
    // it.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    // Built after the variable is set, so the app finds its configuration under the temporary
    // directory.
    app_ = std::make_unique<SettingsApp>(dir_ / "accounts");
  }
  void TearDown() override {
    // The app is destroyed before the variable is restored and the directory removed, so it is
    // gone before its files are.
    app_.reset();
    if (saved_) {
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::optional<std::string> saved_;
  std::unique_ptr<SettingsApp> app_;
};

TEST_F(RootResources, AnswerTheFullTreeAndSingleResources) {
  const auto tree = app_->resources();
  ASSERT_EQ(tree.size(), 1u);
  ASSERT_EQ(tree.front().children.size(), 22u);
  // The full tree carries Network's 12 actions, whereas the light root below gives each section
  // only "open".
  EXPECT_EQ(action_names(tree.front().children.front()).size(), 12u);  // Network in full

  const auto root = app_->resource("settings.root");
  ASSERT_TRUE(root);
  EXPECT_EQ(action_names(root->children.front()), Names{"open"});
  const auto updates = app_->resource("settings.section:updates");
  ASSERT_TRUE(updates);
  EXPECT_EQ(updates->actions.size(), 10u);
  // Section ids are matched case-sensitively, so "Updates" finds nothing.
  EXPECT_FALSE(app_->resource("settings.section:Updates"));
}

TEST_F(RootResources, OpenSwitchesThePageThroughTheActionHost) {
  orvo_ui::ActionHost host;
  // The host passes the request to the app, which completes it at once and switches its current
  // section.
  const auto answer = host.request(*app_, {"settings.section:bluetooth", "open"}, "{}");
  EXPECT_TRUE(std::holds_alternative<orvo_ui::start::Completed>(answer));
  EXPECT_EQ(app_->section(), sections::SettingsSection::Bluetooth);

  EXPECT_TRUE(std::holds_alternative<orvo_ui::start::Completed>(
      host.request(*app_, {"settings.section:default-apps", "open"}, "{}")));
  EXPECT_EQ(app_->section(), sections::SettingsSection::DefaultApps);
}

}  // namespace
}  // namespace settings::settings_app
