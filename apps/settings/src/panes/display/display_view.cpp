// The Displays page, built afresh from the pane's state at every layout: the list of displays, a
// card per output, the card of the display transaction with its countdown, and brightness. Every
// control edits its key of the pane's document and carries its action of the Displays section.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "catalogues/display_bindings.h"
#include "catalogues/section_bindings.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/slider.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/control_binding.h"
#include "panes/display/display_pane.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::display {

namespace {

using namespace widget_support;
using State = hw::DisplayTransactionState;

// Each list is the set of labels its dropdown offers. The scale and orientation lists are also
// handed to the output choice binding, which receives the same labels the person picks.
const std::vector<std::string> kScaleChoices{"100%", "125%", "150%", "175%", "200%"};
const std::vector<std::string> kOrientationChoices{"Landscape", "Portrait right", "Upside down", "Portrait left"};
const std::vector<std::string> kWarmthChoices{"Subtle \u00b7 4500 K", "Warm \u00b7 3700 K", "Very warm \u00b7 2800 K"};

// Every card on the page is a titled card around one section stack of its rows.
WidgetBox card(std::string_view title, std::vector<WidgetBox> rows) { return titled_card(title, section_stack(std::move(rows))); }

template <typename Control>
WidgetBox boxed(Control control) {
  // Moves a finished control onto the heap as a WidgetBox, so rows of different control types can
  // share one vector.
  return std::make_unique<Control>(std::move(control));
}

// Live state is looked up by connector. When the connector is missing from the live configuration,
// only the first listed output is called primary. Otherwise the live enabled and primary flags
// decide; for example, an entry with enabled false reads "Disabled" whatever its primary flag
// says.
std::string output_status(const DisplayOutput& output, const hw::DisplayConfig& live, bool first) {
  const auto found = live.outputs.find(output.connector);
  if (found == live.outputs.end()) return first ? "Active \u00b7 primary" : "Active";
  if (!found->second.enabled) return "Disabled";
  return found->second.primary ? "Active \u00b7 primary" : "Active";
}

}  // namespace

// Rounds up to whole seconds, so the caption never shows 0 while time remains. For example, 14001
// ms left gives (14001 + 999) / 1000 = 15, and 1 ms left gives 1. The early return covers a
// missing or passed deadline and keeps the unsigned subtraction from wrapping.
std::uint64_t countdown_seconds(std::optional<std::uint64_t> deadline_unix_ms, std::uint64_t now_unix_ms) {
  if (!deadline_unix_ms || *deadline_unix_ms <= now_unix_ms) return 0;
  return (*deadline_unix_ms - now_unix_ms + 999) / 1000;
}

std::unique_ptr<orvo_ui::Widget> DisplayPane::displays_card() const {
  std::vector<WidgetBox> rows;
  const auto outputs = output_refs();
  if (outputs.empty()) {
    // An unreadable layout says nothing about what is connected.
    rows.push_back(caption_text(snapshot_error_ ? kDisplaysUnreadable : "No displays detected on this device."));
    return card("Displays", std::move(rows));
  }
  // Without a live configuration the lookup table is empty, so every output falls back to the
  // first-is-primary rule.
  const hw::DisplayConfig live = live_.value_or(hw::DisplayConfig{});
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    rows.push_back(value_row(outputs[i]->label, output_status(*outputs[i], live, i == 0)));
  }
  // The caption is chosen over every known output in outputs_, including disconnected ones, not
  // over the listed refs.
  const bool all_connected = std::all_of(outputs_.begin(), outputs_.end(), [](const auto& o) { return o.connected; });
  rows.push_back(caption_text(all_connected ? "Connect a second display to extend or mirror your screen."
                                            : "Connect a display to a free port to extend or mirror your screen."));
  return card("Displays", std::move(rows));
}

