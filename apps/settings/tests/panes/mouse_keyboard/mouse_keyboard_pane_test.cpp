/*
 * Unit tests for the Mouse & Keyboard pane, each run in a PaneHarness home whose settings file is
 * written first or left absent. A test builds the pane, either loaded from that file or
 * constructed directly. It then passes the pane over an orvo_doc::Document, or lays it out in a
 * PaneInALoop, and checks the pane's getters, the document's keys, the saved file, the built
 * widgets or the captured log. The two text-assistance switches go into the document on the first
 * pass; values later set there are taken by the pane and saved. Key-repeat and compose labels are
 * checked as plain functions of InputPrefs.
 */
#include <algorithm>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogues/input_actions.h"
#include "harness/pane_harness.h"
#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/slider.h"
#include "orvo_ui/widgets/text.h"
#include "panes/mouse_keyboard/mouse_keyboard_pane.h"

namespace settings::panes::mouse_keyboard {
namespace {

using testing::find_widget;
using testing::PaneHarness;
using testing::texts_of;

// The path is relative to the harness home; both writing and reading the file go through it.
constexpr std::string_view kSettings = "config/orvo/settings.json";

// A saved file with these sources (the first active) and these text-assistance flags.
std::string settings_with(const std::vector<std::string>& sources, std::string_view text_assistance = "{}") {
  // sources.front() needs at least one source: for {"de", "us", "zz-unlisted"} the active layout
  // is "de".
  nlohmann::ordered_json input{{"keyboard_layout", sources.front()}, {"keyboard_layouts", sources}};
  // The default "{}" gives an empty "text_assistance" object; the "other-program" key lets tests
  // check that a save keeps keys it does not own.
  return nlohmann::ordered_json{{"input", input},
                                {"text_assistance", nlohmann::ordered_json::parse(text_assistance)},
                                {"other-program", {{"kept", true}}}}
      .dump();
}

// A missing file reads as "{}" and a missing section as an empty object, so the result is always
// an object.
nlohmann::json saved_section(const PaneHarness& harness) {
  return nlohmann::json::parse(harness.home().read(kSettings).value_or("{}")).value("text_assistance",
                                                                                    nlohmann::json::object());
}

// The pane of the saved files, its layout catalogue read before the first pass takes it.
MouseKeyboardPane loaded() {
  // The loader is given a thread name and the work; running the work inline and reporting success
  // means the catalogue is read before load returns.
  return MouseKeyboardPane::load([](std::string, std::function<void()> work) -> std::expected<void, std::string> {
    work();
    return {};
  });
}

bool contains(const std::vector<std::string>& texts, std::string_view text) {
  return std::ranges::find(texts, text) != texts.end();
}

TEST(MouseKeyboardPane, PublishesTheTwoSwitchesOnceAndSavesWhatTheDocumentComesToHold) {
  PaneHarness harness;
  harness.home().write(kSettings, settings_with({"us"}, R"({"check_spelling": false, "x-foreign": 7})"));
  auto pane = loaded();
  EXPECT_FALSE(pane.check_spelling());
  // The file sets only check_spelling, so this flag comes from the absent-is-on rule.
  EXPECT_TRUE(pane.auto_correct()) << "an absent flag is on";

  orvo_doc::Document document;
  PaneHarness::pass(pane, &document);
  EXPECT_EQ(lib::read_bool(document, orvo_doc::kRoot, catalogues::kCheckSpellingKey), false);
  EXPECT_EQ(lib::read_bool(document, orvo_doc::kRoot, catalogues::kAutoCorrectKey), true);

  // Published once: a value set afterwards is not overwritten by the pane but taken and saved.
  ASSERT_TRUE(lib::put_if_changed(document, orvo_doc::kRoot, catalogues::kCheckSpellingKey,
                                  orvo_doc::ScalarValue::boolean(true)));
  // Both asserts need a real change: check_spelling goes from the published false to true,
  // auto_correct from true to false.
  ASSERT_TRUE(lib::put_if_changed(document, orvo_doc::kRoot, catalogues::kAutoCorrectKey,
                                  orvo_doc::ScalarValue::boolean(false)));
  // This pass takes the changed document values into the pane and writes the section.
  PaneHarness::pass(pane, &document);
  EXPECT_TRUE(pane.check_spelling());
  EXPECT_FALSE(pane.auto_correct());
  const auto saved = saved_section(harness);
  EXPECT_EQ(saved["check_spelling"], true);
  EXPECT_EQ(saved["auto_correct"], false);
  EXPECT_EQ(saved["x-foreign"], 7) << "another program's key in the section stays";
  EXPECT_EQ(nlohmann::json::parse(*harness.home().read(kSettings))["other-program"]["kept"], true);

  // Further passes write nothing.
  const auto file = harness.home().root() / kSettings;
  // Backdating the file by an hour means any later write would move its time off this exact stamp.
  const auto stamp = std::filesystem::last_write_time(file) - std::chrono::hours(1);
  std::filesystem::last_write_time(file, stamp);
  for (int i = 0; i < 3; ++i) PaneHarness::pass(pane, &document);
  EXPECT_EQ(std::filesystem::last_write_time(file), stamp);
}

TEST(MouseKeyboardPane, AFailingSaveIsOnlyLoggedAndNotTriedAgain) {
  PaneHarness harness;
  // Built directly from default prefs with a one-entry catalogue and both switches on; no file is
  // written, and the pass publishes without saving.
  auto pane = MouseKeyboardPane(preferences::InputPrefs{}, {{"us", "English (US)"}}, true, true);
  orvo_doc::Document document;
  PaneHarness::pass(pane, &document);
  // A directory where the file should be: the section cannot be written.
  std::filesystem::create_directories(harness.home().root() / kSettings);

  // Capture starts only now, so the count below covers just the failed save.
  orvo_log::CaptureScope capture;
  ASSERT_TRUE(lib::put_if_changed(document, orvo_doc::kRoot, catalogues::kCheckSpellingKey,
                                  orvo_doc::ScalarValue::boolean(false)));
  // One change followed by three passes: a count of one shows the failure is logged once and not
  // retried on each pass, while the pane still takes the new value.
  for (int i = 0; i < 3; ++i) PaneHarness::pass(pane, &document);
  EXPECT_FALSE(pane.check_spelling());
  EXPECT_EQ(capture.count("failed to persist text-assistance prefs"), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(harness.home().root() / kSettings));
}

TEST(MouseKeyboardPane, KeyRepeatAndComposeLabels) {
  struct Repeat {
    std::optional<std::uint32_t> rate, delay;
    double level;
    std::string_view description;
  };
  // Rates 50 and 90 both give level 1.0. A rate of 0 gives the "off" text. With no delay the
  // description falls back to a hint, and the level is the plain key_repeat of 0.3.
  const Repeat repeats[] = {
      {50, 300, 1.0, "50 keys per second · starts after 300 ms"},
      {90, 200, 1.0, "90 keys per second · starts after 200 ms"},
      {30, 250, 0.5, "30 keys per second · starts after 250 ms"},
      {5, 600, 0.0, "5 keys per second · starts after 600 ms"},
      {0, 600, 0.0, "Repeat is off — move the slider to turn it on"},
      {25, std::nullopt, 0.3, "Faster repeat starts sooner"},
  };
  for (const auto& r : repeats) {
    preferences::InputPrefs input;
    // Set in every case, but only the case without a delay expects this value as its level.
    input.key_repeat = 0.3;
    input.key_repeat_rate_hz = r.rate;
    input.key_repeat_delay_ms = r.delay;
    const auto display = key_repeat_display(input);
    EXPECT_DOUBLE_EQ(display.level, r.level) << r.description;
    EXPECT_EQ(display.description, r.description);
  }

  // Both "sclk" and an unset compose key read as "Disabled".
  const std::pair<std::optional<std::string>, std::string_view> composes[] = {
      {"ralt", "Right Alt"},  {"menu", "Menu"},      {"caps", "Caps Lock"}, {"rwin", "Right Super"},
      {"lwin", "Left Super"}, {"sclk", "Disabled"}, {std::nullopt, "Disabled"}};
  for (const auto& [value, label] : composes) {
    preferences::InputPrefs input;
    input.compose_key = value;
    EXPECT_EQ(catalogues::compose_key_label(input), label);
  }
}

TEST(MouseKeyboardPane, TheSourceListBindsOnlyWhatItsShapeAllows) {
  PaneHarness harness;
  // German is first and so active; "zz-unlisted" is an id the catalogue does not name.
  harness.home().write(kSettings, settings_with({"de", "us", "zz-unlisted"}));
  orvo_log::CaptureScope capture;
  auto pane = loaded();
  orvo_doc::Document document;
  PaneHarness::pass(pane, &document);
  testing::PaneInALoop ui(pane, 1280, 800);

  const auto texts = texts_of(pane);
  EXPECT_TRUE(contains(texts, "zz-unlisted")) << "a source the catalogue lacks shows its id";
  EXPECT_TRUE(contains(texts, "German"));
  EXPECT_TRUE(contains(texts, "Active"));
  // A button counts as bound only if it exists, has an emitter and is enabled.
  const auto bound = [&](std::string_view id) {
    auto* button = dynamic_cast<orvo_ui::Button*>(find_widget(pane, id));
    EXPECT_NE(button, nullptr) << id;
    return button && button->emitter().has_value() && button->is_enabled();
  };
  // The first row cannot move up and the last cannot move down; middle moves and removal of the
  // last row are bound.
  EXPECT_FALSE(bound("input.source.0.up"));
  EXPECT_TRUE(bound("input.source.0.down"));
  EXPECT_TRUE(bound("input.source.1.up"));
  EXPECT_TRUE(bound("input.source.2.remove"));
  EXPECT_FALSE(bound("input.source.2.down"));
  auto up = find_widget(pane, "input.source.1.up")->accessibility();
  ASSERT_TRUE(up);
  EXPECT_EQ(up->label, "Move input source up");

  auto* picker = dynamic_cast<orvo_ui::Dropdown*>(find_widget(pane, "input.source.add_picker"));
  ASSERT_NE(picker, nullptr) << "three sources leave room for a fourth";
  EXPECT_TRUE(picker->emitter().has_value());
  auto* active = dynamic_cast<orvo_ui::Dropdown*>(find_widget(pane, "input.layout"));
  ASSERT_NE(active, nullptr);
  // The active-source dropdown keeps the saved order, with catalogue names for known ids and the
  // bare id otherwise.
  EXPECT_EQ(active->choices(), (std::vector<std::string>{"German", "English (US)", "zz-unlisted"}));
  // No binding was skipped for lack of a target, so every control above was wired as its shape
  // allows.
  EXPECT_EQ(capture.count(kMissingBinding), 0u);
  EXPECT_EQ(capture.count(kMissingSourceBinding), 0u);
}

TEST(MouseKeyboardPane, FourSourcesShowTheLimitAndASingleSourceCannotBeRemoved) {
  {
    PaneHarness harness;
    harness.home().write(kSettings, settings_with({"us", "de", "fr", "gb"}));
    auto pane = loaded();
    testing::PaneInALoop ui(pane, 1280, 800);
    EXPECT_EQ(find_widget(pane, "input.source.add_picker"), nullptr);
    EXPECT_TRUE(contains(texts_of(pane),
                         "Up to four input sources can be active at once, matching the interoperable XKB group limit."));
  }
  PaneHarness harness;
  harness.home().write(kSettings, settings_with({"us"}));
  orvo_log::CaptureScope capture;
  auto pane = loaded();
  testing::PaneInALoop ui(pane, 1280, 800);
  // A lone source keeps its Remove button but with no emitter, so it cannot be removed.
  auto* remove = dynamic_cast<orvo_ui::Button*>(find_widget(pane, "input.source.0.remove"));
  ASSERT_NE(remove, nullptr);
  EXPECT_FALSE(remove->emitter().has_value());
  // The message is only streamed when the check fails, so front() then refers to an existing
  // event.
  EXPECT_TRUE(capture.events().empty()) << capture.events().front().message;
}

}  // namespace
}  // namespace settings::panes::mouse_keyboard
