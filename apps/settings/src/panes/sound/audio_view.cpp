// The sound pane's view: the output and input cards, device capabilities, and the cards of
// playback and recording streams. Every control shows a document key and is bound to its action
// of the sound section, or built unbound with a warning when the section does not publish it.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "catalogues/sound_bindings.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/text.h"
#include "panes/control_binding.h"
#include "panes/sound/audio_pane.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::sound {

namespace {

using media::audio::DeviceChoice;
using widget_support::WidgetBox;
namespace ws = widget_support;

// A level the sound service could not report.
constexpr std::string_view kLevelUnknown = "Not available";

// The route binding names at most this many devices besides "Default".
constexpr std::size_t kRouteDeviceLimit = 127;

// Keeps the devices' order, the same order entries_of uses, so a dropdown position and its binding
// entry name the same device.
std::vector<std::string> names_of(const std::vector<DeviceChoice>& devices) {
  std::vector<std::string> names;
  names.reserve(devices.size());
  for (const auto& device : devices) names.push_back(device.name);
  return names;
}

// Pairs each device's shown name with its id, in list order, for the choice and route bindings.
actions::AudioDeviceList entries_of(const std::vector<DeviceChoice>& devices) {
  actions::AudioDeviceList entries;
  entries.reserve(devices.size());
  for (const auto& device : devices) entries.push_back({device.name, device.id});
  return entries;
}

// Moves every button out of the vector into one row spaced by the section gap; the vector is left
// holding moved-from buttons.
WidgetBox button_row(std::vector<orvo_ui::Button> buttons) {
  auto row = std::make_unique<orvo_ui::Row>(orvo_ui::Row().with_gap(ws::kSectionGap));
  for (auto& button : buttons) row->push(std::make_unique<orvo_ui::Button>(std::move(button)));
  return row;
}

}  // namespace

// Said on the waiting control's own line: a line pushed under it would move every control below it
// while the service takes its time, and a press aimed at the next one would meet the sentence.
std::string AudioPane::waiting_answer(std::string_view key) const {
  // Empty when no change for this key waits, so the row shows no answer; otherwise the service
  // presence's waiting sentence.
  return change_waits(key) ? presence_.waiting() : std::string();
}

// The pane holds one message tagged with a card, so it appears on that card only; Output and Input
// never both show it.
std::string_view AudioPane::message_of(MessageCard card) const {
  // A failure that only repeats the page's missing-service caption is not said twice.
  if (!message_ || message_card_ != card || *message_ == presence_.sentence()) return {};
  return *message_;
}

// The live flag and the resting keys are handed to controls_ before any card is built, because
// every card asks controls_ for its dropdowns, sliders and toggles.
std::unique_ptr<orvo_ui::Widget> AudioPane::build_view() {
  // While the sound service is missing the page says so first and shows no levels it cannot know.
  // While a change waits for the sound service its own control rests, showing the value asked for.
  controls_.set_live(!presence_.missing());
  // Every key with a waiting change rests; for example, a volume change still in flight keeps the
  // volume slider at the asked-for value.
  std::vector<std::string> resting;
  for (const auto& [key, change] : changes_) {
    if (change.waiting()) resting.push_back(key);
  }
  controls_.set_resting(std::move(resting));
  std::vector<WidgetBox> cards;
  // The missing-service card goes first so its caption tops the page above the output card.
  if (presence_.missing()) cards.push_back(service_missing_card(presence_));
  cards.push_back(output_card());
  cards.push_back(input_card());
  // A null result means no device has a profile choice or a codec line, and the card is left out.
  if (auto capabilities = capabilities_card()) cards.push_back(std::move(capabilities));
  // Without the service nothing is known of what plays or records.
  if (presence_.missing()) return ws::page_stack(std::move(cards));
  cards.push_back(stream_card("Applications", graph_.playback_streams, output_devices_, "No applications are playing audio."));
  cards.push_back(stream_card("Recording", graph_.recording_streams, input_devices_, "No applications are recording."));
  return ws::page_stack(std::move(cards));
}

