/*
 * Runs the Accessibility page. It keeps its own copy of the three vision fields shared with
 * Appearance plus the accessibility section, and on each sync compares the document's control
 * values with that copy. A value that differs is taken into the copy, mirrored under its twin key,
 * and both preference sections are saved; choice text is first mapped to a known label or the
 * setting's fallback. Which assistive programs exist is looked up on a worker. Rows and action
 * bindings are built from that one answer, and placeholders show until it arrives.
 */
#include "panes/accessibility/accessibility_pane.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "actions/settings_dispatch.h"
#include "catalogues/accessibility_bindings.h"
#include "catalogues/queries/assistive_programs.h"
#include "orvo_log/log.h"
#include "panes/pane_inputs.h"
#include "preferences/preferences_file.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::accessibility {
namespace ws = settings::widget_support;
using preferences::SettingFieldValue;

namespace {

// An on/off setting: its key (also its control's id), its action, its row.
struct FlagSetting {
  std::string_view key;
  std::string_view action;
  std::string_view label;
  std::string_view help;
};

// A choice: its key, its action, its row label, and the label an unknown text stands for (empty:
// an unknown text changes nothing).
struct ChoiceSetting {
  std::string_view key;
  std::string_view action;
  std::string_view label;
  std::string_view fallback;
};

// In publication order.
constexpr std::array<FlagSetting, 11> kFlags{{
    {"a11y.high_contrast", "high-contrast", "High contrast", "Maximise contrast for low-vision comfort"},
    {"a11y.reduce_motion", "reduce-motion", "Reduce motion", "Skip animations and transitions"},
    {"a11y.large_cursor", "large-cursor", "Large cursor", "Enlarge the mouse pointer so it is easy to find"},
    {"a11y.sticky_keys", "sticky-keys", "Sticky keys", "Type shortcuts one key at a time instead of holding a chord"},
    {"a11y.slow_keys", "slow-keys", "Slow keys", "Ignore brief, accidental key presses"},
    {"a11y.on_screen_keyboard", "on-screen-keyboard", "On-screen keyboard",
     "Show the keyboard automatically for focused text fields"},
    {"a11y.visual_alerts", "visual-alerts", "Visual alerts", "Flash a clear screen-edge alert when a notification arrives"},
    {"a11y.screen_reader", "screen-reader", "Screen reader", "Read focused controls and live announcements aloud"},
    {"a11y.cursor_crosshair", "pointer-crosshair", "Pointer crosshair", "Draw high-contrast guide lines through the pointer"},
    {"a11y.thick_text_caret", "thick-text-caret", "Thicker text cursor", "Use a wider insertion caret in Orvo applications"},
    {"a11y.switch_control", "switch-control", "Switch control",
     "Translate a hardware switch pair into standard Tab and Enter actions"},
}};

// An unlisted text for a setting with a fallback becomes that fallback, so an unknown magnifier
// text is taken as "Off". For a setting with an empty fallback, such as text size, the text is
// refused.
constexpr std::array<ChoiceSetting, 8> kChoices{{
    {"a11y.text_size", "text-size", "Text size", ""},
    {"a11y.cursor_size", "cursor-size", "Cursor size", ""},
    {"a11y.color_filter", "colour-filter", "Colour filter", ""},
    {"a11y.magnifier", "magnifier", "Magnifier lens", "Off"},
    {"a11y.switch_keys", "switch-keys", "Switch keys (next / activate)", ""},
    {"a11y.switch_scan", "switch-scan", "Automatic scan", "Manual"},
    {"a11y.reader_rate", "speech-rate", "Speech rate", "Default"},
    {"a11y.reader_voice", "speech-voice", "Voice", ""},
}};

// The key must be one of kFlags, because the found position is dereferenced without an end check.
// The same holds for choice with kChoices.
const FlagSetting& flag(std::string_view key) {
  return *std::ranges::find(kFlags, key, &FlagSetting::key);
}

const ChoiceSetting& choice(std::string_view key) {
  return *std::ranges::find(kChoices, key, &ChoiceSetting::key);
}

std::string label_of(const preferences::Preferences& prefs, std::string_view key) {
  return preferences::stored_label(prefs, key).value_or(std::string());
}

// A setting with no stored value reads as off, just as label_of above reads a missing label as
// empty text.
bool flag_of(const preferences::Preferences& prefs, std::string_view key) {
  return preferences::stored_flag(prefs, key).value_or(false);
}

// True only when the read succeeds and yields a value. A refused read therefore counts as missing,
// and publish_missing writes the stored value.
bool has_value(const orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key) {
  auto found = document.get(object, key);
  return found && *found;
}

// The label a text stands for: itself when listed, else the setting's fallback (none when it has
// none).
std::optional<std::string> understood_label(std::string_view key, const std::string& text) {
  const auto labels = preferences::setting_choice_labels(key);
  if (std::ranges::find(labels, text) != labels.end()) return text;
  const std::string_view fallback = choice(key).fallback;
  if (fallback.empty()) return std::nullopt;
  return std::string(fallback);
}

// The assistive programs as one look found them, so the rows shown and the actions bound agree.
class FoundPrograms final : public catalogues::queries::InputQueries {
 public:
  // Without an answer yet it holds a default AssistivePrograms{}, so the bindings are built from
  // that rather than from a live lookup.
  explicit FoundPrograms(const std::optional<AssistivePrograms>& found) : found_(found.value_or(AssistivePrograms{})) {}
  bool on_screen_keyboard_installed() const override { return found_.on_screen_keyboard; }
  std::optional<std::string> screen_reader_engine() const override { return found_.screen_reader_engine; }

