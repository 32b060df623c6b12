// The Accessibility pane against a temporary home: what it publishes and keeps, how it reads texts
// back, what it saves, and what it says when an assistive program is missing.
#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/frame_pane.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "harness/stub_programs.h"
#include "orvo_doc/document.h"
#include "orvo_testing/scoped_env.h"
#include "panes/accessibility/accessibility_pane.h"

namespace settings::panes::accessibility {
namespace {

using orvo_doc::ScalarValue;
using orvo_testing::ScopedEnv;
using testing::PaneHarness;

// Path of the settings file inside the temporary home; the fixture writes its seed JSON there
// before the pane is loaded.
constexpr std::string_view kFile = "config/orvo/settings.json";

// The texts once the look for the assistive programs that the layout started has answered.
std::vector<std::string> texts(AccessibilityPane& pane) {
  // The 1280×800 loop lays the pane out, and that layout starts the look for assistive programs.
  // Frames are drawn until looking() turns false. If it never settles, a test failure is recorded,
  // but the texts drawn so far are still returned.
  testing::PaneInALoop ui(pane, 1280, 800);
  EXPECT_TRUE(ui.frames_until([&] { return !pane.looking(); }));
  return testing::texts_of(pane);
}

// Matches a whole text exactly, not a substring.
bool has(const std::vector<std::string>& texts, std::string_view text) {
  return std::ranges::find(texts, text) != texts.end();
}

struct PaneFixture : testing::FramePane<AccessibilityPane> {
  // An empty argument writes no settings file, so the pane loads with nothing saved. The file is
  // written before load() so that load reads it.
  explicit PaneFixture(std::string_view file = {}) {
    if (!file.empty()) harness.home().write(kFile, file);
    pane = AccessibilityPane::load();
  }
};

// The seed document has appearance and accessibility sections, plus an unrelated "other" section
// that every save must keep unchanged.
constexpr std::string_view kSaved =
    R"({"appearance":{"theme":"Nord","high_contrast":false,"reduce_motion":true,"text_scale":1.0,"ui_scale":1.25},)"
    R"("accessibility":{"cursor_size":48,"magnifier_zoom":3,"screen_reader_rate":185,"sticky_keys":true},)"
    R"("other":{"kept":1}})";

TEST(AccessibilityPane, PublishesOnlyWhatTheDocumentLacksAndTakesWhatItHolds) {
  PaneFixture f(kSaved);
  // Keys put before the first pass stand for values the document already holds. The pass must take
  // them rather than publish over them.
  f.put("a11y.text_size", ScalarValue::str("Large"));
  f.put("a11y.sticky_keys", ScalarValue::boolean(false));
  f.pass();
  // Missing keys are published from the saved values, in their labels.
  EXPECT_EQ(f.get("a11y.reduce_motion"), ScalarValue::boolean(true));
  // Saved numbers are published as labels: cursor_size 48 is "Larger", magnifier_zoom 3 is "3×",
  // and screen_reader_rate 185 is "Very fast". The seed has no color_filter, so its key publishes
  // "Off".
  EXPECT_EQ(f.get("a11y.cursor_size"), ScalarValue::str("Larger"));
  EXPECT_EQ(f.get("a11y.magnifier"), ScalarValue::str("3×"));
  EXPECT_EQ(f.get("a11y.reader_rate"), ScalarValue::str("Very fast"));
  EXPECT_EQ(f.get("a11y.color_filter"), ScalarValue::str("Off"));
  // Values already there are kept, taken and saved.
  EXPECT_EQ(f.get("a11y.text_size"), ScalarValue::str("Large"));
  // The taken "Large" text size becomes text_scale 1.15, replacing the saved 1.0.
  EXPECT_EQ(f.pane->appearance().text_scale, 1.15);
  EXPECT_FALSE(f.pane->accessibility_prefs().sticky_keys);
  // Taking the two document values produces exactly one save.
  EXPECT_EQ(f.pane->saves(), 1u);
  auto saved = f.saved();
  EXPECT_EQ(saved["appearance"]["text_scale"], 1.15);
  EXPECT_EQ(saved["appearance"]["theme"], "Nord");
  EXPECT_EQ(saved["accessibility"]["sticky_keys"], false);
  EXPECT_EQ(saved["accessibility"]["cursor_size"], 48);
  EXPECT_EQ(saved["other"]["kept"], 1);
  // The twin key of the shared text size follows.
  EXPECT_EQ(f.get("appearance.text_size"), ScalarValue::str("Large"));
  // A second pass with nothing changed must not save again, so the count stays at 1.
  f.pass();
  EXPECT_EQ(f.pane->saves(), 1u);
}

TEST(AccessibilityPane, TextsOutsideAChoiceListFallBackOrChangeNothing) {
  // Each case gives the key to put, a text outside its choice list, the JSON field to inspect, and
  // the value expected in the file afterwards.
  struct Case {
    std::string_view key;
    std::string_view text;
    std::string_view field;
    int stored;
  };
  // The magnifier, automatic scan and speech rate fall back to their defaults; the cursor size
  // keeps its value.
  const Case cases[] = {
      {"a11y.magnifier", "7×", "magnifier_zoom", 1},
      {"a11y.reader_rate", "Turbo", "screen_reader_rate", 100},
      {"a11y.switch_scan", "Forever", "switch_scan_ms", 0},
      {"a11y.cursor_size", "Huge", "cursor_size", 48},
  };
  // A fresh fixture per case keeps one case's save from seeding the next. The seed holds cursor
  // 48, zoom 3, rate 185 and scan 2000.
  for (const Case& c : cases) {
    PaneFixture f(R"({"accessibility":{"cursor_size":48,"magnifier_zoom":3,"screen_reader_rate":185,)"
                  R"("switch_scan_ms":2000}})");
    f.pass();
    f.put(c.key, ScalarValue::str(std::string(c.text)));
    f.pass();
    // value(field, -1) yields -1 when the field is absent, so a dropped field fails instead of
    // matching. For example, "7×" moves zoom from 3 to 1, "Turbo" moves the rate from 185 to 100,
    // "Forever" moves the scan from 2000 to 0, and "Huge" leaves the cursor at 48.
    EXPECT_EQ(f.saved()["accessibility"].value(c.field, -1), c.stored) << c.key;
  }
  // A user's choice in a control still reaches the file.
  PaneFixture f(kSaved);
  f.pass();
  // Keys ending in ".edit" stand for a control the user changed, as distinct from the plain key
  // the pane publishes.
  f.put("a11y.color_filter.edit", ScalarValue::str("Grayscale + inverted"));
  f.put("a11y.visual_alerts.edit", ScalarValue::boolean(true));
  f.pass();
  EXPECT_EQ(f.get("a11y.color_filter"), ScalarValue::str("Grayscale + inverted"));
  // The label "Grayscale + inverted" is stored as the token "grayscale_inverted".
  EXPECT_EQ(f.saved()["accessibility"]["color_filter"], "grayscale_inverted");
  EXPECT_EQ(f.saved()["accessibility"]["visual_alerts"], true);
}

TEST(AccessibilityPane, SaysPlainlyWhenAScreenReaderOrTheKeyboardIsMissing) {
  PaneFixture f;
  // Data directories point into the temporary home, and the system list points at a directory that
  // does not exist, so no desktop entry from the machine counts.
  const std::string data_home = (f.harness.home().root() / "xdg-data").string();
  ScopedEnv data(("XDG_DATA_HOME"), data_home);
  ScopedEnv dirs("XDG_DATA_DIRS", (f.harness.home().root() / "no-system-data").string());
  f.pass();
  {
    // PATH is unset for this block only, so no program can be found on it. It is restored at the
    // closing brace, before the stubs are added.
    ScopedEnv path("PATH", std::nullopt);
    const auto shown = texts(*f.pane);
    EXPECT_TRUE(has(shown, "Unavailable — install Speech Dispatcher or eSpeak NG"));
    EXPECT_FALSE(has(shown, "Speech engine"));
    EXPECT_TRUE(has(shown, "Not installed — add the signed so.orvo.osk system package"));
    // A missing program removes its toggle entirely rather than showing it disabled.
    EXPECT_EQ(testing::find_widget(*f.pane, "a11y.screen_reader"), nullptr);
    EXPECT_EQ(testing::find_widget(*f.pane, "a11y.on_screen_keyboard"), nullptr);
  }
  // Installed programs show their rows at the next layout.
  testing::StubPrograms programs(f.harness.home().root() / "stubs");
  programs.answer("speech-dispatcher", "");
  // A desktop entry for the keyboard in the user data directory that XDG_DATA_HOME points at.
  f.harness.home().write("xdg-data/applications/so.orvo.osk.desktop",
                         "[Desktop Entry]\nType=Application\nName=Keyboard\nExec=orvo-osk\n");
  // Calling texts() again runs a new look, so the new programs appear without reloading the pane.
  const auto shown = texts(*f.pane);
  EXPECT_TRUE(has(shown, "Speech Dispatcher"));
  EXPECT_TRUE(has(shown, "Speech rate"));
  EXPECT_FALSE(has(shown, "Not installed — add the signed so.orvo.osk system package"));
  EXPECT_NE(testing::find_widget(*f.pane, "a11y.screen_reader"), nullptr);
  EXPECT_NE(testing::find_widget(*f.pane, "a11y.on_screen_keyboard"), nullptr);
}

TEST(AccessibilityPane, TheKeyboardPackageShowsItsToggleOnlyWithAGraphicalService) {
  PaneFixture f;
  ScopedEnv data("XDG_DATA_HOME", (f.harness.home().root() / "xdg-data").string());
  ScopedEnv dirs("XDG_DATA_DIRS", (f.harness.home().root() / "no-system-data").string());
  f.pass();
  // Writes a manifest with a single service entrypoint. The gui_bin text is spliced into that
  // entrypoint object, so it must start with a comma.
  const auto install = [&](std::string_view gui_bin) {
    f.harness.home().write("data/orvo/packages/so.orvo.osk/manifest.json",
                           R"({"app_id":"so.orvo.osk","name":"Keyboard","entrypoints":[{"kind":"service")" +
                               std::string(gui_bin) + "}]}");
  };
  // A service entrypoint without gui_bin still counts as not installed.
  install("");
  EXPECT_TRUE(has(texts(*f.pane), "Not installed — add the signed so.orvo.osk system package"));
  EXPECT_EQ(testing::find_widget(*f.pane, "a11y.on_screen_keyboard"), nullptr);
  // Rewriting the manifest with gui_bin lets the next look find the keyboard and show its toggle.
  install(R"(,"gui_bin":"bin/osk")");
  EXPECT_FALSE(has(texts(*f.pane), "Not installed — add the signed so.orvo.osk system package"));
  EXPECT_NE(testing::find_widget(*f.pane, "a11y.on_screen_keyboard"), nullptr);
}

}  // namespace
}  // namespace settings::panes::accessibility
