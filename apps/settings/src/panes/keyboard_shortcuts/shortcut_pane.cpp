/*
 * Keeps the desktop shortcut chords and the vim navigation switch in two configuration files, and
 * mirrors both into the frame's document so recorders and the toggle can edit them. Each pass
 * first publishes the saved values once, then reconciles the vim switch and then every catalogue
 * shortcut, in catalogue order. `apply` changes a copy of the bindings and commits it to
 * `shortcuts_` and `shown_` only after the save succeeds. `refused_` remembers texts that arrived
 * through the action system and were refused, so they are not retried. `refusals_` holds the
 * sentences that `build_view` shows under refused recordings.
 */
#include "panes/keyboard_shortcuts/shortcut_pane.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "actions/settings_action.h"
#include "actions/settings_dispatch.h"
#include "catalogues/shortcut_titles.h"
#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/setting_sync.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::keyboard_shortcuts {
namespace hw = settings_store::hardware;
namespace ws = settings::widget_support;
using actions::SettingsAction;

namespace {

// Codes up to this one belong to the system card; the rest move around the desktop.
constexpr std::uint8_t kLastSystemAction = 4;

}  // namespace

// The source map has one chord per action code, so each `emplace` inserts and none is skipped.
std::unordered_map<std::uint8_t, std::string> shortcut_chord_texts(const std::map<std::uint8_t, hw::KeyChord>& bindings) {
  std::unordered_map<std::uint8_t, std::string> texts;
  for (const auto& [action, chord] : bindings) texts.emplace(action, chord.display());
  return texts;
}

// For example, the id "desktop.switch" gives "desktop.switch.error".
std::string error_key(std::string_view id) { return std::string(id) + ".error"; }

ShortcutPane::ShortcutPane(hw::ShortcutConfig shortcuts, hw::DesktopControlsConfig controls)
    : PaneGlue("ShortcutPane", DirtyRule::OwnFlagFirst),
      shortcuts_(std::move(shortcuts)),
      controls_config_(std::move(controls)),
      published_vim_(controls_config_.vim_mode) {
  // Only bound actions get an entry; `shown` answers an empty text for the others, and that empty
  // text is what `publish` writes for them.
  for (auto& [action, text] : shortcut_chord_texts(shortcuts_.bindings)) shown_.emplace(action, std::move(text));
  use_frame_document();
}

std::unique_ptr<ShortcutPane> ShortcutPane::load() {
  return std::make_unique<ShortcutPane>(hw::ShortcutConfig::load(), hw::DesktopControlsConfig::load());
}

std::optional<orvo_ui::PaneDescriptor> ShortcutPane::pane_descriptor() {
  return orvo_ui::PaneDescriptor{"keyboard-shortcuts", "Keyboard shortcuts", "Change keyboard shortcuts"};
}

// Empty text for an action with no chord, so callers treat "unbound" and "empty" alike.
std::string ShortcutPane::shown(std::uint8_t action) const {
  const auto it = shown_.find(action);
  return it == shown_.end() ? std::string() : it->second;
}

std::optional<std::string> ShortcutPane::refusal(std::string_view id) const {
  const auto it = refusals_.find(id);
  if (it == refusals_.end()) return std::nullopt;
  return it->second;
}

// Picks one of four sentences, in this order: a cleared chord, a text that does not parse, a chord
// already held by another action, or the error from binding or saving.
std::string ShortcutPane::refusal_sentence(std::uint8_t action, std::string_view text, std::string_view error) const {
  // First catalogue entry with the code wins; an action missing from the catalogue has no title.
  const auto title_of = [](std::uint8_t code) -> std::optional<std::string_view> {
    for (const auto& definition : catalogues::shortcut_definitions()) {
      if (definition.action == code) return definition.title;
    }
    return std::nullopt;
  };
  // Backspace while recording clears the chord; every desktop action keeps one (a cleared one would
  // come back as its default when the file is next read), so the chord shown stays.
  if (text.empty()) {
    return fmt::format("Could not clear the shortcut for \u201c{}\u201d: every desktop shortcut keeps a key. Record "
                       "another shortcut to change it.",
                       title_of(action).value_or("this action"));
  }
  // Parsed again here because `apply` reports a parse failure and a save failure through the same
  // error text, and only this parse tells them apart.
  const auto chord = hw::KeyChord::parse(text);
  if (!chord) return fmt::format("Could not use {}: {}", text, chord.error());
  for (const auto& [code, bound] : shortcuts_.bindings) {
    // The duplicate check uses the committed bindings and skips the action itself, so a chord
    // equal to its own binding is never blamed on another action.
    if (code == action || bound != *chord) continue;
    if (const auto title = title_of(code)) {
      return fmt::format("Could not use {}: it is already the shortcut for \u201c{}\u201d.", chord->display(), *title);
    }
    return fmt::format("Could not use {}: another desktop action already uses it.", chord->display());
  }
  return fmt::format("Could not save the shortcut {}: {}", chord->display(), error);
}