std::unique_ptr<orvo_ui::Widget> AudioPane::output_card() {
  std::vector<WidgetBox> rows;
  // With one device or none there is nothing to choose, so no dropdown is built.
  if (output_devices_.size() > 1) {
    auto dropdown = controls_.dropdown(kOutputDeviceKey, names_of(output_devices_));
    // The placeholder shows the default output's name when it is known.
    if (default_output_name_) dropdown = std::move(dropdown).with_placeholder(*default_output_name_);
    rows.push_back(ws::answered_setting_row_fixed(
        "Output device", std::make_unique<orvo_ui::Dropdown>(bind_or_warn(
                             std::move(dropdown), catalogues::audio_device_choice_binding("output-device", entries_of(output_devices_)),
                             "output device choice is part of the static resource contract")),
        waiting_answer(kOutputDeviceKey)));
  }
  // Only the level is replaced by text; the mute toggle below is built whether or not the service
  // is present.
  if (presence_.missing()) {
    rows.push_back(ws::value_row("Volume", kLevelUnknown));
  } else {
    rows.push_back(ws::answered_setting_row_fixed(
        "Volume", std::make_unique<orvo_ui::Slider>(bind_or_warn(controls_.slider(kVolumeKey), catalogues::sound_level_binding("volume"),
                                                                 "output volume is part of the static resource contract")),
        waiting_answer(kVolumeKey)));
  }
  rows.push_back(ws::answered_setting_row(
      "Mute", std::make_unique<orvo_ui::Toggle>(bind_or_warn(controls_.toggle(kMutedKey).with_id("audio.mute"),
                                                             catalogues::sound_toggle_binding("muted"),
                                                             "output mute is part of the static resource contract")),
      waiting_answer(kMutedKey)));
  // The default sink may be absent; balance, mono and the speaker test appear only for a
  // two-channel sink, so a six-channel or mono sink gets none of them, and each also needs its
  // capability flag.
  const media::audio::AudioNode* sink = graph_.default_sink();
  if (sink && sink->channels == 2) {
    if (capabilities_.balance) {
      rows.push_back(ws::setting_row_fixed(
          "Balance", std::make_unique<orvo_ui::Slider>(bind_or_warn(controls_.slider(kBalanceKey), catalogues::sound_level_binding("balance"),
                                                                    "output balance is part of the static resource contract"))));
    }
    if (capabilities_.mono_output) {
      rows.push_back(ws::setting_row(
          "Mono audio", std::make_unique<orvo_ui::Toggle>(bind_or_warn(controls_.toggle(kMonoKey), catalogues::sound_toggle_binding("mono"),
                                                                       "mono output is part of the static resource contract"))));
      rows.push_back(ws::caption_text(
          "Combines left and right across this desktop session. The session restores the physical output when you turn it off."));
    }
    if (capabilities_.channel_test) {
      std::vector<orvo_ui::Button> buttons;
      // One key and one action serve both states: the label reads "Test speakers…" while the test
      // is hidden and "Hide speaker test" while it is shown.
      buttons.push_back(bind_or_warn(
          controls_.press_button("settings.audio.advanced", diagnostics_shown_ ? "Hide speaker test" : "Test speakers…", kAdvancedKey),
          catalogues::sound_unit_binding("diagnostics"), "audio diagnostics action is published"));
      rows.push_back(button_row(std::move(buttons)));
      // The left and right buttons exist only while the test is shown.
      if (diagnostics_shown_) {
        std::vector<orvo_ui::Button> sides;
        sides.push_back(bind_or_warn(controls_.press_button("settings.audio.test.left", "Left", kTestLeftKey),
                                     catalogues::sound_unit_binding("test-left"), "left speaker test action is published"));
        sides.push_back(bind_or_warn(controls_.press_button("settings.audio.test.right", "Right", kTestRightKey),
                                     catalogues::sound_unit_binding("test-right"), "right speaker test action is published"));
        rows.push_back(button_row(std::move(sides)));
        rows.push_back(ws::caption_text("Plays a short, quiet tone only on the selected channel. Tests stop automatically."));
      }
    }
  }
  // The card's answer stands in its header: a line at its foot would push every card below it.
  return ws::titled_card_with_answered_accessory("Output", nullptr, message_of(MessageCard::Output),
                                                 ws::section_stack(std::move(rows)));
}

