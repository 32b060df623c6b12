/*
 * Tests the settings resource tree and the small action builders. The root answers one resource
 * listing every section in sidebar order, each with a navigation "open" action first. Three
 * sections get a kind of their own, and two carry only their open action. The flip and toggle
 * builders produce SetSetting payloads, and find_resource searches a tree by exact id in pre-order
 * and answers the whole subtree found.
 */
#include <gtest/gtest.h>

#include "actions/contracts.h"
#include "actions/section_address.h"
#include "catalogue_support.h"
#include "catalogues/action_builders.h"
#include "catalogues/resource_tree.h"
#include "orvo_doc/document.h"

namespace settings::catalogues {
namespace {

using orvo_actions::OperationClass;
using orvo_actions::PrebuiltInput;
using orvo_actions::Resource;
using sections::SettingsSection;
using testing::Inputs;

TEST(SettingsRoot, ListsTheTwentyTwoSectionsInTheSidebarOrderEachOpeningFirst) {
  const orvo_doc::Document document;
  const auto tree = settings_root_resource(document, {}, offline_queries());
  ASSERT_EQ(tree.size(), 1u);
  const Resource& root = tree.front();
  EXPECT_EQ(root.id, "settings.root");
  EXPECT_EQ(root.kind, "settings.root");
  EXPECT_EQ(root.title, "Settings");
  // The root carries no actions of its own; only its sections do.
  EXPECT_TRUE(root.actions.empty());

  // Ids are kept exactly as the sections name them, with both hyphens and underscores, e.g.
  // "default-apps" next to "time_date".
  const std::vector<std::string> expected_ids{
      "network",       "bluetooth",       "devices_sync",      "sound",        "displays",
      "mouse_keyboard", "keyboard_shortcuts", "printers",       "appearance",   "accessibility",
      "notifications", "default-apps",    "storage",           "power",        "time_date",
      "users",         "region_formats",  "external_accounts", "agent_models", "permissions",
      "updates",       "about"};
  ASSERT_EQ(root.children.size(), expected_ids.size());
  for (std::size_t i = 0; i < expected_ids.size(); ++i) {
    const Resource& section = root.children[i];
    SCOPED_TRACE(expected_ids[i]);
    EXPECT_EQ(section.id, "settings.section:" + expected_ids[i]);
    ASSERT_FALSE(section.actions.empty());
    const auto& open = section.actions.front();
    EXPECT_EQ(open.name, "open");
    // The title is built from the section's title, e.g. "Open " followed by that title.
    EXPECT_EQ(open.title, "Open " + section.title);
    EXPECT_EQ(open.operation_class, OperationClass::Navigation);
    EXPECT_EQ(open.operation_kind, "settings.open-pane");
    // The prebuilt input holds the section id as a quoted JSON string, e.g. "\"network\"" for the
    // first section.
    EXPECT_EQ(open.input, orvo_actions::ActionInput(PrebuiltInput{{"settings.open-pane", '"' + expected_ids[i] + '"'}}));
  }
}

TEST(SettingsRoot, GivesThreeSectionsTheirOwnKindAndTwoOnlyTheirOpenAction) {
  const Inputs inputs;
  const struct {
    SettingsSection section;
    const char* kind;
  } kinds[] = {
      {SettingsSection::DefaultApps, "settings.default-apps"},
      {SettingsSection::ExternalAccounts, "settings.accounts"},
      {SettingsSection::AgentModels, "settings.agent-models"},
      {SettingsSection::Network, "settings.section"},
      {SettingsSection::About, "settings.section"},
  };
  for (const auto& [section, kind] : kinds) {
    const Resource resource = build_settings_actions(section, inputs.get());
    EXPECT_EQ(resource.kind, kind) << section.id();
    // Whatever its kind, a section resource keeps the same id its address gives it.
    EXPECT_EQ(resource.id, actions::section_resource_id(section)) << section.id();
  }
  // About is in both lists: it keeps the plain section kind and has only its open action.
  for (const SettingsSection section : {SettingsSection::Permissions, SettingsSection::About}) {
    const Resource resource = build_settings_actions(section, inputs.get());
    EXPECT_EQ(testing::action_names(resource), std::vector<std::string>{"open"}) << section.id();
    EXPECT_TRUE(resource.children.empty());
  }
}

TEST(SmallBuilders, FlipTheValueTheTreeSawAndToggleToTheArgument) {
  // The third argument is the value the tree saw. Passing false gives a "Turn on" title and a
  // payload that sets true.
  const auto turn_on = setting_flip_action("dnd", "notifications.do_not_disturb", false, "Do Not Disturb");
  EXPECT_EQ(turn_on.title, "Turn on Do Not Disturb");
  // One optional argument: without it the switch flips, with it the switch takes that value.
  ASSERT_EQ(turn_on.params.size(), 1u);
  EXPECT_EQ(turn_on.params[0].name, "value");
  EXPECT_EQ(turn_on.operation_class, OperationClass::Setting);
  EXPECT_EQ(turn_on.contract, actions::settings_contract());
  EXPECT_EQ(testing::payload(turn_on), R"({"SetSetting":{"key":"notifications.do_not_disturb","value":{"Bool":true}}})");
  const auto turn_off = setting_flip_action("dnd", "notifications.do_not_disturb", true, "Do Not Disturb");
  EXPECT_EQ(turn_off.title, "Turn off Do Not Disturb");
  EXPECT_EQ(testing::payload(turn_off), R"({"SetSetting":{"key":"notifications.do_not_disturb","value":{"Bool":false}}})");
  // An explicit value wins over the flip, so the turn-off action given true sets true.
  EXPECT_EQ(testing::payload(turn_off, R"({"value":true})"),
            R"({"SetSetting":{"key":"notifications.do_not_disturb","value":{"Bool":true}}})");

  const auto toggle = setting_toggle_action("mono", "Set mono", "audio.mono");
  EXPECT_EQ(toggle.description(), "On or off");
  EXPECT_EQ(toggle.contract, actions::settings_contract());
  EXPECT_EQ(testing::payload(toggle, R"({"value":true})"), R"({"SetSetting":{"key":"audio.mono","value":{"Bool":true}}})");
  // The toggle has no current value to flip, so without an argument the payload is an error.
  EXPECT_TRUE(testing::payload(toggle).starts_with("error: "));  // "value" is required

  const Resource with_toggle = Resource::make("r", "k", "t").with_action(toggle);
  // bind_toggle finds the action by name in the resource and answers nothing for a name that is
  // absent.
  ASSERT_TRUE(bind_toggle(with_toggle, "mono"));
  EXPECT_EQ(bind_toggle(with_toggle, "mono")->arguments(false).to_json_text(), R"({"value":false})");
  EXPECT_FALSE(bind_toggle(with_toggle, "muted"));

  // The output name becomes the title and follows the "settings.display-output:" prefix in the id.
  const Resource output = display_output_resource("HDMI-A-1", toggle);
  EXPECT_EQ(output.id, "settings.display-output:HDMI-A-1");
  EXPECT_EQ(output.kind, "settings.display-output");
  EXPECT_EQ(output.title, "HDMI-A-1");
  EXPECT_EQ(testing::action_names(displays_resource_with(toggle)), std::vector<std::string>{"mono"});
}

// a ─┬─ b ─── dup(first)
//    ├─ dup(second)
//    └─ c
Resource lookup_fixture() {
  // Two resources share the id "dup" so the search order decides which one is found.
  auto first = Resource::make("dup", "k", "first");
  auto second = Resource::make("dup", "k", "second");
  auto b = Resource::make("b", "k", "b").with_child(std::move(first));
  return Resource::make("a", "k", "a")
      .with_child(std::move(b))
      .with_child(std::move(second))
      .with_child(Resource::make("c", "k", "c"));
}

TEST(FindResource, SearchesDepthFirstInPreOrderByExactId) {
  const struct {
    const char* id;
    std::optional<std::string> title;
  } cases[] = {
      {"a", "a"},              // the root itself
      {"c", "c"},              // the last child
      {"dup", "first"},        // the deeper one met first in pre-order wins over the later sibling
      {"missing", std::nullopt},
      {"C", std::nullopt},     // letter case counts
      {"", std::nullopt},
  };
  for (const auto& [id, title] : cases) {
    // The fixture is rebuilt for each case, so no case depends on an earlier search.
    const auto found = find_resource(lookup_fixture(), id);
    ASSERT_EQ(found.has_value(), title.has_value()) << id;
    if (found) {
      // The title tells the two "dup" resources apart; the deeper one under b comes first in
      // pre-order.
      EXPECT_EQ(found->title, *title) << id;
    }
  }
}

TEST(FindResource, AnswersTheFoundSubtreeWhole) {
  const auto found = find_resource(lookup_fixture(), "b");
  ASSERT_TRUE(found);
  // The found resource comes back with its own children, here b's single child "dup".
  EXPECT_EQ(testing::child_ids(*found), std::vector<std::string>{"dup"});
}

}  // namespace
}  // namespace settings::catalogues
