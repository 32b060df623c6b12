// The Bluetooth page and its device rows, built afresh from the pane's state at every layout. Every
// control is bound to a key of the pane's document; the pane's pass acts on the keys.
#include <string>
#include <utility>
#include <vector>

#include "catalogues/section_bindings.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/spacer.h"
#include "orvo_ui/widgets/text.h"
#include "orvo_ui/widgets/text_input.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/bluetooth/bluetooth_keys.h"
#include "panes/bluetooth/bluetooth_pane.h"
#include "panes/control_binding.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::bluetooth {

namespace {

using widget_support::WidgetBox;

constexpr float kButtonGap = 8;

constexpr std::string_view kEmptyCaption = "No devices found. Put a device in pairing mode, then start discovery.";
constexpr std::string_view kLookingCaption = "Looking for nearby devices…";
constexpr std::string_view kTrustCaption =
    "A trusted device may use previously authorised services without another confirmation. This does not force "
    "reconnection.";
// The status of a row whose device the service no longer lists.
constexpr std::string_view kGoneStatus = "No longer available";
// The status of a row whose device the person forgot here or at the door.
constexpr std::string_view kForgottenStatus = "Forgotten. Pair it again to reconnect.";
constexpr std::string_view kAudioCaption =
    "Sound exposes profiles and codecs only when PipeWire reports selectable capabilities.";

// The width Forget… and the Cancel that takes its place share, so that the Cancel covers all of
// the button that asked.
constexpr float kForgetWidth = 92;

struct PrimaryAction {
  std::string_view word;
  std::string_view label;
};

PrimaryAction primary_action(const BluetoothPane& pane, const BluetoothDevice& device) {
  // While its pairing runs, Pair rests where it was, saying so: a second press at its place does
  // nothing. Cancel pairing stands on a line of its own below.
  if (pane.pairing() == device.path) return {"pair", "Pairing…"};
  if (device.paired && device.connected) return {"disconnect", "Disconnect"};
  if (device.paired) return {"connect", "Connect"};
  return {"pair", "Pair"};
}

std::string status_line(const BluetoothDevice& device) {
  std::string line = device.connected ? "Connected" : device.paired ? "Paired" : "Nearby";
  if (device.battery_percent) line += " · Battery " + std::to_string(*device.battery_percent) + "%";
  return line;
}

template <typename Widget>
WidgetBox boxed(Widget widget) {
  return std::make_unique<Widget>(std::move(widget));
}

// The control, rested when `rest`; one built rested (the service is missing) stays so.
orvo_ui::Toggle rested(orvo_ui::Toggle toggle, bool rest) {
  if (rest) return std::move(toggle).enabled(false);
  return toggle;
}
orvo_ui::TextInput rested(orvo_ui::TextInput input, bool rest) {
  if (rest) return std::move(input).disabled(true);
  return input;
}

WidgetBox device_row(const BluetoothPane& pane, const BluetoothDevice& device, DocumentControls& controls) {
  const std::string segment = bluetooth_device_segment(device.path);
  const auto key = [&](std::string_view word) { return bluetooth_device_key(device.path, word); };
  const bool expanded = pane.expanded() == device.path;
  // A device that went, or that the person forgot, keeps its row as it was, so that nothing below
  // moves, with every control rested: a click or a key meant for it reaches no other device.
  const bool forgotten = pane.forgotten(device.path);
  const bool gone = pane.gone(device.path) || forgotten;
  const auto press_button = [&](std::string id, std::string label, std::string_view press_key) {
    orvo_ui::Button button = controls.press_button(std::move(id), std::move(label), press_key);
    if (gone) return std::move(button).enabled(false);
    return button;
  };
  std::vector<WidgetBox> lines;

  auto header = std::make_unique<orvo_ui::Row>(orvo_ui::Row().with_gap(kButtonGap));
  header->push(orvo_ui::Text(device.name).with_size(widget_support::kRowTextSize));
  header->push(orvo_ui::Spacer::flexible());
  const PrimaryAction primary = primary_action(pane, device);
  const bool pairing = pane.pairing() == device.path;
  orvo_ui::Button primary_button = press_button("settings.bluetooth." + segment + "." + std::string(primary.word),
                                                std::string(primary.label), key(primary.word));
  if (pairing) primary_button = std::move(primary_button).enabled(false);
  header->push(std::move(primary_button));
  header->push(press_button("settings.bluetooth.details." + segment, expanded ? "Less" : "Details", key("details")));
  lines.push_back(std::move(header));
  lines.push_back(widget_support::caption_text(forgotten ? std::string(kForgottenStatus)
                                              : gone    ? std::string(kGoneStatus)
                                                        : status_line(device)));
  if (pairing) {
    auto cancel = std::make_unique<orvo_ui::Row>(orvo_ui::Row().with_gap(kButtonGap));
    cancel->push(press_button("settings.bluetooth." + segment + ".cancel", "Cancel pairing", key("cancel")));
    cancel->push(orvo_ui::Spacer::flexible());
    lines.push_back(std::move(cancel));
  }

  if (expanded) {
    lines.push_back(widget_support::value_row("Address", device.address));
    if (device.rssi_dbm) lines.push_back(widget_support::value_row("Signal", std::to_string(*device.rssi_dbm) + " dBm"));
    if (device.paired) {
      lines.push_back(widget_support::setting_row(
          "Trust this device",
          boxed(rested(controls.toggle(key(kTrustedWord)).with_id("settings.bluetooth.trusted." + segment), gone))));
      lines.push_back(widget_support::caption_text(kTrustCaption));
      auto alias = controls.text_input(key(kAliasWord)).with_id("bluetooth.alias." + segment).with_placeholder(device.name);
      lines.push_back(boxed(rested(std::move(alias), gone)));
      // The question puts its Cancel where Forget… was, so a second press of the one that asked
      // keeps the device; the removal is confirmed beside it, and the question is said on the same
      // line, so that nothing below moves while it is asked.
      const std::string forget_id = "settings.bluetooth.forget." + segment;
      const std::string keep_id = "settings.bluetooth.keep." + segment;
      const bool confirming = pane.pending_forget() == device.path;
      std::vector<WidgetBox> buttons;
      buttons.push_back(boxed(press_button("settings.bluetooth.rename." + segment, "Rename", key("rename"))));
      if (confirming) {
        buttons.push_back(boxed(press_button(keep_id, "Cancel", key("keep"))
                                    .with_min_size(kForgetWidth, 0)
                                    .cancels_on_escape()
                                    .hands_focus_to(forget_id)));
        buttons.push_back(boxed(press_button("settings.bluetooth.confirm_forget." + segment, "Confirm forget", key("forget"))
                                    .with_style(orvo_ui::ButtonStyle::Danger)
                                    .hands_focus_to(forget_id)));
      } else {
        buttons.push_back(boxed(
            press_button(forget_id, "Forget…", key("forget")).with_min_size(kForgetWidth, 0).hands_focus_to(keep_id)));
      }
      lines.push_back(
          widget_support::answered_controls(std::move(buttons), confirming ? forget_question(device.name) : "", kButtonGap));
    }
    if (device.icon.starts_with("audio-")) lines.push_back(widget_support::caption_text(kAudioCaption));
  }

  auto column = std::make_unique<orvo_ui::Column>();
  column->push(widget_support::section_stack(std::move(lines)));
  return column;
}

}  // namespace

