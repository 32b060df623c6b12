/*
 * Builds the Mouse & keyboard page from the saved input preferences, the saved text-assistance
 * section and a keyboard-layout catalogue. Most controls carry their current value in a fresh cell
 * and are bound to input actions; the pane itself never writes those values back. Only the two
 * text-assistance flags pass through the frame's document: `sync_pane` publishes them once, then
 * takes any change and saves it into the settings file section. The catalogue is copied at load
 * when the system has already read it, and otherwise read on a worker that `take_layouts`
 * collects. Until then, catalogue-dependent controls are shown disabled or with a single choice.
 * `take_over_from` keeps sources removed on a replaced page visible in their old places.
 */
#include "panes/mouse_keyboard/mouse_keyboard_pane.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "actions/control_bindings.h"
#include "catalogues/input_actions.h"
#include "catalogues/input_bindings.h"
#include "catalogues/queries/input_queries.h"
#include "catalogues/section_shell.h"
#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/slider.h"
#include "orvo_ui/widgets/spacer.h"
#include "orvo_ui/widgets/text.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/control_binding.h"
#include "panes/pane_inputs.h"
#include "preferences/preferences_file.h"
#include "settings_store/settings_file.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::mouse_keyboard {

namespace ws = settings::widget_support;
using orvo_ui::PublishedCell;

namespace {

// The settings file section that holds the two text-assistance flags, and the names of their
// members.
constexpr std::string_view kSection = "text_assistance";
constexpr std::string_view kCheckSpellingMember = "check_spelling";
constexpr std::string_view kAutoCorrectMember = "auto_correct";

// The compose-key choices in the order the dropdown lists them.
constexpr std::array<std::string_view, 6> kComposeChoices{"Disabled",  "Right Alt",   "Menu",
                                                          "Caps Lock", "Right Super", "Left Super"};

// A flag of the saved section: on when absent or not a flag.
bool section_flag(const std::optional<nlohmann::ordered_json>& section, std::string_view member) {
  // Anything unreadable counts as on. For example, a missing section, a member that is absent, or
  // a member such as "check_spelling": "no" all give true.
  if (!section || !section->is_object()) return true;
  const auto it = section->find(member);
  return it == section->end() || !it->is_boolean() ? true : it->get<bool>();
}

// Copies the views into owned strings, because dropdown choices are owned.
std::vector<std::string> strings(std::span<const std::string_view> texts) {
  return {texts.begin(), texts.end()};
}

// The controls bind against the section built from `queries` (see MouseKeyboardPane::binding_queries).
std::unique_ptr<orvo_ui::Toggle> action_toggle(const catalogues::queries::InputQueries& queries, std::string_view id, bool on,
                                               std::string_view action) {
  // The cell starts at the value shown; the binding is looked up by action name against `queries`,
  // and `bind_or_warn` is given `kMissingBinding` as its warning.
  return std::make_unique<orvo_ui::Toggle>(bind_or_warn(orvo_ui::Toggle::from_state(PublishedCell<bool>(on)).with_id(id),
                                                        catalogues::input_toggle_binding(action, queries), kMissingBinding));
}

std::unique_ptr<orvo_ui::Slider> action_slider(const catalogues::queries::InputQueries& queries, std::string_view id, double level,
                                               std::string_view action) {
  return std::make_unique<orvo_ui::Slider>(bind_or_warn(
      orvo_ui::Slider::from_state(PublishedCell<double>(level)).with_id(id),
      catalogues::input_level_binding(action, queries), kMissingBinding));
}

// A dropdown with no action attached, used while the layout catalogue is unknown.
orvo_ui::Dropdown unbound_dropdown(std::string_view id, std::string current, std::vector<std::string> choices,
                                   std::string_view placeholder) {
  return orvo_ui::Dropdown::from_state(PublishedCell<std::string>(std::move(current)), std::move(choices))
      .with_placeholder(placeholder)
      .with_id(id);
}

std::unique_ptr<orvo_ui::Dropdown> action_dropdown(const catalogues::queries::InputQueries& queries, std::string_view id,
                                                   std::string current, std::vector<std::string> choices,
                                                   std::string_view placeholder, std::string_view action) {
  return std::make_unique<orvo_ui::Dropdown>(
      bind_or_warn(unbound_dropdown(id, std::move(current), std::move(choices), placeholder),
                   catalogues::input_choice_binding(action, queries), kMissingBinding));
}

// A spell-checker toggle sends the flip built from the value it shows, so a click always sets the
// value the toggle then shows; the page is built again when that value changes.
std::unique_ptr<orvo_ui::Toggle> text_assistance_toggle(std::string_view id, bool on,
                                                        orvo_actions::ActionSpec flip) {
  // The name is copied before `flip` is moved into the section, and the toggle binds to the action
  // by that name.
  const std::string action = flip.name;
  const auto section = catalogues::section_shell(sections::SettingsSection::MouseKeyboard).with_action(std::move(flip));
  return std::make_unique<orvo_ui::Toggle>(bind_or_warn(
      orvo_ui::Toggle::from_state(PublishedCell<bool>(on)).with_id(id), actions::toggle_binding(section, action),
      kMissingBinding));
}

}  // namespace

