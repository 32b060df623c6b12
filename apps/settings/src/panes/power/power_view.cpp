// The Power page: the battery (or power source) card, the other power devices, the profile, the
// idle timeouts and the button actions.
#include <fmt/format.h>

#include "catalogues/power_update_bindings.h"
#include "catalogues/section_bindings.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/progress_bar.h"
#include "orvo_ui/widgets/sparkline.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/control_binding.h"
#include "panes/power/power_labels.h"
#include "panes/power/power_pane.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::power {
namespace {

using namespace settings::widget_support;
using os_actions::battery::ChargeCapability;
using os_actions::battery::ChargeControlKind;

// The size of the charge-history sparkline in the Battery card; the chart's vertical range is
// fixed at 0 to 100 separately.
constexpr float kChartWidth = 320;
constexpr float kChartHeight = 56;
// Shown beside the charge cap while charge_call_ waits, and takes precedence over charge_notice_.
constexpr std::string_view kWaitingForChargeCap = "Waiting for the battery to confirm the charge cap\u2026";

// Picks the caption under the charge-cap dropdown by the kind of hardware control; StopThreshold
// has two wordings depending on whether start and stop thresholds are both exposed. A kind outside
// the switch reaches the final return and yields an empty caption line.
std::string_view capability_caption(const ChargeCapability& capability) {
  switch (capability.kind) {
    case ChargeControlKind::StopThreshold:
      if (capability.start_stop_thresholds) {
        return "The kernel exposes start and stop thresholds; Orvo adjusts the start only when required by a lower "
               "cap.";
      }
      return "The kernel exposes a hardware stop threshold. A lower cap can reduce long-term battery wear.";
    case ChargeControlKind::ConservationMode:
      return "This laptop exposes a discrete conservation mode, so only its real hardware choices are offered.";
    case ChargeControlKind::StartEndWindow:
      return "The platform uses paired start/end thresholds; Orvo preserves a safe charging window.";
  }
  return "";
}

// Moves the dropdown into a heap widget so it can sit in a row's WidgetBox.
WidgetBox dropdown_box(orvo_ui::Dropdown dropdown) { return std::make_unique<orvo_ui::Dropdown>(std::move(dropdown)); }

}  // namespace