// Rebuilds the view only when the sentence really changes; setting the same sentence twice, or
// clearing an absent one, leaves the structure clean.
void ShortcutPane::set_refusal(std::string_view id, std::optional<std::string> sentence) {
  const auto it = refusals_.find(id);
  // With a sentence, it is a change when the id had none or had a different one. Without one, it
  // is a change only when an entry exists to remove.
  const bool changed = sentence ? (it == refusals_.end() || it->second != *sentence) : it != refusals_.end();
  if (!changed) return;
  if (sentence) {
    refusals_.insert_or_assign(std::string(id), std::move(*sentence));
  } else {
    // Reached only when there is no sentence and `it` points at an entry, so the erase is valid.
    refusals_.erase(it);
  }
  mark_structure_dirty();
}

// A failed write is logged and not retried; the next pass compares against whatever the document
// then holds.
void ShortcutPane::put_text(orvo_doc::Document& document, std::string_view key, std::string_view text) {
  auto written = lib::put_if_changed(document, object_, std::string(key), orvo_doc::ScalarValue::str(std::string(text)));
  if (!written) orvo_log::warn("could not write a shortcut", {{"key", std::string(key)}});
}

void ShortcutPane::put_flag(orvo_doc::Document& document, std::string_view key, bool value) {
  auto written = lib::put_if_changed(document, object_, std::string(key), orvo_doc::ScalarValue::boolean(value));
  if (!written) orvo_log::warn("could not write a shortcut setting", {{"key", std::string(key)}});
}

// Counts every announcement, whatever the dispatch does with it.
void ShortcutPane::dispatch(orvo_doc::Document& document, const SettingsAction& action) {
  ++dispatches_;
  actions::dispatch_with_context(
      host_, document, SettingsAction::kNamespace, action,
      actions::context_for_typed_action(actions::kSettingsAppId, actions::kSettingsAppName, action));
}

// Writing the same value under the main key and the edit key makes main, edit and shown agree, so
// the first reconciliation finds nothing to apply.
void ShortcutPane::publish(orvo_doc::Document& document) {
  for (const auto& definition : catalogues::shortcut_definitions()) {
    const std::string chord = shown(definition.action);
    put_text(document, definition.id, chord);
    put_text(document, edit_key(definition.id), chord);
  }
  put_flag(document, kVimModeKey, published_vim_);
  put_flag(document, edit_key(kVimModeKey), published_vim_);
}

// `saves_` is counted before the save, so failed attempts are counted too. On any failure the
// pane's bindings and shown texts stay as they were.
std::expected<std::string, std::string> ShortcutPane::apply(std::uint8_t action, std::string_view text) {
  auto chord = hw::KeyChord::parse(text);
  if (!chord) return std::unexpected(std::move(chord.error()));
  hw::ShortcutConfig changed = shortcuts_;
  if (auto set = changed.set(action, *chord); !set) return std::unexpected(std::move(set.error()));
  ++saves_;
  if (auto saved = changed.save(); !saved) {
    orvo_log::warn("could not save the shortcuts", {{"error", saved.error()}});
    return std::unexpected(std::move(saved.error()));
  }
  shortcuts_ = std::move(changed);
  // The canonical text is the parsed chord displayed again, so differently written forms of one
  // chord end up as the same text under both keys.
  std::string canonical = chord->display();
  shown_[action] = canonical;
  return canonical;
}

// An absent main key reads as the published state and an absent edit key as the main value, so
// missing keys never count as a change.
void ShortcutPane::sync_vim_mode(orvo_doc::Document& document) {
  const bool main = lib::read_bool(document, object_, kVimModeKey).value_or(published_vim_);
  const std::string edit_name = edit_key(kVimModeKey);
  const bool edit = lib::read_bool(document, object_, edit_name).value_or(main);
  const bool previous = published_vim_;
  // A change under the main key came through the action system, and it is handled before any
  // change under the edit key.
  if (main != previous) {
    // Through the action system: the toggle follows, and a failed save undoes the change.
    put_flag(document, edit_name, main);
    controls_config_.vim_mode = main;
    ++saves_;
    if (auto saved = controls_config_.save(); saved) {
      published_vim_ = main;
      return;
    }
    orvo_log::warn("could not save the desktop controls", {{"key", std::string(kVimModeKey)}});
    controls_config_.vim_mode = previous;
    // On a failed save the toggle is put back and the previous state is announced, which undoes
    // the main key through the action system.
    put_flag(document, edit_name, previous);
    dispatch(document, SettingsAction::set_setting(kVimModeKey, previous));
    return;
  }
  // Here the main key matches what is published, so a different edit value can only come from the
  // user's toggle.
  if (edit == main) return;
  controls_config_.vim_mode = edit;
  ++saves_;
  if (auto saved = controls_config_.save(); saved) {
    published_vim_ = edit;
    dispatch(document, SettingsAction::set_setting(kVimModeKey, edit));
    return;
  }
  orvo_log::warn("could not save the desktop controls", {{"key", std::string(kVimModeKey)}});
  controls_config_.vim_mode = previous;
  // `main` equals `previous` on this path, so the toggle goes back to the saved state and nothing
  // is announced.
  put_flag(document, edit_name, main);
}