// With both a delay and a rate known, the level maps 10 to 50 keys per second onto 0 to 1. For
// example, 30 Hz gives 20 / 40 = 0.5, 60 Hz gives 1.0 and 5 Hz gives 0. Without both values, the
// plain key-repeat level and a generic description are used.
KeyRepeatDisplay key_repeat_display(const preferences::InputPrefs& input) {
  if (input.key_repeat_delay_ms && input.key_repeat_rate_hz) {
    const std::uint32_t rate = *input.key_repeat_rate_hz;
    // A rate below 10 would wrap around in unsigned subtraction, so it is held at 0 instead.
    const double above = rate > 10 ? static_cast<double>(rate - 10) : 0.0;
    KeyRepeatDisplay display{std::min(above / 40.0, 1.0), {}};
    display.description = rate == 0 ? std::string("Repeat is off — move the slider to turn it on")
                                     : fmt::format("{} keys per second · starts after {} ms", rate,
                                                   *input.key_repeat_delay_ms);
    return display;
  }
  return {input.key_repeat, "Faster repeat starts sooner"};
}

void save_text_assistance(std::string_view key, bool value) {
  const std::string member(key);
  // The callback answers false when the member already holds this flag, marking the section as
  // unchanged.
  auto saved = settings_store::update_section(kSection, [&](nlohmann::ordered_json& section) {
    const auto it = section.find(member);
    if (it != section.end() && it->is_boolean() && it->get<bool>() == value) return false;
    section[member] = value;
    return true;
  });
  // A failed save is only logged; `take_text_assistance` has already taken the value, so the save
  // is not retried until it changes again.
  if (!saved) {
    orvo_log::warn("failed to persist text-assistance prefs", {{"op", "text_assistance_save"}, {"error", saved.error()}});
  }
}

MouseKeyboardPane::MouseKeyboardPane(preferences::InputPrefs input, Catalogue catalogue, bool check_spelling,
                                     bool auto_correct)
    : PaneGlue("MouseKeyboardPane", DirtyRule::OwnFlagFirst),
      input_(std::move(input)),
      catalogue_(std::move(catalogue)),
      check_spelling_(check_spelling),
      auto_correct_(auto_correct),
      status_(panes::OperationStatus{}) {
  // Sources are normalised before the rows are built, so the rows follow the normalised list, and
  // each row starts as not removed.
  input_.normalise_sources();
  for (const auto& id : input_.keyboard_layouts) source_rows_.push_back({id});
  use_frame_document();
  mark_structure_dirty();
}

