/*
 * Tests the Mouse & Keyboard section: which actions it publishes and in what order, how each one
 * encodes with and without arguments, the child resource for each configured source, the limits on
 * sources, and the bindings built from saved settings. The InputSection fixture keeps one
 * FakeInputQueries, Preferences and Document for the whole test. build sets the configured sources
 * and then builds, so any preference or document change made before it is what the section sees.
 * kCatalogue maps layout ids to display names, and those names are used for titles and labels.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "catalogues/input_actions.h"
#include "catalogues/input_bindings.h"
#include "catalogues/section_catalogues.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_testing/temp_dir.h"

namespace settings::catalogues {
namespace {

using orvo_actions::OperationClass;
using orvo_actions::Resource;
using settings::testing::action;
using settings::testing::action_names;
using settings::testing::FakeInputQueries;
using settings::testing::invoke;
using settings::testing::KeyboardLayout;
using settings::testing::queries_with;
using Strings = std::vector<std::string>;

// Ids missing from this list, such as "xx", are titled by the id itself.
const std::vector<KeyboardLayout> kCatalogue{
    {"us", "English (US)"}, {"de", "German"}, {"fr", "French"}, {"se", "Swedish"}, {"no", "Norwegian"}};

class InputSection : public ::testing::Test {
 protected:
  // Each test starts with this five-layout catalogue. A test may replace input_.layouts before a
  // later build.
  InputSection() { input_.layouts = kCatalogue; }

  // Only the source list is overwritten, so earlier edits to prefs_ and document_ carry into every
  // build in the test.
  Resource build(const std::vector<std::string>& sources) {
    prefs_.input.keyboard_layouts = sources;
    return input_resource(SectionInputs{document_, prefs_, {}, queries_with(input_)});
  }

  FakeInputQueries input_;
  preferences::Preferences prefs_;
  orvo_doc::Document document_;
};

TEST_F(InputSection, PublishesTheInputActionsInOrderWithTheirKindsAndContracts) {
  const Resource section = build({"us"});
  EXPECT_EQ(section.id, "settings.section:mouse_keyboard");
  EXPECT_EQ(section.title, "Mouse & Keyboard");
  EXPECT_EQ(action_names(section),
            (Strings{"touchpad-natural-scroll", "mouse-natural-scroll", "tap-to-click", "tap-drag",
                     "disable-while-typing", "middle-emulation", "left-handed", "touchpad-gestures",
                     "touchpad-speed", "mouse-speed", "key-repeat", "acceleration-profile", "compose-key",
                     "spell-checking", "auto-correct", "active-source", "add-source"}));

  struct Case {
    const char* name;
    std::optional<std::string> kind;
    OperationClass cls;
    Strings tags;
  };
  // Device-local input actions are Effects with an input kind. spell-checking is a Setting with no
  // kind that encodes as settings.action. add-source has its own kind and tag.
  const Case cases[] = {
      {"left-handed", "settings.input-operation", OperationClass::Effect, {"device-local", "input"}},
      {"key-repeat", "settings.input-operation", OperationClass::Effect, {"device-local", "input"}},
      {"compose-key", "settings.input-operation", OperationClass::Effect, {"device-local", "input"}},
      {"spell-checking", std::nullopt, OperationClass::Setting, {"configuration", "system-setting"}},
      {"add-source", "settings.keyboard-source-operation", OperationClass::Effect, {"device-local", "input-source"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& spec = action(section, c.name);
    EXPECT_EQ(spec.operation_kind, c.kind);
    EXPECT_EQ(spec.operation_class, c.cls);
    EXPECT_EQ(spec.contract.tags, c.tags);
  }
  const auto& level = action(section, "touchpad-speed").params.at(0);
  // The speed level is bounded to the range 0 to 1.
  EXPECT_EQ(level.schema, R"({"minimum":0.0,"maximum":1.0})");
  EXPECT_EQ(action(section, "compose-key").params.at(0).allowed_values,
            (Strings{"Disabled", "Right Alt", "Menu", "Caps Lock", "Right Super", "Left Super"}));
}

TEST_F(InputSection, InvocationsCarryTheArgumentsOrTheValuesSeenWhenBuilt) {
  // Stored values are captured at build and shown as labels: "caps" becomes Caps Lock, "flat"
  // becomes Flat, and layout "de" becomes German through the catalogue.
  prefs_.input.compose_key = "caps";
  prefs_.input.accel_profile = "flat";
  prefs_.input.keyboard_layout = "de";
  ASSERT_TRUE(document_.put(orvo_doc::kRoot, "text.auto_correct", orvo_doc::ScalarValue::boolean(false)));
  const Resource section = build({"us", "de"});
  struct Case {
    const char* name;
    const char* arguments;
    const char* kind;
    const char* payload;
  };
  const char* input = "settings.input-operation";
  // key-repeat is sent as 1.0 when given 1.7, which lies above the parameter's upper bound.
  const Case cases[] = {
      {"tap-to-click", R"({"value":true})", input, R"({"SetTapToClick":{"enabled":true}})"},
      {"key-repeat", R"({"value":1.7})", input, R"({"SetKeyRepeat":{"value":1.0}})"},
      {"compose-key", "{}", input, R"({"SetComposeKey":{"key":"Caps Lock"}})"},
      {"compose-key", R"({"choice":"Menu"})", input, R"({"SetComposeKey":{"key":"Menu"}})"},
      {"acceleration-profile", "{}", input, R"({"SetAccelerationProfile":{"profile":"Flat"}})"},
      {"active-source", "{}", input, R"({"SetActiveSource":{"label":"German"}})"},
      // A fresh document counts as "on"; the flip sets the opposite of what the tree saw.
      {"spell-checking", "{}", "settings.action",
       R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":false}}})"},
      {"auto-correct", "{}", "settings.action", R"({"SetSetting":{"key":"text.auto_correct","value":{"Bool":true}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
    const auto encoded = invoke(action(section, c.name), c.arguments);
    EXPECT_EQ(encoded.kind, c.kind);
    EXPECT_EQ(encoded.payload, c.payload);
  }
  // Each title names the direction the flip will take, which depends on what was seen at build
  // time.
  EXPECT_EQ(action(section, "spell-checking").title, "Turn off spell checking while typing");
  EXPECT_EQ(action(section, "auto-correct").title, "Turn on automatic spelling correction");
}

TEST_F(InputSection, EachSourceMovesAndIsRemovedByItsPosition) {
  struct Case {
    Strings sources;
    // Per child: its actions and their payloads, in order.
    std::vector<std::vector<std::pair<std::string, std::string>>> children;
  };
  // A lone source gets one child with no actions, since it can neither move nor be removed. With
  // three sources, the first has no move-up and the last has no move-down. Every payload carries
  // the child's index.
  const Case cases[] = {
      {{"us"}, {{}}},
      {{"us", "de", "fr"},
       {
           {{"move-down", R"({"MoveDown":{"index":0}})"}, {"remove", R"({"Remove":{"index":0}})"}},
           {{"move-up", R"({"MoveUp":{"index":1}})"},
            {"move-down", R"({"MoveDown":{"index":1}})"},
            {"remove", R"({"Remove":{"index":1}})"}},
           {{"move-up", R"({"MoveUp":{"index":2}})"}, {"remove", R"({"Remove":{"index":2}})"}},
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sources.size());
    const Resource section = build(c.sources);
    ASSERT_EQ(section.children.size(), c.children.size());
    for (std::size_t i = 0; i < c.children.size(); ++i) {
      const Resource& child = section.children[i];
      EXPECT_EQ(child.id, "settings.input-source:" + c.sources[i]);
      EXPECT_EQ(child.kind, "settings.input-source");
      ASSERT_EQ(child.actions.size(), c.children[i].size()) << child.id;
      for (std::size_t k = 0; k < child.actions.size(); ++k) {
        const auto& spec = child.actions[k];
        EXPECT_EQ(spec.name, c.children[i][k].first);
        EXPECT_EQ(invoke(spec, "{}"),
                  (orvo_actions::EncodedAction{"settings.keyboard-source-operation", c.children[i][k].second}));
        EXPECT_EQ(spec.contract.tags, (Strings{"device-local", "input-source"}));
      }
    }
  }
  // A source the catalogue does not list is titled by its id.
  EXPECT_EQ(build({"us", "xx"}).children.at(1).title, "xx");
}

// Three hundred sources yield only 256 children. The last child, at index 255, still has move-down
// because more sources follow it.
TEST_F(InputSection, OnlyTheFirst256SourcesGetAChild) {
  Strings sources;
  for (int i = 0; i < 300; ++i) sources.push_back("l" + std::to_string(i));
  const Resource section = build(sources);
  ASSERT_EQ(section.children.size(), 256U);
  EXPECT_EQ(action_names(section.children.back()), (Strings{"move-up", "move-down", "remove"}));
  EXPECT_EQ(invoke(action(section.children.back(), "remove"), "{}").payload, R"({"Remove":{"index":255}})");
}

// Offered labels are the names of unconfigured layouts, sorted, and the first one is the default.
// An id the catalogue lacks still counts toward the limit but removes no label. Four sources
// remove add-source entirely.
TEST_F(InputSection, AddSourceOffersTheUnconfiguredLayoutsWhileAtMostThreeAreConfigured) {
  struct Case {
    const char* what;
    Strings sources;
    std::optional<Strings> offered;  // none: no "add-source"
  };
  const Case cases[] = {
      {"one configured", {"us"}, Strings{"French", "German", "Norwegian", "Swedish"}},
      {"three configured", {"us", "de", "fr"}, Strings{"Norwegian", "Swedish"}},
      {"an id the catalogue lacks", {"us", "de", "xx"}, Strings{"French", "Norwegian", "Swedish"}},
      {"four configured", {"us", "de", "fr", "se"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Resource section = build(c.sources);
    const auto* add = section.find_action("add-source");
    if (!c.offered) {
      EXPECT_EQ(add, nullptr);
      continue;
    }
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->params.at(0).name, "label");
    EXPECT_EQ(add->params.at(0).allowed_values, *c.offered);
    EXPECT_EQ(invoke(*add, "{}").payload, R"({"Add":{"label":")" + c.offered->front() + R"("}})");
  }

  // Three configured and one layout left: offered, with that layout as the default label.
  input_.layouts = {{"us", "English (US)"}, {"de", "German"}, {"fr", "French"}, {"se", "Swedish"}};
  const Resource three = build({"us", "de", "fr"});
  ASSERT_NE(three.find_action("add-source"), nullptr);
  EXPECT_EQ(invoke(action(three, "add-source"), "{}").payload, R"({"Add":{"label":"Swedish"}})");
  // The encoder passes any label through unchanged. Refusing labels outside the allowed list
  // happens when arguments are checked, as build_control_invocation shows in the bindings test.
  EXPECT_EQ(invoke(action(three, "add-source"), R"({"label":"German"})").payload, R"({"Add":{"label":"German"}})");

  // Every layout configured: nothing to offer.
  input_.layouts = {{"us", "English (US)"}, {"de", "German"}};
  EXPECT_EQ(build({"us", "de"}).find_action("add-source"), nullptr);
}

TEST_F(InputSection, ActiveSourceOffersTheConfiguredSourcesTheCatalogueNames) {
  // Only configured sources the catalogue can name are offered, in configured order: "xx" is
  // dropped and French stays before English (US).
  const Resource section = build({"fr", "xx", "us"});
  EXPECT_EQ(action(section, "active-source").params.at(0).allowed_values, (Strings{"French", "English (US)"}));
}

// Bindings read settings.json from a temporary config root through ScopedOverride, not from any
// in-memory preferences. Rewriting the file between calls changes what binds.
TEST(InputBindings, BindByTheActionsOwnParameterFromTheSavedPreferences) {
  const orvo_testing::TempDir config;
  config.write("orvo/settings.json",
               R"({"input":{"keyboard_layout":"us","keyboard_layouts":["us","de","fr","se"]}})");
  const system_paths::ScopedOverride paths(config.root(), config.root());
  FakeInputQueries input;
  input.layouts = kCatalogue;

  const auto choice = input_choice_binding("compose-key", input);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->resource, "settings.section:mouse_keyboard");
  EXPECT_EQ(choice->arguments("Menu").to_json_text(), R"({"choice":"Menu"})");
  // Four sources saved: the section has no "add-source" to bind.
  EXPECT_FALSE(input_choice_binding("add-source", input).has_value());
  EXPECT_TRUE(input_toggle_binding("spell-checking", input).has_value());
  // Action names are matched exactly, including case.
  EXPECT_FALSE(input_toggle_binding("Spell-checking", input).has_value());

  config.write("orvo/settings.json", R"({"input":{"keyboard_layout":"us","keyboard_layouts":["us"]}})");
  const auto add = input_choice_binding("add-source", input);
  ASSERT_TRUE(add.has_value());
  EXPECT_EQ(add->arguments("German").to_json_text(), R"({"label":"German"})");
  EXPECT_TRUE(orvo_actions::build_control_invocation(*add, std::string("German")).has_value());
  // English (US) is already configured, so it is not an allowed label and is refused.
  EXPECT_FALSE(orvo_actions::build_control_invocation(*add, std::string("English (US)")).has_value());
}

}  // namespace
}  // namespace settings::catalogues