void ShortcutPane::sync_shortcut(orvo_doc::Document& document, std::string_view id, std::uint8_t action) {
  // Without a text under the id key the shortcut is skipped entirely, edit key included.
  const auto text = lib::read_string(document, object_, id);
  if (!text) return;
  const std::string current = shown(action);
  const std::string edit_name = edit_key(id);
  // Once the id key shows the chord again, the remembered refusal is forgotten, so that same text
  // arriving later is tried again.
  if (*text == current) refused_.erase(std::string(id));
  const auto refused = refused_.find(id);
  // A text refused before is not tried again until it changes; the recorder stays usable meanwhile.
  const bool from_outside = *text != current && (refused == refused_.end() || refused->second != *text);
  if (from_outside) {
    auto applied = apply(action, *text);
    if (applied) {
      refused_.erase(std::string(id));
      put_text(document, id, *applied);
      put_text(document, edit_name, *applied);
      put_flag(document, error_key(id), false);
      return;
    }
    refused_.insert_or_assign(std::string(id), *text);
    // With no chord to restore, nothing is announced, and the id key keeps the refused text;
    // `refused_` stops it from being retried on every pass.
    if (current.empty()) return;
    dispatch(document, SettingsAction::set_setting(id, current));
    put_text(document, edit_name, current);
    put_flag(document, error_key(id), true);
    return;
  }
  // An absent edit key reads as the shown chord, so it counts as no recording.
  const std::string edit = lib::read_string(document, object_, edit_name).value_or(current);
  if (edit == current) return;
  // The user's recording.
  auto applied = apply(action, edit);
  // A refused recording leaves the id key untouched. Only the recorder is put back, and the
  // sentence appears under it at the next rebuild.
  if (!applied) {
    set_refusal(id, refusal_sentence(action, edit, applied.error()));
    put_text(document, edit_name, current);
    put_flag(document, error_key(id), true);
    return;
  }
  set_refusal(id, std::nullopt);
  refused_.erase(std::string(id));
  put_text(document, id, *applied);
  put_text(document, edit_name, *applied);
  put_flag(document, error_key(id), false);
  // Only a user's recording is announced; an accepted change from outside was itself an
  // announcement.
  dispatch(document, SettingsAction::set_setting(id, *applied));
}

// Without a document nothing happens and `publish_pending_` stays set, so publishing waits for the
// first pass that has one.
void ShortcutPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  if (!document) return;
  // Publishing comes before the reconciliation so that this same pass compares against the saved
  // values.
  if (std::exchange(publish_pending_, false)) publish(*document);
  sync_vim_mode(*document);
  for (const auto& definition : catalogues::shortcut_definitions()) sync_shortcut(*document, definition.id, definition.action);
}

// Each recorder edits the shortcut's edit key but keeps the shortcut id as its widget id, and
// offers the action's default chord, or empty text when there is none.
std::unique_ptr<orvo_ui::Widget> ShortcutPane::build_view() {
  const auto add_row = [&](const catalogues::ShortcutDefinition& definition, std::vector<ws::WidgetBox>& rows) {
    const auto fallback = hw::ShortcutConfig::default_for(definition.action);
    auto recorder = controls_.shortcut_recorder(std::string(definition.id), edit_key(definition.id))
                        .with_default(fallback ? fallback->display() : std::string());
    rows.push_back(ws::described_setting_row(definition.title, definition.description,
                                             std::make_unique<orvo_ui::ShortcutRecorder>(std::move(recorder))));
    if (auto why = refusal(definition.id)) rows.push_back(ws::caption_text(*why));
  };
  std::vector<ws::WidgetBox> system_rows;
  std::vector<ws::WidgetBox> navigation_rows;
  // The toggle edits the edit key, as `sync_vim_mode` expects, while its widget id is the main
  // key. It is the first row of the navigation card.
  auto vim = controls_.toggle(edit_key(kVimModeKey)).with_id(kVimModeKey);
  navigation_rows.push_back(
      ws::setting_row("Vim navigation (H J K L)", std::make_unique<orvo_ui::Toggle>(std::move(vim))));
  for (const auto& definition : catalogues::shortcut_definitions()) {
    // For example, action code 4 goes to the System card and code 5 to Desktop navigation.
    add_row(definition, definition.action <= kLastSystemAction ? system_rows : navigation_rows);
  }
  std::vector<ws::WidgetBox> cards;
  cards.push_back(ws::titled_card("System", ws::section_stack(std::move(system_rows))));
  cards.push_back(ws::titled_card("Desktop navigation", ws::section_stack(std::move(navigation_rows))));
  return ws::page_stack(std::move(cards));
}

// The inputs are not used; the pane always starts from the saved configurations.
std::unique_ptr<orvo_ui::Widget> boxed_pane(const panes::PaneInputs&) { return ShortcutPane::load(); }

}  // namespace settings::panes::keyboard_shortcuts