// The pane starts with an empty catalogue, filled either right here or later by the worker.
MouseKeyboardPane MouseKeyboardPane::load(StartWorker start_worker) {
  const auto section = settings_store::load_section(kSection);
  MouseKeyboardPane pane(preferences::load_preferences().input, {}, section_flag(section, kCheckSpellingMember),
                         section_flag(section, kAutoCorrectMember));
  if (catalogues::queries::system_keyboard_layouts_read()) {
    const auto layouts = catalogues::queries::system_input_queries().keyboard_layouts();
    pane.catalogue_.assign(layouts.begin(), layouts.end());
  } else {
    pane.read_layouts(start_worker);
  }
  return pane;
}

void MouseKeyboardPane::read_layouts(const StartWorker& start_worker) {
  // A worker that cannot be started marks the layouts as unread at once, so the page shows that
  // message instead of waiting.
  layouts_unread_ = !layouts_read_.start(start_worker, kLayoutsThread, [] {
    const auto layouts = catalogues::queries::system_input_queries().keyboard_layouts();
    return Catalogue(layouts.begin(), layouts.end());
  });
}

// `take` gives nothing while the read is pending. Once it ends, with or without a catalogue, the
// page is rebuilt so the placeholder caption gives way.
void MouseKeyboardPane::take_layouts() {
  auto taken = layouts_read_.take();
  if (!taken) return;
  if (*taken) {
    catalogue_ = std::move(**taken);
  } else {
    layouts_unread_ = true;
  }
  mark_structure_dirty();
}

// Rvalue-qualified: it consumes the pane and returns it with the status cell replaced.
MouseKeyboardPane MouseKeyboardPane::with_operation_status(StatusCell cell) && {
  status_ = std::move(cell);
  return std::move(*this);
}

// Only a replaced page of this same type hands over its rows; any other page changes nothing.
void MouseKeyboardPane::take_over_from(const TakesOverPage& replaced) {
  const auto* old = dynamic_cast<const MouseKeyboardPane*>(&replaced);
  if (!old) return;
  // The saved order holds for the sources still there (a move shows at once); a source no longer
  // there goes back to the place it had, so nothing after it moves.
  for (std::size_t i = 0; i < old->source_rows_.size(); ++i) {
    const SourceRow& row = old->source_rows_[i];
    if (std::ranges::find(input_.keyboard_layouts, row.id) != input_.keyboard_layouts.end()) continue;
    const auto at = source_rows_.begin() + static_cast<std::ptrdiff_t>(std::min(i, source_rows_.size()));
    source_rows_.insert(at, SourceRow{row.id, true});
  }
  mark_structure_dirty();
}

std::optional<orvo_ui::PaneDescriptor> MouseKeyboardPane::pane_descriptor() {
  return orvo_ui::PaneDescriptor{"input", "Mouse & keyboard", "Change input preferences"};
}

// Falls back to the raw id when the catalogue lacks it, which is always the case before the
// catalogue is read.
std::string MouseKeyboardPane::source_label(std::string_view id) const {
  const auto hit = std::ranges::find(catalogue_, id, &settings_store::hardware::KeyboardLayout::id);
  return hit == catalogue_.end() ? std::string(id) : hit->name;
}

std::vector<std::string> MouseKeyboardPane::input_source_labels(const std::vector<std::string>& ids) const {
  std::vector<std::string> labels;
  labels.reserve(ids.size());
  for (const auto& id : ids) labels.push_back(source_label(id));
  return labels;
}

// An absent key, or a value equal to the one held, takes nothing and answers false.
bool MouseKeyboardPane::take_text_assistance(const orvo_doc::Document& document, std::string_view key,
                                             std::string_view member, bool& value) {
  const auto held = lib::read_bool(document, object_, key);
  if (!held || *held == value) return false;
  // Taken before the save: a save that fails is not tried again until the value changes again.
  value = *held;
  save_text_assistance(member, value);
  return true;
}

void MouseKeyboardPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  // Layouts are collected even without a document, so the catalogue can arrive before any document
  // does.
  take_layouts();
  if (!document) return;
  if (publish_pending_) {
    for (const auto& [key, value] : {std::pair{catalogues::kCheckSpellingKey, check_spelling_},
                                     std::pair{catalogues::kAutoCorrectKey, auto_correct_}}) {
      if (auto put = lib::put_if_changed(*document, object_, key, orvo_doc::ScalarValue::boolean(value)); !put) {
        orvo_log::warn("could not publish a text-assistance setting", {{"key", std::string(key)}});
      }
    }
    // Cleared even when a write failed; that flag is then not published again.
    publish_pending_ = false;
  }
  // `|=` is used instead of `||` so that both flags are taken in the same pass. A change triggers
  // a rebuild, so each toggle gets the flip for its new value.
  bool changed = take_text_assistance(*document, catalogues::kCheckSpellingKey, kCheckSpellingMember, check_spelling_);
  changed |= take_text_assistance(*document, catalogues::kAutoCorrectKey, kAutoCorrectMember, auto_correct_);
  if (changed) mark_structure_dirty();
}

const catalogues::queries::InputQueries& MouseKeyboardPane::binding_queries() const {
  // Until the catalogue is read, the section is built without it: the controls that do not need it
  // bind the same actions, and nothing here asks for the system's catalogue.
  static const catalogues::queries::InputQueries without_catalogue;
  return layouts_known() ? catalogues::queries::system_input_queries() : without_catalogue;
}

// The active-source dropdown offers the labels of the active sources, with the active one selected
// and used as the placeholder.
std::unique_ptr<orvo_ui::Widget> MouseKeyboardPane::keyboard_card() const {
  const catalogues::queries::InputQueries& queries = binding_queries();
  std::vector<ws::WidgetBox> rows;
  const std::string active = source_label(input_.keyboard_layout);
  // Until the catalogue is read, the active source is shown and offered alone.
  rows.push_back(ws::setting_row_fixed(
      "Active input source",
      layouts_known() ? action_dropdown(queries, "input.layout", active, input_source_labels(input_.keyboard_layouts),
                                        active, "active-source")
                      : std::make_unique<orvo_ui::Dropdown>(unbound_dropdown("input.layout", active, {active}, active))));
  const KeyRepeatDisplay repeat = key_repeat_display(input_);
  rows.push_back(ws::described_setting_row("Key repeat speed", repeat.description,
                                           action_slider(queries, "input.key_repeat", repeat.level, "key-repeat")));
  rows.push_back(ws::caption_text("Changes apply to this user session through the compositor. With multiple sources, "
                                  "Alt+Shift switches temporarily; Super+Space remains global search."));
  const std::string compose = catalogues::compose_key_label(input_);
  rows.push_back(ws::setting_row_fixed(
      "Compose key", action_dropdown(queries, "input.compose_key", compose, strings(kComposeChoices), compose, "compose-key")));
  return ws::titled_card("Keyboard", ws::section_stack(std::move(rows)));
}

std::unique_ptr<orvo_ui::Widget> MouseKeyboardPane::spell_checker_card() const {
  std::vector<ws::WidgetBox> rows;
  rows.push_back(ws::described_setting_row(
      "Check spelling while typing", "Underline possible misspellings in natural-language fields",
      text_assistance_toggle(catalogues::kCheckSpellingKey, check_spelling_, catalogues::spell_checking_action(check_spelling_))));
  rows.push_back(ws::described_setting_row(
      "Auto-correct obvious misspellings", "Apply only high-confidence corrections after Space, punctuation, or Enter",
      text_assistance_toggle(catalogues::kAutoCorrectKey, auto_correct_, catalogues::auto_correct_action(auto_correct_))));
  rows.push_back(ws::caption_text("Press Backspace immediately to restore the original word. Passwords are always "
                                  "excluded; other structured fields require an app to opt in."));
  return ws::titled_card("Spell checker", ws::section_stack(std::move(rows)));
}