 private:
  AssistivePrograms found_;
};

}  // namespace

std::optional<std::string> screen_reader_engine() { return catalogues::queries::assistive::screen_reader_engine(); }
bool screen_reader_available() { return screen_reader_engine().has_value(); }
bool osk_installed() { return catalogues::queries::assistive::on_screen_keyboard_installed(); }

// Both lookups run in this one call, so a single look answers them together.
AssistivePrograms find_assistive_programs() { return {osk_installed(), screen_reader_engine()}; }

AccessibilityPane::AccessibilityPane(const preferences::AppearancePrefs& appearance,
                                     preferences::AccessibilityPrefs accessibility, StartWorker start_worker)
    : PaneGlue("AccessibilityPane", DirtyRule::OwnFlagFirst), start_worker_(std::move(start_worker)) {
  // Only the three shared vision fields are copied from appearance; the rest of that section is
  // never held or saved by this pane.
  prefs_.appearance.high_contrast = appearance.high_contrast;
  prefs_.appearance.reduce_motion = appearance.reduce_motion;
  prefs_.appearance.text_scale = appearance.text_scale;
  prefs_.accessibility = std::move(accessibility);
  use_frame_document();
}

std::unique_ptr<AccessibilityPane> AccessibilityPane::load(StartWorker start_worker) {
  preferences::Preferences prefs = preferences::load_preferences();
  return std::make_unique<AccessibilityPane>(prefs.appearance, std::move(prefs.accessibility),
                                             std::move(start_worker));
}

std::optional<orvo_ui::PaneDescriptor> AccessibilityPane::pane_descriptor() {
  return panes::section_descriptor(sections::SettingsSection::Accessibility);
}

std::optional<orvo_actions::ActionContext> AccessibilityPane::commit_context() {
  if (take_commit_pending()) {
    return actions::preference_pane_source(true, "accessibility", "Accessibility", "Change accessibility preferences");
  }
  return std::nullopt;
}

// Writes the stored value only for keys the document does not hold. Values already in the document
// are kept and later compared against the preferences.
void AccessibilityPane::publish_missing(orvo_doc::Document& document, const EmitSetting& emit) {
  for (const FlagSetting& setting : kFlags) {
    if (!has_value(document, object_, setting.key)) write_bool_setting(emit, setting.key, flag_of(prefs_, setting.key));
  }
  for (const ChoiceSetting& setting : kChoices) {
    if (!has_value(document, object_, setting.key)) write_text_setting(emit, setting.key, label_of(prefs_, setting.key));
  }
}

// Answers true only when the stored preferences changed. An unknown key, an unusable text, a value
// equal to the stored one or a refused write all give false, and the caller marks the structure
// dirty only on true.
bool AccessibilityPane::take(std::string_view key, const SettingFieldValue& value) {
  const preferences::SettingField* field = preferences::find_setting_field(key);
  if (!field) return false;
  SettingFieldValue taken = value;
  if (const auto* text = std::get_if<std::string>(&value)) {
    auto label = understood_label(key, *text);
    if (!label) return false;
    taken = std::move(*label);
  }
  // The comparison comes after the text is mapped, so a fallback equal to the stored label (for
  // example "Off" already stored) counts as no change.
  if (field->read(prefs_) == taken) return false;
  return field->write(prefs_, taken).has_value();
}

