// Setting actions from the window: a toggle bound to an accessibility action, clicked through the
// offscreen loop, changes the loop's document and the preferences file; the root's resource tree
// reads current values from the same document, so a flip without a store of its own flips back.
#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogues/accessibility_bindings.h"
#include "catalogues/section_catalogues.h"
#include "entry.h"
#include "frame_loop.h"
#include "lib/settings_document.h"
#include "offscreen_backend.h"
#include "orvo_ui/launch.h"
#include "orvo_ui/widgets/flex_box.h"
#include "orvo_ui/widgets/toggle.h"
#include "preferences/preferences_file.h"
#include "settings_app/resource_paths.h"
#include "settings_app/settings_app.h"

namespace settings {
namespace {

// The preferences file of these tests lives in a temporary configuration directory.
struct TemporaryConfig : ::testing::Test {
  // mkdtemp rewrites the trailing XXXXXX of this writable array in place and returns it, or null
  // on failure, so each fixture gets its own fresh directory.
  std::filesystem::path dir = [] {
    char pattern[] = "/tmp/controls-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::filesystem::path(made ? made : "/tmp");
  }();
  // The previous XDG_CONFIG_HOME is captured at construction; TearDown treats an empty capture as
  // "was unset" and removes the variable instead of restoring it.
  std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";

  // The third argument 1 overwrites any existing value, so every load_preferences call in a test
  // resolves the preferences file under dir.
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1); }
  void TearDown() override {
    if (saved.empty()) {
      ::unsetenv("XDG_CONFIG_HOME");
    } else {
      ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    }
    // The directory is removed only after the environment is restored, so no later code can
    // resolve preferences into a deleted path.
    std::filesystem::remove_all(dir);
  }
};

// A page of controls that publishes the Accessibility section as its resources, as a pane would.
class AccessibilityPage final : public orvo_ui::FlexBuilder<AccessibilityPage> {
 public:
  AccessibilityPage() : FlexBuilder(orvo_ui::FlexDirection::Column) {}
  std::string_view type_name() const override { return "settings::tests::AccessibilityPage"; }
  std::string_view name() const override { return "AccessibilityPage"; }
  // Each lookup builds a fresh empty document and reloads preferences from disk, so resources
  // reflect the preferences file rather than the loop's document.
  std::optional<orvo_actions::Resource> resource(std::string_view id) override {
    const orvo_doc::Document document;
    const preferences::Preferences prefs = preferences::load_preferences();
    return settings_app::resolve_resource(id, {document, prefs, {}, catalogues::offline_queries()});
  }
};

TEST_F(TemporaryConfig, AToggleClickedInTheWindowChangesTheDocumentAndTheFile) {
  orvo_ui::OffscreenBackend backend(400, 200);
  orvo_ui::App app;
  // The actions must be registered on the app before the loop is built from it, so the toggle's
  // binding can be dispatched.
  register_actions(app);
  auto binding = catalogues::accessibility_toggle_binding("sticky-keys");
  ASSERT_TRUE(binding);
  // The cell starts false, so one click must move it to true.
  orvo_ui::PublishedCell<bool> sticky(false);
  AccessibilityPage page;
  // The toggle's id matches the key the binding writes; the test later reads that same key from
  // the document and the file.
  page.push(orvo_ui::Toggle::from_state(sticky).with_id("a11y.sticky_keys").on_action(*binding));
  orvo_ui::FrameLoop loop(backend, page, app, orvo_ui::TextRenderer::Metrics::Fixed);
  // The first frame lays the page out; without it the child's rect below would have no position to
  // click.
  loop.frame(backend.take_events());

  // The click targets the toggle's centre, truncated to whole pixels for the script text.
  const auto centre = page.child(0)->get_rect().center();
  auto click = orvo_ui::launch::parse_script("click " + std::to_string(static_cast<int>(centre.x)) + " " +
                                             std::to_string(static_cast<int>(centre.y)));
  ASSERT_TRUE(click);
  // Every parsed step is taken as a Deliver; std::get throws if the script yields any other kind
  // of step.
  for (const auto& step : *click) backend.push(std::get<orvo_ui::launch::step::Deliver>(step).event);
  // The second frame delivers the queued click, which runs the bound action.
  loop.frame(backend.take_events());

  // The click is checked in four places: the cell, the loop's document, the reloaded preferences
  // file and the payload of the last action.
  EXPECT_TRUE(sticky.snapshot());
  EXPECT_EQ(lib::read_bool(loop.document(), orvo_doc::kRoot, "a11y.sticky_keys"), true);
  EXPECT_TRUE(preferences::load_preferences().accessibility.sticky_keys);
  ASSERT_TRUE(loop.host().last_action);
  EXPECT_EQ(loop.host().last_action->payload, R"({"SetSetting":{"key":"a11y.sticky_keys","value":{"Bool":true}}})");
}

TEST_F(TemporaryConfig, TheRootsTreeReadsTheLoopsDocumentSoAFlipWithoutAStoreFlipsBack) {
  orvo_ui::OffscreenBackend backend(1280, 800);
  orvo_ui::App app;
  register_actions(app);
  // Accounts live under the temporary dir, so nothing outside the fixture is touched.
  settings_app::SettingsApp root(dir / "accounts");
  orvo_ui::FrameLoop loop(backend, root, app, orvo_ui::TextRenderer::Metrics::Fixed);
  loop.frame(backend.take_events());

  const orvo_actions::ActionAddress vim{"settings.section:keyboard_shortcuts", "vim-mode"};
  // Each request flips the value from false, so three requests read true, false, true; a re-read
  // from a store would break this alternation.
  for (bool expected : {true, false, true}) {
    // request answers Completed synchronously, so the document can be read right after.
    ASSERT_EQ(loop.host().request(root, vim, "{}"), orvo_ui::StartAnswer{orvo_ui::start::Completed{}});
    EXPECT_EQ(lib::read_bool(loop.document(), orvo_doc::kRoot, "shortcuts.vim_mode"), expected);
  }
  const auto tree = root.resources();
  ASSERT_EQ(tree.size(), 1u);
  const auto* section = tree[0].find("settings.section:keyboard_shortcuts");
  ASSERT_NE(section, nullptr);
  // After the third flip the value is true, so the tree built from the loop's document offers to
  // turn it off.
  EXPECT_EQ(section->find_action("vim-mode")->title.substr(0, 8), "Turn off");
  // The flips reach only the loop's document; no settings.json is written under the config dir.
  EXPECT_FALSE(std::filesystem::exists(dir / "orvo" / "settings.json")) << "no store of its own yet";
}

}  // namespace
}  // namespace settings