// `place` is a row's position among the sources not removed; a removed row takes the current count
// without advancing it. For example, rows [a, b removed, c] get places 0, 1, 1, while button ids
// use the row index 0, 1, 2.
std::unique_ptr<orvo_ui::Widget> MouseKeyboardPane::sources_card() const {
  const catalogues::queries::InputQueries& queries = binding_queries();
  const std::vector<std::string>& sources = input_.keyboard_layouts;
  std::vector<ws::WidgetBox> rows;
  // Ids follow the rows shown, a removed one included, so that each control keeps its id in place.
  std::size_t live = 0;
  for (std::size_t i = 0; i < source_rows_.size(); ++i) {
    const std::string& id = source_rows_[i].id;
    const bool removed = source_rows_[i].removed;
    const std::size_t place = removed ? live : live++;
    // A button the list's shape leaves without an action (the first one's "↑", the last one's
    // "↓", a single source's "Remove") is shown disabled and warns of nothing.
    const auto button = [&](std::string_view suffix, std::string label, std::string_view action, bool bound,
                            std::optional<std::string_view> accessible) {
      orvo_ui::Button made(fmt::format("input.source.{}.{}", i, suffix), std::move(label));
      if (accessible) made = std::move(made).with_accessible_name(*accessible);
      // A row that is removed, a move the list's shape does not allow, or an unknown catalogue all
      // give a disabled button with no binding.
      if (!bound || removed || !layouts_known()) return std::make_unique<orvo_ui::Button>(std::move(made).enabled(false));
      return std::make_unique<orvo_ui::Button>(
          bind_or_warn(std::move(made), catalogues::keyboard_source_binding(id, action, queries), kMissingSourceBinding));
    };
    orvo_ui::Row row = orvo_ui::Row()
                           .with_gap(8)
                           .with_align(orvo_ui::Align::Center)
                           .with_child(std::make_unique<orvo_ui::Text>(
                               orvo_ui::Text(removed ? fmt::format("Removed {}.", source_label(id)) : source_label(id))
                                   .with_size(13)))
                           .with_child(std::make_unique<orvo_ui::Spacer>(orvo_ui::Spacer::flexible()));
    // The "Active" tag goes only on the active source's live row, never on a removed row with the
    // same id.
    if (!removed && id == input_.keyboard_layout) {
      row = std::move(row).with_child(std::make_unique<orvo_ui::Text>(orvo_ui::Text("Active").with_size(12)));
    }
    rows.push_back(std::make_unique<orvo_ui::Row>(
        std::move(row)
            .with_child(button("up", "↑", "move-up", place > 0, "Move input source up"))
            .with_child(button("down", "↓", "move-down", place + 1 < sources.size(), "Move input source down"))
            .with_child(button("remove", "Remove", "remove", sources.size() > 1, std::nullopt))));
  }
  // Without a catalogue there is nothing to add from; the caption says whether the read failed or
  // is still running.
  if (!layouts_known()) {
    rows.push_back(ws::caption_text(layouts_unread_ ? kLayoutsUnread : kReadingLayouts));
    return ws::titled_card("Input sources", ws::section_stack(std::move(rows)));
  }
  // The candidates are catalogue layouts not yet active, by display name and in catalogue order;
  // the first one is preselected.
  std::vector<std::string> candidates;
  for (const auto& layout : catalogue_) {
    if (std::ranges::find(sources, layout.id) == sources.end()) candidates.push_back(layout.name);
  }
  if (sources.size() < kMaxActiveSources && !candidates.empty()) {
    std::string first = candidates.front();
    rows.push_back(ws::setting_row_fixed("Add a language or layout",
                                         action_dropdown(queries, "input.source.add_picker", std::move(first),
                                                         std::move(candidates), "Choose a source", "add-source")));
  } else {
    rows.push_back(ws::caption_text(
        "Up to four input sources can be active at once, matching the interoperable XKB group limit."));
  }
  return ws::titled_card("Input sources", ws::section_stack(std::move(rows)));
}