std::vector<WidgetBox> bluetooth_device_rows(const BluetoothPane& pane, DocumentControls& controls) {
  std::vector<WidgetBox> rows;
  for (const auto& device : pane.devices()) rows.push_back(device_row(pane, device, controls));
  return rows;
}

std::unique_ptr<orvo_ui::Widget> BluetoothPane::build_view() {
  // While the service is missing the page says so first; only Refresh stays live to bring it back.
  // Without an adapter the card says so where the devices go, and rests the adapter's controls.
  const bool missing = presence_.missing();
  const bool no_adapter = !missing && adapter_missing_;
  controls_.set_live(!missing && !no_adapter, {std::string(kRefreshKey)});
  std::vector<WidgetBox> lines;
  auto buttons = std::make_unique<orvo_ui::Row>(orvo_ui::Row().with_gap(kButtonGap));
  buttons->push(controls_.press_button("settings.bluetooth.scan", scanning_ ? "Stop discovery" : "Find devices", kScanKey));
  buttons->push(controls_.press_button("settings.bluetooth.refresh", "Refresh", kRefreshKey));
  // What the page has to say stands on the buttons' line: the devices below keep their places.
  const bool noticed = notice_ && *notice_ != presence_.sentence();
  buttons->push(widget_support::answer_slot(noticed ? std::string_view(*notice_) : std::string_view()));
  lines.push_back(std::move(buttons));
  auto rows = bluetooth_device_rows(*this, controls_);
  if (no_adapter) {
    lines.push_back(std::make_unique<orvo_ui::Text>(orvo_ui::Text(std::string(kNoAdapter))
                                                        .with_size(widget_support::kRowTextSize)
                                                        .with_wrap(true)
                                                        .with_id(kNoAdapterId)));
  } else if (rows.empty() && !missing) {
    lines.push_back(widget_support::caption_text(scanning_ ? kLookingCaption : kEmptyCaption));
  } else {
    for (auto& row : rows) lines.push_back(std::move(row));
  }
  auto power = bind_or_warn(controls_.toggle(kEnabledKey).with_id("bluetooth.toggle"),
                            catalogues::bluetooth_toggle_binding("bluetooth"),
                            "Bluetooth power action is part of the static resource contract");
  auto card = widget_support::titled_card_with_accessory("Bluetooth", boxed(std::move(power)),
                                                         widget_support::section_stack(std::move(lines)));
  if (!missing) return card;
  std::vector<WidgetBox> cards;
  cards.push_back(service_missing_card(presence_));
  cards.push_back(std::move(card));
  return widget_support::page_stack(std::move(cards));
}

}  // namespace settings::panes::bluetooth