std::unique_ptr<orvo_ui::Widget> AudioPane::input_card() {
  std::vector<WidgetBox> rows;
  // As on the output card, a single input device gets no dropdown.
  if (input_devices_.size() > 1) {
    auto dropdown = controls_.dropdown(kInputDeviceKey, names_of(input_devices_));
    if (default_input_name_) dropdown = std::move(dropdown).with_placeholder(*default_input_name_);
    rows.push_back(ws::answered_setting_row_fixed(
        "Input device", std::make_unique<orvo_ui::Dropdown>(bind_or_warn(
                            std::move(dropdown), catalogues::audio_device_choice_binding("input-device", entries_of(input_devices_)),
                            "input device choice is part of the static resource contract")),
        waiting_answer(kInputDeviceKey)));
  }
  if (presence_.missing()) {
    rows.push_back(ws::value_row("Input level", kLevelUnknown));
  } else {
    rows.push_back(ws::answered_setting_row_fixed(
        "Input level",
        std::make_unique<orvo_ui::Slider>(bind_or_warn(controls_.slider(kInputVolumeKey), catalogues::sound_level_binding("input-volume"),
                                                       "input volume is part of the static resource contract")),
        waiting_answer(kInputVolumeKey)));
  }
  // The meter row needs both the capability and a default source to listen to.
  if (capabilities_.microphone_meter && graph_.default_source()) {
    // The test counts as running exactly while a meter object is held; its button then reads "Stop
    // test".
    const bool running = microphone_meter_ != nullptr;
    // The level is a fraction scaled to a whole percent: 0.456 becomes lround(45.6) = 46, shown as
    // "Input activity: 46%".
    const std::string activity =
        running ? fmt::format("Input activity: {}%", static_cast<unsigned>(std::lround(microphone_level_ * 100.0F)))
                : std::string("Microphone test records no audio");
    auto row = std::make_unique<orvo_ui::Row>(orvo_ui::Row().with_gap(ws::kSectionGap));
    row->push(std::make_unique<orvo_ui::Text>(orvo_ui::Text(activity).with_size(12).with_id("audio.input_activity")));
    row->push(std::make_unique<orvo_ui::Button>(
        bind_or_warn(controls_.press_button("settings.audio.mic_test", running ? "Stop test" : "Test microphone", kMicTestKey),
                     catalogues::sound_unit_binding("microphone-meter"), "microphone meter action is published")));
    rows.push_back(std::move(row));
    rows.push_back(ws::caption_text(
        "The test reads an eight-second level meter in memory. It never stores audio or routes the microphone to speakers."));
  }
  return ws::titled_card_with_answered_accessory("Input", nullptr, message_of(MessageCard::Input),
                                                 ws::section_stack(std::move(rows)));
}

// Two passes over the devices: every profile dropdown comes first, then every codec line, so codec
// rows always follow the dropdowns.
std::unique_ptr<orvo_ui::Widget> AudioPane::capabilities_card() {
  std::vector<WidgetBox> rows;
  for (const auto& device : graph_.devices) {
    actions::AudioProfileList profiles;
    for (const auto& profile : device.profiles) {
      // Only available profiles are offered, each keeping its index so the binding can name the
      // profile chosen.
      if (profile.available) profiles.push_back({profile.description, profile.index});
    }
    // A device with zero or one available profile has nothing to switch to and gets no row.
    if (profiles.size() <= 1) continue;
    std::vector<std::string> names;
    for (const auto& profile : profiles) names.push_back(profile.name);
    std::string placeholder = "Choose a profile";
    if (device.active_profile) {
      // The active profile names the placeholder only when it is among the available ones;
      // otherwise it reads "Choose a profile".
      const auto active = std::find_if(profiles.begin(), profiles.end(), [&](const auto& p) { return p.index == *device.active_profile; });
      if (active != profiles.end()) placeholder = active->name;
    }
    // Key and widget id both carry the device id, so each device's dropdown is distinct and
    // answers on its own row.
    auto dropdown = controls_.dropdown(device_profile_key(device.id), std::move(names))
                        .with_id(fmt::format("audio.profile.{}", device.id))
                        .with_placeholder(placeholder);
    rows.push_back(ws::answered_described_setting_row_fixed(
        device.name, "PipeWire device profile",
        std::make_unique<orvo_ui::Dropdown>(bind_or_warn(std::move(dropdown), catalogues::audio_profile_binding(device.id, profiles),
                                                         "visible audio profiles form a bounded resource action")),
        waiting_answer(device_profile_key(device.id))));
  }
  for (const auto& device : graph_.devices) {
    if (device.codec) rows.push_back(ws::value_row(device.name, fmt::format("{} codec", *device.codec)));
  }
  // Returns null rather than an empty card; build_view then skips it.
  if (rows.empty()) return nullptr;
  return ws::titled_card("Device capabilities", ws::section_stack(std::move(rows)));
}