// The index must be within outputs_, because it is not checked here; build_view passes only
// connected indices. Each control edits the document key display_output_key(connector, field) and
// is bound to the connector's catalogue action, and bind_or_warn receives the text to report when
// the action is missing.
std::unique_ptr<orvo_ui::Widget> DisplayPane::output_card(std::size_t index) {
  const DisplayOutput& output = outputs_[index];
  const hw::OutputSettings entry = entry_or_default(shown_configuration(), outputs_, index);
  const std::string& connector = output.connector;
  auto key = [&](std::string_view field) { return display_output_key(connector, field); };
  // The widget id joins connector and field. For a connector C and the field "hdr", the id is
  // settings.display.C.hdr.
  auto toggle = [&](std::string_view field, std::string_view action, std::string_view missing) {
    return boxed(bind_or_warn(controls_.toggle(key(field)).with_id(fmt::format("settings.display.{}.{}", connector, field)),
                              catalogues::display_output_toggle_binding(connector, action), missing));
  };
  auto choice = [&](std::string_view field, std::string_view action, std::vector<std::string> choices,
                    std::string_view placeholder, std::string_view missing) {
    // The binding is built from the choices before they are moved into the dropdown; reversing the
    // two would hand the binding an emptied vector.
    auto binding = catalogues::display_output_choice_binding(connector, action, choices);
    return boxed(bind_or_warn(controls_.dropdown(key(field), std::move(choices)).with_placeholder(placeholder),
                              std::move(binding), missing));
  };

  std::vector<WidgetBox> rows;
  rows.push_back(setting_row("Use this display", toggle("enabled", "enabled", "output enabled action is part of the resource contract")));
  rows.push_back(setting_row("Primary display", toggle("primary", "primary", "primary output action is part of the resource contract")));
  rows.push_back(setting_row_fixed("Scale", choice("scale", "scale", kScaleChoices, scale_label(entry.scale),
                                                   "output scale action is part of the resource contract")));
  rows.push_back(setting_row_fixed("Position", choice("position", "position", position_choices(kAutomatic, outputs_, connector),
                                                      kAutomatic, "output position action is part of the resource contract")));
  // Extend comes first, followed by one "Mirror <label>" entry per other output. With two other
  // outputs, the dropdown has three choices.
  std::vector<std::string> mirrors{std::string(kExtendWorkspace)};
  for (const DisplayOutput* other : other_outputs(outputs_, connector)) mirrors.push_back(fmt::format("Mirror {}", other->label));
  rows.push_back(setting_row_fixed("Mirroring", choice("mirror", "mirror", std::move(mirrors), mirror_text(outputs_, entry.mirror),
                                                       "output mirror action is part of the resource contract")));
  // With no modes reported, a read-only row takes the dropdown's place.
  if (output.modes.empty()) {
    rows.push_back(value_row("Resolution & refresh rate", "Compositor capability data unavailable"));
  } else {
    // A mode in the shown entry wins over the output's current mode. With neither, the placeholder
    // reads "Preferred".
    const auto& mode = entry.mode ? entry.mode : output.current_mode;
    rows.push_back(setting_row_fixed("Resolution & refresh rate",
                                     choice("mode", "mode", output_mode_labels(output.modes), mode ? mode->label() : "Preferred",
                                            "output mode action is part of the resource contract")));
  }
  rows.push_back(setting_row_fixed("Rotation", choice("transform", "transform", kOrientationChoices,
                                                      orientation_label(entry.transform),
                                                      "output transform action is part of the resource contract")));
  if (output.hdr_available) {
    rows.push_back(setting_row("HDR", toggle("hdr", "hdr", "HDR action is part of the resource contract")));
  } else {
    rows.push_back(value_row("HDR", capability_note(output.hdr_note, output.hdr_capable)));
  }
  if (output.vrr_available) {
    rows.push_back(setting_row("Variable refresh rate", toggle("vrr", "vrr", "VRR action is part of the resource contract")));
  } else {
    rows.push_back(value_row("Variable refresh rate", capability_note(output.vrr_note, output.vrr_capable)));
  }
  if (output.color_profile_ids.empty()) {
    rows.push_back(value_row("Colour profile", "System default \u00b7 no valid ICC profiles detected"));
  } else {
    // System default leads the list. Profile ids without a choice label are left out, so the list
    // can be shorter than color_profile_ids plus one.
    std::vector<std::string> profiles{std::string(kSystemDefault)};
    for (const auto& id : output.color_profile_ids) {
      if (auto label = colour_profile_choice_label(output, id)) profiles.push_back(std::move(*label));
    }
    // The action name is spelled with a hyphen, while the document field uses an underscore.
    rows.push_back(setting_row_fixed("Colour profile", choice("color_profile", "color-profile", std::move(profiles),
                                                              colour_profile_text(output, entry.color_profile),
                                                              "colour profile action is part of the resource contract")));
  }
  return card(output.label, std::move(rows));
}