// The appearance section is written first, and the accessibility section only if that succeeded; a
// failure is only logged. Both are copied beforehand so the update callbacks read fixed values.
void AccessibilityPane::save() {
  ++saves_;
  const preferences::AppearancePrefs vision = prefs_.appearance;
  const preferences::AccessibilityPrefs accessibility = prefs_.accessibility;
  auto saved = preferences::update_preferences_section("appearance", [&](preferences::Preferences& prefs) {
    prefs.appearance.high_contrast = vision.high_contrast;
    prefs.appearance.reduce_motion = vision.reduce_motion;
    prefs.appearance.text_scale = vision.text_scale;
    return std::expected<void, std::string>{};
  });
  if (saved) {
    saved = preferences::update_preferences_section("accessibility", [&](preferences::Preferences& prefs) {
      prefs.accessibility = accessibility;
      return std::expected<void, std::string>{};
    });
  }
  if (!saved) orvo_log::warn("failed to persist accessibility prefs", {{"error", saved.error()}});
}

void AccessibilityPane::look_for_programs() {
  // A look that is already running is not started twice; take_programs starts another once it
  // ends.
  if (looking_.running()) {
    look_again_ = true;
    return;
  }
  // When the worker cannot be started, the failure shows only if there is no earlier answer to
  // keep showing.
  if (!looking_.start(start_worker_, kProgramsThread, find_assistive_programs)) look_failed_ = !programs_;
}

void AccessibilityPane::take_programs() {
  // The outer value is a finished look; the inner one is its answer or its failure.
  auto taken = looking_.take();
  if (!taken) return;
  if (*taken) {
    look_failed_ = false;
    // The view is rebuilt only for a different answer, and answer_fresh_ stops that rebuild from
    // starting yet another look.
    if (programs_ != **taken) {
      programs_ = std::move(**taken);
      answer_fresh_ = true;
      mark_structure_dirty();
    }
  } else if (!programs_) {
    look_failed_ = true;
    mark_structure_dirty();
  }
  // A request made while the previous look ran is served now, after its answer is stored.
  if (std::exchange(look_again_, false)) look_for_programs();
}

void AccessibilityPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  // Taken before the document check, so an answer is not left waiting when no document is given.
  take_programs();
  if (!document) return;
  const EmitSetting emit = setting_emitter(host_, *document);
  // Runs once, before the first comparison, so every control has a value in the document to
  // compare.
  if (initial_publication_pending_) {
    publish_missing(*document, emit);
    for (const FlagSetting& setting : kFlags) show_stored_setting(*document, object_, setting.key);
    for (const ChoiceSetting& setting : kChoices) show_stored_setting(*document, object_, setting.key);
    initial_publication_pending_ = false;
  }

  // changed records that a control's value differed from the stored one; taken records that the
  // preferences really changed. Saving follows any difference, but a rebuild follows only a real
  // change.
  bool changed = false;
  bool taken = false;
  // A shared vision setting taken is also written under its twin key, so the Appearance page reads
  // the same value.
  const auto mirror = [&](std::string_view key) {
    // Called only after take succeeded, so find_setting_field has already found this key.
    mirror_shared_setting(*document, object_, key, preferences::find_setting_field(key)->read(prefs_));
  };
  for (const FlagSetting& setting : kFlags) {
    auto result = sync_bool_setting(*document, object_, setting.key, flag_of(prefs_, setting.key), emit);
    if (!result.changed) continue;
    changed = true;
    if (take(setting.key, result.value)) {
      taken = true;
      mirror(setting.key);
    }
  }
  for (const ChoiceSetting& setting : kChoices) {
    auto result = sync_text_setting(*document, object_, setting.key, label_of(prefs_, setting.key), seen_, emit);
    if (!result.changed) continue;
    changed = true;
    if (take(setting.key, result.value)) {
      taken = true;
      mirror(setting.key);
    }
  }
  if (!changed) return;
  save();
  // The rebuild lets dropdown placeholders show the newly stored labels.
  if (taken) mark_structure_dirty();
}