// Builds the page from facts_, prefs_ and the state of the two calls in flight. Until
// facts_ready(), the page is one card with the reading sentence, so no control is bound or shown
// before the facts arrive.
std::unique_ptr<orvo_ui::Widget> PowerPane::build_view() {
  const auto& battery = facts_.battery;
  std::vector<WidgetBox> cards;
  if (!facts_ready()) {
    cards.push_back(titled_card("Power", caption_text(kReadingFacts)));
    return page_stack(std::move(cards));
  }
  // A power-profile service that is not there is said first.
  if (facts_.profile_presence.missing()) cards.push_back(service_missing_card(facts_.profile_presence));
  // While a change waits for its answer its own control rests (the change shows as asked for, and
  // no other of its kind is taken meanwhile); every other control stays live.
  controls_.set_live(true);
  // Only the profile key while profile_call_ waits and the charge-cap key while charge_call_
  // waits; every other key is never disabled here. A profile call past its time limit still counts
  // as waiting, so its dropdown stays disabled until the call returns.
  const auto resting = [&](std::string_view key) {
    return (key == kProfileKey && profile_call_.waiting()) || (key == kChargeLimitKey && charge_call_.waiting());
  };

  // Shared by every dropdown on the page: it is bound to the document key, shows the placeholder,
  // and is disabled when resting. The action name picks the power choice binding, and `missing`
  // goes to bind_or_warn along with it.
  const auto choice = [&](std::string_view key, std::vector<std::string> labels, std::string placeholder,
                          std::string_view action, std::string_view missing) {
    auto dropdown = controls_.dropdown(key, std::move(labels)).with_placeholder(placeholder);
    if (resting(key)) dropdown = std::move(dropdown).enabled(false);
    return dropdown_box(bind_or_warn(std::move(dropdown), catalogues::power_choice_binding(action), missing));
  };

  if (battery.present) {
    std::vector<WidgetBox> rows;
    // The progress bar takes a fraction, so a battery at 73 percent fills 0.73 of it.
    rows.push_back(std::make_unique<orvo_ui::ProgressBar>(battery.percent / 100.0));
    rows.push_back(value_row("Charge", fmt::format("{}%", battery.percent)));
    rows.push_back(value_row("Status", battery.summary()));
    // The cycle-count row appears only when the battery reports a count.
    if (battery.cycle_count) rows.push_back(value_row("Charge cycles", fmt::format("{}", *battery.cycle_count)));
    // Health comes with its explanation caption; without a reported value the row says so instead
    // of being left out.
    if (const auto health = battery.health_percent()) {
      rows.push_back(value_row("Battery health", fmt::format("{}%", *health)));
      rows.push_back(caption_text(battery.health_explanation()));
    } else {
      rows.push_back(value_row("Battery health", "Not reported by this device"));
    }
    // A sparkline needs at least two samples; with one or none, both the chart and its caption are
    // left out.
    if (facts_.history.size() > 1) {
      std::vector<double> values;
      for (const auto& sample : facts_.history) values.push_back(sample.percent);
      rows.push_back(std::make_unique<orvo_ui::Sparkline>(
          orvo_ui::Sparkline(std::move(values)).with_range(0, 100).with_size(kChartWidth, kChartHeight)));
      rows.push_back(caption_text(
          "Charge history · last 30 days · sampled at most every 15 minutes. Device names and serial numbers are never "
          "stored."));
    }
    // The charge cap's answer stands on its own line (in the card's header when the cap is not
    // shown): the rows and cards below keep their places while it shows.
    std::string_view charge_answer;
    // The waiting sentence wins over a stored notice. Both strings outlive this function, so
    // holding a string_view is enough.
    if (charge_call_.waiting()) {
      charge_answer = kWaitingForChargeCap;
    } else if (charge_notice_) {
      charge_answer = *charge_notice_;
    }
    // Records whether the answer was placed on the cap's own row; otherwise it goes to the card
    // header below, so a notice still shows when the hardware has no cap control.
    bool charge_answered = false;
    if (const auto& capability = facts_.charge_capability) {
      std::vector<std::string> labels;
      // Each supported percent becomes a label, e.g. {60, 80, 100} gives "60%", "80%", "100%". The
      // placeholder is the cap the hardware currently reports.
      for (const std::uint32_t percent : capability->supported_percents) labels.push_back(fmt::format("{}%", percent));
      auto cap_choice =
          controls_.dropdown(kChargeLimitKey, std::move(labels)).with_placeholder(fmt::format("{}%", capability->current_percent));
      if (resting(kChargeLimitKey)) cap_choice = std::move(cap_choice).enabled(false);
      auto cap = bind_or_warn(std::move(cap_choice),
                              catalogues::charge_cap_binding(capability->supported_percents, capability->current_percent),
                              "charge-cap resource exists when the hardware control is visible");
      // The fixed answered row keeps a line for the answer, so the rows below do not move when it
      // appears.
      rows.push_back(answered_setting_row_fixed("Charge cap", dropdown_box(std::move(cap)), charge_answer));
      charge_answered = true;
      rows.push_back(caption_text(capability_caption(*capability)));
    } else {
      rows.push_back(value_row("Charge cap", "Not supported by this hardware"));
    }
    // The header gets an empty string when the answer already sits on the cap's row, so the answer
    // shows exactly once.
    cards.push_back(titled_card_with_answered_accessory("Battery", nullptr, charge_answered ? "" : charge_answer,
                                                        section_stack(std::move(rows))));
  } else {
    // Without a battery no charge-cap line exists, so charge_answer is not shown in this branch.
    std::vector<WidgetBox> rows;
    rows.push_back(value_row("Source", "AC power"));
    rows.push_back(caption_text(
        "This device has no battery — it runs on mains power, so charge and battery-saver settings don't apply."));
    cards.push_back(titled_card("Power source", section_stack(std::move(rows))));
  }

  // The devices card appears only with two or more devices. Each row is named by the model, else
  // the device name, and reads kind, percent and state, e.g. "Battery · 80% · …".
  if (facts_.devices.size() >= 2) {
    std::vector<WidgetBox> rows;
    for (const auto& device : facts_.devices) {
      rows.push_back(value_row(device.model.value_or(device.name),
                               fmt::format("{} · {}% · {}", device.ups ? "UPS" : "Battery", device.percent, device.state)));
    }
    cards.push_back(titled_card("Power devices", section_stack(std::move(rows))));
  }

  {
    std::vector<WidgetBox> rows;
    // As the charge cap's: the profile's answer stands on its line, or in the card's header.
    std::string profile_answer;
    // The service's waiting sentence shows only while the call is out and not yet late. After the
    // time limit it gives way to profile_notice, if any.
    if (profile_call_.waiting() && !profile_late_) {
      profile_answer = facts_.profile_presence.waiting();
    } else if (facts_.profile_notice) {
      profile_answer = *facts_.profile_notice;
    }
    bool profile_answered = false;
    // Any of these four conditions replaces the dropdown with fixed text; the answer then goes to
    // the card header instead of a row.
    if (facts_.available_profiles.empty() || facts_.profile_presence.missing() || facts_.profiles_unread ||
        !profile_known_) {
      rows.push_back(value_row("Profile", "Power-profile service unavailable"));
    } else {
      // The placeholder is the label of active_profile_, and the offered labels follow the
      // service's order of available_profiles.
      rows.push_back(answered_setting_row_fixed(
          "Profile",
          choice(kProfileKey, power_profile_labels(facts_.available_profiles), power_profile_label(active_profile_),
                 "profile", "power profile action is part of the static resource contract"),
          profile_answer));
      profile_answered = true;
    }
    rows.push_back(caption_text(
        "Only modes supported by this device are shown. Balanced trades performance for battery life; Power Saver "
        "favours runtime; Performance favours speed."));
    // The same once-only rule as the Battery card: the header stays empty when the row already
    // carries the answer.
    cards.push_back(titled_card_with_answered_accessory("Power profile", nullptr,
                                                        profile_answered ? std::string_view() : profile_answer,
                                                        section_stack(std::move(rows))));
  }

  {
    // Every suspend dropdown uses the kSuspendTimeouts labels, with the placeholder taken from the
    // minutes held in prefs_.
    const auto suspend = [&](std::string_view key, std::uint32_t minutes, std::string_view action,
                             std::string_view missing) {
      return choice(key, labels_of(kSuspendTimeouts), suspend_timeout_label(minutes), action, missing);
    };
    std::vector<WidgetBox> rows;
    // The only toggle on the page. It has its own binding and a fixed id, and it never rests while
    // a call waits.
    auto toggle = bind_or_warn(controls_.toggle(kAutoSuspendKey).with_id("settings.power.auto_suspend"),
                               catalogues::power_toggle_binding("auto_suspend"),
                               "automatic-suspend action is part of the static resource contract");
    rows.push_back(setting_row("Suspend when idle", std::make_unique<orvo_ui::Toggle>(std::move(toggle))));
    // Placeholders read prefs_, not published_, so they show the value the pane currently holds.
    rows.push_back(setting_row_fixed("Suspend after", suspend(kSuspendKey, prefs_.suspend_minutes, "suspend-after",
                                                             "suspend action is part of the static resource contract")));
    // Blank and lock share the kLockTimeouts label list but use different label functions for
    // their placeholders.
    rows.push_back(setting_row_fixed(
        "Blank screen when idle", choice(kBlankKey, labels_of(kLockTimeouts), blank_timeout_label(prefs_.blank_minutes),
                                         "blank-after", "blank action is part of the static resource contract")));
    rows.push_back(setting_row_fixed(
        "Lock after", choice(kLockKey, labels_of(kLockTimeouts), lock_timeout_label(prefs_.lock_minutes), "lock-after",
                             "lock action is part of the static resource contract")));
    rows.push_back(caption_text("Idle timeouts are applied by the compositor's power layer."));
    // One suspend timeout per profile, each under its own document key and action.
    rows.push_back(setting_row_fixed(
        "Power Saver suspend", suspend(kSaverIdleKey, prefs_.saver_suspend_minutes, "saver-suspend",
                                       "saver suspend action is part of the static resource contract")));
    rows.push_back(setting_row_fixed(
        "Balanced suspend", suspend(kBalancedIdleKey, prefs_.balanced_suspend_minutes, "balanced-suspend",
                                    "balanced suspend action is part of the static resource contract")));
    rows.push_back(setting_row_fixed(
        "Performance suspend", suspend(kPerformanceIdleKey, prefs_.performance_suspend_minutes, "performance-suspend",
                                       "performance suspend action is part of the static resource contract")));
    rows.push_back(caption_text(
        "The active power profile selects its own idle timeout in the compositor; changing profile never creates a "
        "second policy owner."));
    cards.push_back(titled_card("Automatic power saving", section_stack(std::move(rows))));
  }

  {
    // Built once and copied into each of the three action dropdowns, because choice takes its
    // labels by value.
    const std::vector<std::string> actions = labels_of(kPowerActions);
    std::vector<WidgetBox> rows;
    rows.push_back(setting_row_fixed(
        "When the lid is closed", choice(kLidKey, actions, power_action_label(prefs_.lid_close_action), "lid",
                                         "lid action is part of the static resource contract")));
    rows.push_back(setting_row_fixed(
        "When the power key is pressed", choice(kPowerKeyKey, actions, power_action_label(prefs_.power_key_action),
                                                "power_key", "power-key action is part of the static resource contract")));
    rows.push_back(setting_row_fixed("When the battery is critically low",
                                     choice(kCriticalKey, actions, power_action_label(prefs_.critical_action), "critical",
                                            "critical action is part of the static resource contract")));
    // The thresholds come from prefs_; for example, 10 and 5 give "You'll be warned at 10% and
    // this action runs at 5%."
    rows.push_back(caption_text(fmt::format("You'll be warned at {}% and this action runs at {}%.",
                                            prefs_.low_battery_percent, prefs_.critical_battery_percent)));
    cards.push_back(titled_card("Power behaviour", section_stack(std::move(rows))));
  }
  // Card order: the missing-service card if any, then battery or power source, devices, profile,
  // automatic power saving, and power behaviour.
  return page_stack(std::move(cards));
}

}  // namespace settings::panes::power