std::unique_ptr<orvo_ui::Widget> DisplayPane::transaction_card(std::uint64_t now_unix_ms) {
  auto button = [&](orvo_ui::Button control, std::string_view action, std::string_view missing) {
    return boxed(bind_or_warn(std::move(control), catalogues::display_unit_binding(action), missing));
  };
  // The card's first row holds Apply. While its trial runs, Revert now stands in that place, so a
  // second press of the one that applied reverts rather than keeps; Keep comes after the countdown.
  // Whenever Apply cannot be pressed it rests in its place, so the focus of the person who pressed
  // it, or of the trial's buttons once the trial ends, comes back to it and to no other setting.
  const std::string apply_id = "settings.display.apply";
  const std::string revert_id = "settings.display.revert";
  auto apply_row = [&](std::string_view row_label, std::string_view label, bool live) {
    auto apply = controls_.press_button(apply_id, std::string(label), kApplyKey).hands_focus_to(revert_id);
    // A disabled Apply stays in its row, so the focus handed to apply_id still lands on it.
    if (!live) apply = std::move(apply).enabled(false);
    return setting_row(row_label, button(std::move(apply), "apply", "display apply action is published"));
  };
  std::vector<WidgetBox> rows;
  // No transaction gives an empty state, which matches none of the branches below and ends in the
  // idle cards at the bottom.
  const std::optional<State> state = transaction_ ? std::optional(transaction_->state) : std::nullopt;
  // Cleared on every build, so shown_countdown_ holds a value only while a trial awaits
  // confirmation.
  shown_countdown_.reset();
  if (state == State::AwaitingConfirmation) {
    // Computed against the single timestamp build_view took, so the caption matches that moment.
    shown_countdown_ = countdown_seconds(transaction_->deadline_unix_ms, now_unix_ms);
    rows.push_back(setting_row(
        "Something is wrong",
        button(controls_.press_button(revert_id, "Revert now", kRevertKey).hands_focus_to(apply_id), "revert",
               "display revert action is published")));
    rows.push_back(caption_text(fmt::format(
        "Every display should be visible. Restoring the previous layout in {} seconds unless you keep this one.",
        *shown_countdown_)));
    rows.push_back(setting_row("Everything looks correct",
                               button(controls_.press_button("settings.display.keep", "Keep", kKeepKey).hands_focus_to(apply_id),
                                      "confirm", "display confirm action is published")));
    return card("Keep this display configuration?", std::move(rows));
  }
  // While a request is in flight, Apply rests disabled, and the transaction's own message is shown
  // if it has one.
  if (state == State::Requested || state == State::ConfirmRequested || state == State::RevertRequested) {
    rows.push_back(apply_row("Test staged layout", "Apply", false));
    rows.push_back(caption_text(transaction_->message.value_or("The compositor is validating and applying the output plan\u2026")));
    return card("Applying display configuration", std::move(rows));
  }
  // After a rejection, a newly staged layout enables Apply as "Try again"; otherwise Apply rests
  // disabled.
  if (state == State::Rejected) {
    rows.push_back(staged_ ? apply_row("Test the newly edited layout", "Try again", true)
                           : apply_row("Test staged layout", "Apply", false));
    rows.push_back(caption_text(transaction_->message.value_or("The compositor rejected this output plan.")));
    return card("Display change was not applied", std::move(rows));
  }
  // Covers every remaining state, including no transaction at all. Apply is pressable only when a
  // staged layout exists.
  rows.push_back(apply_row("Test staged layout", "Apply", staged_.has_value()));
  if (staged_) {
    rows.push_back(caption_text(
        "The layout is staged, not active. Applying it starts a 15-second safety test; closing Settings cannot cancel "
        "the automatic restore."));
    return card("Apply display changes", std::move(rows));
  }
  rows.push_back(caption_text("No unapplied display changes."));
  return card("Display configuration", std::move(rows));
}