std::unique_ptr<orvo_ui::Widget> AccessibilityPane::build_view() {
  // Any rebuild other than the one an answer caused starts a fresh look, so the installed programs
  // are checked again on each visit or change. The answer's own rebuild does not, or every answer
  // would trigger another look.
  if (!std::exchange(answer_fresh_, false)) look_for_programs();
  const FoundPrograms programs(programs_);
  const catalogues::AccessibilityBindings bindings(programs);
  // Rows whose answer is missing read kNotChecked after a failed look, and kChecking while one is
  // due.
  const std::string_view unknown = look_failed_ ? kNotChecked : kChecking;
  const auto toggle_row = [&](std::string_view key) -> ws::WidgetBox {
    const FlagSetting& setting = flag(key);
    // The setting key doubles as the control's id, while the edited value lives under
    // edit_key(key).
    auto toggle = controls_.toggle(edit_key(key)).with_id(key);
    // Actions are attached only for settings the bindings offer, and those depend on the found
    // programs.
    if (auto binding = bindings.toggle(setting.action)) {
      toggle = std::move(toggle).on_action(std::move(*binding));
    }
    return ws::described_setting_row(setting.label, setting.help, std::make_unique<orvo_ui::Toggle>(std::move(toggle)));
  };
  const auto dropdown_row = [&](std::string_view key) -> ws::WidgetBox {
    const ChoiceSetting& setting = choice(key);
    auto dropdown = controls_.dropdown(edit_key(key), preferences::setting_choice_labels(key))
                        .with_id(key)
                        .with_placeholder(label_of(prefs_, key));
    if (auto binding = bindings.choice(setting.action)) {
      dropdown = std::move(dropdown).on_action(std::move(*binding));
    }
    return ws::setting_row_fixed(setting.label, std::make_unique<orvo_ui::Dropdown>(std::move(dropdown)));
  };
  const auto card = [](std::string_view title, std::vector<ws::WidgetBox> rows) -> ws::WidgetBox {
    return ws::titled_card(title, ws::section_stack(std::move(rows)));
  };

  std::vector<ws::WidgetBox> cards;
  {
    std::vector<ws::WidgetBox> rows;
    rows.push_back(toggle_row("a11y.high_contrast"));
    rows.push_back(toggle_row("a11y.reduce_motion"));
    rows.push_back(dropdown_row("a11y.text_size"));
    rows.push_back(dropdown_row("a11y.color_filter"));
    rows.push_back(dropdown_row("a11y.magnifier"));
    cards.push_back(card("Vision", std::move(rows)));
  }
  {
    std::vector<ws::WidgetBox> rows;
    rows.push_back(toggle_row("a11y.large_cursor"));
    rows.push_back(dropdown_row("a11y.cursor_size"));
    rows.push_back(toggle_row("a11y.cursor_crosshair"));
    rows.push_back(toggle_row("a11y.thick_text_caret"));
    cards.push_back(card("Pointer", std::move(rows)));
  }
  {
    std::vector<ws::WidgetBox> rows;
    // Three states: no answer yet, installed (the toggle), or missing (a note in place of the
    // toggle).
    if (!programs_) {
      rows.push_back(ws::value_row("On-screen keyboard", unknown));
    } else if (programs.on_screen_keyboard_installed()) {
      rows.push_back(toggle_row("a11y.on_screen_keyboard"));
    } else {
      rows.push_back(ws::value_row("On-screen keyboard", "Not installed — add the signed so.orvo.osk system package"));
    }
    rows.push_back(toggle_row("a11y.sticky_keys"));
    rows.push_back(toggle_row("a11y.slow_keys"));
    rows.push_back(toggle_row("a11y.switch_control"));
    rows.push_back(dropdown_row("a11y.switch_keys"));
    rows.push_back(dropdown_row("a11y.switch_scan"));
    cards.push_back(card("Typing", std::move(rows)));
  }
  {
    std::vector<ws::WidgetBox> rows;
    if (!programs_) {
      rows.push_back(ws::value_row("Screen reader", unknown));
    } else if (auto engine = programs.screen_reader_engine()) {
      rows.push_back(toggle_row("a11y.screen_reader"));
      rows.push_back(ws::value_row("Speech engine", *engine));
      rows.push_back(dropdown_row("a11y.reader_rate"));
      rows.push_back(dropdown_row("a11y.reader_voice"));
    } else {
      rows.push_back(ws::value_row("Screen reader", "Unavailable — install Speech Dispatcher or eSpeak NG"));
    }
    rows.push_back(toggle_row("a11y.visual_alerts"));
    rows.push_back(ws::value_row("Application focus highlight", "Not yet available for non-Orvo applications"));
    rows.push_back(ws::value_row("Live captions", "Unavailable — no local speech-to-text engine is installed"));
    cards.push_back(card("More assistive technology", std::move(rows)));
  }
  cards.push_back(ws::titled_card(
      "Shared with your apps",
      ws::caption_text(
          "Vision comforts are the same settings the Appearance pane offers — changing them here or there updates one "
          "shared value. Pointer sizing, sticky keys and slow keys are applied by the compositor's input layer. Colour "
          "filters, the magnifier and pointer guides are final-scene compositor effects. Text-caret width is owned by "
          "the shared toolkit. The screen reader reloads in every Orvo app and visual alerts are rendered by shell "
          "chrome. The on-screen keyboard is a sandboxed system service: the compositor starts it on a private "
          "input-method socket and keeps its surface out of workspace tiles. Unsupported capabilities are identified "
          "explicitly instead of being stored as inert toggles.")));
  return ws::page_stack(std::move(cards));
}

// Loads the preferences using load's default StartWorker argument.
std::unique_ptr<orvo_ui::Widget> boxed_pane(const panes::PaneInputs&) { return AccessibilityPane::load(); }

}  // namespace settings::panes::accessibility