// A missing per-device speed falls back to the shared pointer speed.
std::unique_ptr<orvo_ui::Widget> MouseKeyboardPane::pointer_card() const {
  const catalogues::queries::InputQueries& queries = binding_queries();
  std::vector<ws::WidgetBox> rows;
  rows.push_back(ws::setting_row(
      "Touchpad speed", action_slider(queries, "input.touchpad_pointer_speed",
                                      input_.touchpad_pointer_speed.value_or(input_.pointer_speed), "touchpad-speed")));
  rows.push_back(ws::setting_row("Mouse speed", action_slider(queries, "input.mouse_pointer_speed",
                                                              input_.mouse_pointer_speed.value_or(input_.pointer_speed),
                                                              "mouse-speed")));
  struct Switch {
    std::string_view label, help, id, action;
    bool on;
  };
  // The table order is the row order; each natural-scroll switch falls back to the shared setting
  // when its own value is unset.
  const Switch switches[] = {
      {"Touchpad natural scrolling", "Content tracks finger movement", "input.touchpad_natural_scroll",
       "touchpad-natural-scroll", input_.touchpad_natural_scroll.value_or(input_.natural_scroll)},
      {"Mouse natural scrolling", "Content moves in the wheel direction", "input.mouse_natural_scroll",
       "mouse-natural-scroll", input_.mouse_natural_scroll.value_or(input_.natural_scroll)},
      {"Tap to click", "Tap the touchpad to register a click", "input.tap_click", "tap-to-click", input_.tap_to_click},
      {"Tap-and-drag", "Hold after a tap, then move to drag", "input.tap_drag", "tap-drag", input_.tap_drag},
      {"Disable while typing", "Prevents accidental palm input", "input.disable_while_typing", "disable-while-typing",
       input_.disable_while_typing},
      {"Touchpad gestures", "Three-finger navigation; app gestures still receive other gestures",
       "input.touchpad_gestures", "touchpad-gestures", input_.touchpad_gestures},
  };
  for (const auto& s : switches) {
    rows.push_back(ws::described_setting_row(s.label, s.help, action_toggle(queries, s.id, s.on, s.action)));
  }
  return ws::titled_card("Pointer", ws::section_stack(std::move(rows)));
}

std::unique_ptr<orvo_ui::Widget> MouseKeyboardPane::buttons_card() const {
  const catalogues::queries::InputQueries& queries = binding_queries();
  std::vector<ws::WidgetBox> rows;
  rows.push_back(ws::described_setting_row("Left-handed", "Swap primary and secondary buttons",
                                           action_toggle(queries, "input.left_handed", input_.left_handed, "left-handed")));
  rows.push_back(ws::described_setting_row(
      "Middle-button emulation", "Press left and right together for middle-click",
      action_toggle(queries, "input.middle_emulation", input_.middle_emulation, "middle-emulation")));
  // The current profile label is both the selected value and the placeholder of the two-choice
  // dropdown.
  const std::string profile = catalogues::acceleration_profile_label(input_);
  rows.push_back(ws::setting_row_fixed("Acceleration", action_dropdown(queries, "input.accel_profile", profile,
                                                                        {"Adaptive", "Flat"}, profile,
                                                                        "acceleration-profile")));
  return ws::titled_card("Buttons & acceleration", ws::section_stack(std::move(rows)));
}

// The cards appear in this order; the pen and tablet card holds only a caption.
std::unique_ptr<orvo_ui::Widget> MouseKeyboardPane::build_view() {
  std::vector<ws::WidgetBox> cards;
  cards.push_back(keyboard_card());
  cards.push_back(spell_checker_card());
  cards.push_back(sources_card());
  cards.push_back(pointer_card());
  cards.push_back(buttons_card());
  cards.push_back(ws::titled_card(
      "Pen & tablet",
      ws::caption_text("Absolute pen and tablet mapping follows the selected display connector. Controls appear only "
                       "when a tablet is attached; pressure curves and button mappings are stored per device.")));
  return ws::page_stack(std::move(cards));
}

// The pane loads its saved state, then takes the operation status cell from the inputs.
std::unique_ptr<orvo_ui::Widget> boxed_pane(const panes::PaneInputs& inputs) {
  return std::make_unique<MouseKeyboardPane>(
      MouseKeyboardPane::load().with_operation_status(inputs.operation_status));
}

}  // namespace settings::panes::mouse_keyboard