std::unique_ptr<orvo_ui::Widget> DisplayPane::brightness_card() {
  std::vector<WidgetBox> rows;
  // A control nothing here can carry out rests, with the reason under it: automatic brightness
  // needs the backlight as much as the slider does.
  if (sensor_) {
    // The toggle exists only with a sensor, and it additionally follows backlight_, as the comment
    // above explains.
    rows.push_back(setting_row(
        "Automatic brightness",
        boxed(bind_or_warn(
            controls_.toggle(kAutoBrightnessKey).with_id("settings.display.auto_brightness").enabled(backlight_),
            catalogues::display_toggle_binding("auto_brightness"), "automatic brightness is part of the static resource contract"))));
  } else {
    rows.push_back(value_row("Automatic brightness", "No ambient-light sensor detected"));
  }
  rows.push_back(setting_row_fixed(
      "Brightness", boxed(bind_or_warn(controls_.slider(kBrightnessKey)
                                           .with_range(0.0, 1.0, 0.01)
                                           .with_id("settings.display.brightness")
                                           .enabled(backlight_),
                                       catalogues::brightness_binding("brightness"), "brightness is part of the static resource contract"))));
  if (!backlight_) rows.push_back(caption_text(kNoBacklightSentence));
  // Night light and its warmth rest whenever the display service is missing.
  const bool night_light = !display_service_.missing();
  rows.push_back(setting_row("Night light",
                             boxed(bind_or_warn(controls_.toggle(kNightLightKey).with_id("settings.display.night_light").enabled(night_light),
                                                catalogues::display_toggle_binding("night_light"),
                                                "Night Light is part of the static resource contract"))));
  if (!night_light) rows.push_back(caption_text(kNightLightUnappliedSentence));
  rows.push_back(setting_row_fixed(
      "Night light warmth",
      boxed(bind_or_warn(controls_.dropdown(kNightLightTemperatureKey, kWarmthChoices)
                             .with_placeholder(night_light_label(prefs_.night_light_temperature))
                             .enabled(night_light),
                         catalogues::night_light_warmth_binding("night_light_temperature"),
                         "Night Light warmth is part of the static resource contract"))));
  rows.push_back(caption_text(
      "Night Light applies a whole-desktop colour transform. Automatic brightness follows the kernel ambient-light "
      "sensor with smoothing and a deadband."));
  return card("Brightness", std::move(rows));
}

std::unique_ptr<orvo_ui::Widget> DisplayPane::build_view() {
  std::vector<WidgetBox> cards;
  // The missing-service card, when present, comes before everything else on the page.
  if (display_service_.missing()) cards.push_back(service_missing_card(display_service_));
  cards.push_back(displays_card());
  // Output and transaction controls are built disabled while the display service is missing,
  // because enabled_for reads live_ at construction.
  controls_.set_live(!display_service_.missing());
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    if (outputs_[i].connected) cards.push_back(output_card(i));
  }
  cards.push_back(transaction_card(hw::unix_ms()));
  // Restored before the brightness card, so its controls follow only their own sensor, backlight
  // and service checks. This call also clears any kept-live keys.
  controls_.set_live(true);
  cards.push_back(brightness_card());
  return page_stack(std::move(cards));
}

}  // namespace settings::panes::display