std::unique_ptr<orvo_ui::Widget> AudioPane::stream_card(std::string_view title,
                                                        const std::vector<media::audio::AudioStream>& streams,
                                                        const std::vector<DeviceChoice>& devices, std::string_view empty_text) {
  std::vector<WidgetBox> stacks;
  // With no streams the card holds only the empty-state caption and no route choices are built.
  if (streams.empty()) {
    stacks.push_back(ws::caption_text(empty_text));
    return ws::titled_card(title, ws::section_stack(std::move(stacks)));
  }
  // The default route sits at position 0, so device i appears at position i + 1; with two devices
  // the dropdown offers three choices.
  std::vector<std::string> choices{std::string(actions::kDefaultRoute)};
  for (const auto& device : devices) choices.push_back(device.name);
  for (const auto& stream : streams) {
    const std::string route_key = stream_sink_key(stream.id);
    const std::string volume_key = stream_volume_key(stream.id);
    const std::string muted_key = stream_muted_key(stream.id);
    const std::string label = stream.label();
    // Keys derive from the stream id and widget ids add a suffix (.dd, .sl, .tg), so two streams
    // never share a control.
    auto route = controls_.dropdown(route_key, choices).with_id(route_key + ".dd").with_placeholder(stream_route_label(stream));
    // Past the binding's limit the route still edits the document; the section cannot name it.
    if (devices.size() <= kRouteDeviceLimit) {
      // With 128 devices the test fails and the dropdown stays unbound; with 127 it is bound.
      route = bind_or_warn(std::move(route), catalogues::stream_route_binding(stream.id, stream.playback, label, entries_of(devices)),
                           "stream route is part of the stream's resource");
    }
    std::vector<WidgetBox> rows;
    auto route_box = std::make_unique<orvo_ui::Dropdown>(std::move(route));
    // A stream that says nothing of what it plays gets no empty description line.
    if (stream.media) {
      rows.push_back(ws::answered_described_setting_row_fixed(stream.application, *stream.media, std::move(route_box),
                                                              waiting_answer(route_key)));
    } else {
      rows.push_back(ws::answered_setting_row_fixed(stream.application, std::move(route_box), waiting_answer(route_key)));
    }
    // Volume and mute are bound for every stream, whatever the number of devices.
    rows.push_back(ws::answered_setting_row_fixed(
        "Volume", std::make_unique<orvo_ui::Slider>(bind_or_warn(controls_.slider(volume_key).with_id(volume_key + ".sl"),
                                                                 catalogues::stream_volume_binding(stream.id, stream.playback, label),
                                                                 "stream volume is part of the stream's resource")),
        waiting_answer(volume_key)));
    rows.push_back(ws::answered_setting_row(
        "Mute", std::make_unique<orvo_ui::Toggle>(bind_or_warn(controls_.toggle(muted_key).with_id(muted_key + ".tg"),
                                                               catalogues::stream_mute_binding(stream.id, stream.playback, label),
                                                               "stream mute is part of the stream's resource")),
        waiting_answer(muted_key)));
    // Each stream becomes its own stack of route, volume and mute rows inside the card.
    stacks.push_back(ws::section_stack(std::move(rows)));
  }
  return ws::titled_card(title, ws::section_stack(std::move(stacks)));
}

}  // namespace settings::panes::sound
