// The Updates page, built afresh from the pane's state at every layout.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "actions/control_bindings.h"
#include "catalogues/power_update_bindings.h"
#include "catalogues/section_bindings.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/progress_bar.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/spacer.h"
#include "orvo_ui/widgets/text.h"
#include "panes/control_binding.h"
#include "panes/platform_failure.h"
#include "panes/updates/update_policy.h"
#include "panes/updates/updates_pane.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::updates {
namespace {

using namespace widget_support;
namespace firmware = os_actions::firmware;

// Used for the loading line, the plain sentences and the message under a card's controls; the
// ready hint below uses the smaller size.
constexpr float kMessageSize = 13;
constexpr float kReadySize = 11;
// The history card shows at most this many entries, taken from the start of the listing.
constexpr std::size_t kHistoryShown = 8;

// Wrapping text; the size is set only when one is given, otherwise the widget keeps its own.
WidgetBox text(std::string_view content, std::optional<float> size = std::nullopt) {
  orvo_ui::Text widget{std::string(content)};
  if (size) widget = std::move(widget).with_size(*size);
  return std::make_unique<orvo_ui::Text>(std::move(widget).with_wrap(true));
}

// The button, then a flexible spacer.
WidgetBox button_row(orvo_ui::Button button) {
  auto row = std::make_unique<orvo_ui::Row>();
  row->push(std::move(button));
  row->push(orvo_ui::Spacer::flexible());
  return row;
}

// The button is bound through the updates catalogue under `action`, with enabled applied before
// binding; the last text is what bind_or_warn is given when the binding is not published.
WidgetBox action_button(std::string id, std::string label, std::string_view action, bool enabled = true) {
  return button_row(bind_or_warn(orvo_ui::Button(std::move(id), std::move(label)).enabled(enabled),
                                 catalogues::updates_unit_binding(action),
                                 fmt::format("Updates action {} must be published", action)));
}

WidgetBox card(std::string_view title, std::vector<WidgetBox> rows) {
  return titled_card(title, section_stack(std::move(rows)));
}

// For example, current "1.2" and new "1.3" give "1.2 → 1.3"; only a new "1.3" gives "Update to
// 1.3"; no new version gives "Update available".
std::string upgrade_value(const firmware::FirmwareUpgrade& upgrade) {
  if (!upgrade.new_version) return "Update available";
  if (upgrade.current_version) return fmt::format("{} → {}", *upgrade.current_version, *upgrade.new_version);
  return fmt::format("Update to {}", *upgrade.new_version);
}

// The state always ends the value: old "1.2", new "1.3", state "success" give "1.2 → 1.3 ·
// success"; an old version alone is not shown.
std::string history_value(const firmware::FirmwareHistoryEntry& entry) {
  if (entry.new_version && entry.old_version) {
    return fmt::format("{} → {} · {}", *entry.old_version, *entry.new_version, entry.state);
  }
  if (entry.new_version) return fmt::format("{} · {}", *entry.new_version, entry.state);
  return entry.state;
}

// Uses the same "restart" action as the staged image's "Restart & update" button.
WidgetBox restart_now_button() { return action_button("settings.updates.firmware.restart", "Restart now", "restart"); }

// Three cases: the listing failed, nothing to upgrade, or upgrades pending; each ends with one
// control.
void firmware_body(const UpdatesState& state, std::vector<WidgetBox>& rows) {
  // A failed listing shows the failure and a retry button, whose label follows the refresh in
  // progress; the install state is not consulted.
  if (!state.upgrades) {
    rows.push_back(value_row("Status", "Firmware inventory could not be queried"));
    rows.push_back(caption_text(fmt::format("fwupd reported: {}", plain_failure(state.upgrades.error()))));
    rows.push_back(action_button("settings.updates.firmware.refresh", state.refreshing ? "Refreshing…" : "Try again",
                                 "refresh-firmware"));
    return;
  }
  const auto& upgrades = *state.upgrades;
  const auto* installed = std::get_if<FirmwareInstalled>(&state.install);
  // With nothing to upgrade, an installation that needs a restart puts the restart button where
  // the check button would be.
  if (upgrades.empty()) {
    rows.push_back(value_row("Status", "Device firmware is up to date"));
    if (installed && installed->restart_required) {
      rows.push_back(value_row("Activation", "Restart required"));
      rows.push_back(restart_now_button());
    } else {
      rows.push_back(action_button("settings.updates.firmware.refresh",
                                   state.refreshing ? "Checking firmware…" : "Check firmware", "refresh-firmware"));
    }
    return;
  }
  // All device rows come first, then every note and condition caption, rather than interleaved
  // device by device.
  for (const auto& upgrade : upgrades) rows.push_back(value_row(upgrade.device_name, upgrade_value(upgrade)));
  for (const auto& upgrade : upgrades) {
    if (upgrade.note) rows.push_back(caption_text(*upgrade.note));
    if (!upgrade.conditions.empty()) {
      rows.push_back(caption_text(fmt::format("Before installing: {}", fmt::join(upgrade.conditions, ", "))));
    }
  }
  rows.push_back(caption_text(
      "Firmware is verified and installed by fwupd. Keep the device connected and do not suspend it while "
      "installation is active."));
  // An install button is offered only while no installation is running or finished.
  if (const auto* installing = std::get_if<FirmwareInstalling>(&state.install)) {
    // The bar takes a fraction: a percent of 45 becomes 0.45.
    rows.push_back(std::make_unique<orvo_ui::ProgressBar>(installing->percent / 100.0));
    rows.push_back(value_row("Installing", installing->status));
  } else if (installed) {
    rows.push_back(
        value_row("Installation", installed->restart_required ? "Installed · restart required" : "Installed successfully"));
    if (installed->restart_required) rows.push_back(restart_now_button());
  } else {
    rows.push_back(action_button("settings.updates.firmware.install", "Install firmware upgrades", "install-firmware"));
  }
}

}  // namespace

// Before the first reading, only the loading card is built, and no control is shown.
std::unique_ptr<orvo_ui::Widget> UpdatesPane::build_view() {
  const UpdatesState& state = state_;
  std::vector<WidgetBox> cards;
  if (!state.loaded) {
    std::vector<WidgetBox> rows;
    rows.push_back(text("Reading the update status…", kMessageSize));
    cards.push_back(card("Updates", std::move(rows)));
    return page_stack(std::move(cards));
  }
  // A missing service is said first; the outcome of a control shows in that control's card, under
  // its controls, so nothing the user just pressed moves.
  if (update_service_.missing()) cards.push_back(service_missing_card(update_service_));
  if (firmware_service_.missing()) cards.push_back(service_missing_card(firmware_service_));
  // The pane has one message, and it is shown only in the card it names.
  const auto message_in = [&state](MessageCard where, std::vector<WidgetBox>& rows) {
    if (state.message && state.message_card == where) rows.push_back(text(*state.message, kMessageSize));
  };

  {
    std::vector<WidgetBox> rows;
    rows.push_back(value_row("Operating system", state.summary.staged ? "Update staged · restart required" : "No staged update"));
    // The firmware line appears only when the upgrade listing succeeded.
    if (state.upgrades) {
      rows.push_back(value_row("Device firmware", state.upgrades->empty() ? "Up to date" : "Updates available"));
    }
    message_in(MessageCard::Overview, rows);
    cards.push_back(card("Update overview", std::move(rows)));
  }

  {
    std::vector<WidgetBox> rows;
    if (!state.summary.staged) {
      // Up to date only once a check has said so.
      const bool never_checked = state.prefs.last_checked.empty() || state.prefs.last_checked == kNeverChecked;
      rows.push_back(text(never_checked ? "Updates have not been checked yet." : "Your system is up to date.", kMessageSize));
    } else {
      std::vector<WidgetBox> ready;
      ready.push_back(text(fmt::format("Update ready: {}", *state.summary.staged)));
      ready.push_back(text("Restart to apply the staged image.", kReadySize));
      ready.push_back(action_button("settings.updates.restart", "Restart & update", "restart"));
      // The three ready rows are stacked with the text-block gap so they read as one block.
      rows.push_back(std::make_unique<orvo_ui::Column>(stack_column(std::move(ready), kTextBlockGap)));
    }
    message_in(MessageCard::Software, rows);
    cards.push_back(card("Software updates", std::move(rows)));
  }

  {
    std::vector<WidgetBox> rows;
    firmware_body(state, rows);
    message_in(MessageCard::Firmware, rows);
    cards.push_back(card("Device firmware", std::move(rows)));
  }

  // The history card is left out when the listing failed or is empty.
  if (state.history && !state.history->empty()) {
    std::vector<WidgetBox> rows;
    const auto& history = *state.history;
    for (std::size_t i = 0; i < std::min(history.size(), kHistoryShown); ++i) {
      rows.push_back(value_row(history[i].device_name, history_value(history[i])));
      if (history[i].error) rows.push_back(caption_text(fmt::format("fwupd error: {}", *history[i].error)));
    }
    cards.push_back(card("Firmware history", std::move(rows)));
  }

  {
    std::vector<WidgetBox> rows;
    rows.push_back(value_row("Current version", state.summary.pretty_name));
    rows.push_back(value_row("Last checked", state.prefs.last_checked));
    rows.push_back(value_row("Release channel", "Managed by the installed bootc image reference"));
    // The policy controls and the check need the update service.
    const bool live = !update_service_.missing();
    // Controls built through controls_ while live is false come out disabled; it is set back to
    // true after the check button so that later builds are unaffected.
    controls_.set_live(live);
    // When the automatic-update state is unreported, a line of text takes the place of the toggle.
    if (state.automatic == AutomaticUpdateState::Unreported) {
      rows.push_back(value_row("Automatic updates", "unavailable on this machine"));
    } else {
      auto toggle = bind_or_warn(controls_.toggle(kAutoKey).with_id("settings.updates.auto"),
                                 catalogues::updates_toggle_binding("automatic"),
                                 "automatic updates are part of the static resource contract");
      rows.push_back(setting_row("Automatic updates", std::make_unique<orvo_ui::Toggle>(std::move(toggle))));
    }
    // Three schedule choices, with the schedule the system reports as the placeholder.
    auto schedule = bind_or_warn(
        controls_.dropdown(kScheduleKey, {std::string(kScheduleSystem), std::string(kScheduleDaily),
                                          std::string(kScheduleWeekly)})
            .with_placeholder(state.schedule),
        catalogues::update_schedule_binding(), "update schedule is part of the static resource contract");
    rows.push_back(setting_row_fixed("Download schedule", std::make_unique<orvo_ui::Dropdown>(std::move(schedule))));
    auto metered = bind_or_warn(controls_.toggle(kMeteredKey).with_id("settings.updates.metered"),
                                catalogues::updates_toggle_binding("metered"),
                                "metered update policy is part of the static resource contract");
    rows.push_back(
        setting_row("Download on metered connections", std::make_unique<orvo_ui::Toggle>(std::move(metered))));
    // The check button is enabled only while the update service is present, and its label shows a
    // check in progress.
    rows.push_back(action_button("settings.updates.check",
                                 state.checking ? "Checking for updates…" : "Check for updates", "check", live));
    controls_.set_live(true);
    message_in(MessageCard::Details, rows);
    cards.push_back(card("Details", std::move(rows)));
  }

  {
    std::vector<WidgetBox> rows;
    // The summary and release notes always show; the journal gives one caption per line, or a
    // single caption when it is empty.
    rows.push_back(value_row("Rollback health", state.protection.summary));
    rows.push_back(value_row("Release notes", state.protection.documentation_url.value_or(
                                                  "The image does not publish a documentation URL")));
    if (state.protection.journal.empty()) {
      rows.push_back(caption_text("No bootc update-service history is available in the system journal."));
    }
    for (const auto& line : state.protection.journal) rows.push_back(caption_text(line));
    cards.push_back(card("History & recovery health", std::move(rows)));
  }

  {
    std::vector<WidgetBox> rows;
    // The rollback card has three states: no previous image, the "Roll back…" button, or the
    // review that asks for confirmation.
    if (!state.previous_image) {
      rows.push_back(text("There is no previous image on this machine yet.", kMessageSize));
      rows.push_back(caption_text(
          "One appears after the first update. Until then the only way back is a reinstall, which is why this says "
          "so instead of showing a control that would fail."));
    } else if (!state.review_open) {
      rows.push_back(text(fmt::format("Previous image: {}", *state.previous_image), kMessageSize));
      rows.push_back(caption_text(
          "Rolling back makes the previous image the one this machine boots. Nothing is deleted — the image you are on "
          "now stays on the disk and in the boot menu."));
      // The resource's "review-rollback" only brings the user to this page; the button opens the
      // review itself.
      rows.push_back(button_row(actions::bind_control_invoke(orvo_ui::Button("settings.updates.rollback", "Roll back…"),
                                                             orvo_actions::OperationClass::Effect,
                                                             [flag = review_requested_] { *flag = true; })));
    } else {
      // The review names the image it would go back to, then says what reverts and what does not,
      // before the two buttons.
      rows.push_back(text(fmt::format("Roll back to {}?", *state.previous_image), kMessageSize));
      rows.push_back(
          caption_text("The system image reverts — its programs, the compositor, the apps that ship with it."));
      rows.push_back(caption_text(
          "Your files and app data do NOT revert. Workspaces, documents, keys and downloads are shared by every image "
          "on this disk, so a rollback neither restores them nor loses them."));
      rows.push_back(caption_text(
          "Apps you installed yourself do NOT revert either, and one built for a newer system can stop launching until "
          "you reinstall it or roll forward again."));
      // The question's safe choice sits beside it and takes the focus that the "Roll back…" button
      // had, so that a key pressed twice never confirms it.
      auto buttons = std::make_unique<orvo_ui::Row>(orvo_ui::Row().with_gap(8));
      // Only this button carries out the rollback, through the catalogue's "rollback" binding; the
      // button before it only opened the review.
      buttons->push(bind_or_warn(orvo_ui::Button("settings.updates.rollback.confirm", "Roll back and restart later"),
                                 catalogues::updates_unit_binding("rollback"),
                                 "Updates action rollback must be published"));
      // Cancel changes nothing by itself; it raises the shared flag, which the next pass takes to
      // close the review.
      buttons->push(orvo_ui::Button("settings.updates.rollback.cancel", "Cancel")
                        .cancels_on_escape()
                        .on_press([flag = review_cancelled_] { *flag = true; }));
      buttons->push(orvo_ui::Spacer::flexible());
      rows.push_back(std::move(buttons));
    }
    message_in(MessageCard::Rollback, rows);
    cards.push_back(card("Go back to the previous image", std::move(rows)));
  }

  {
    // Fixed explanatory text that does not depend on the pane's state.
    std::vector<WidgetBox> rows;
    rows.push_back(caption_text(
        "Orvo updates are atomic: a new image is staged and applied on restart, so an update never half-installs."));
    rows.push_back(caption_text(
        "If a new image fails to reach a login screen three times in a row, this machine goes back to the previous "
        "one by itself. If there is nothing to go back to, it starts in Repair Mode instead of leaving you at a black "
        "screen — choose it from the boot menu at any time."));
    cards.push_back(card("How updates work", std::move(rows)));
  }
  return page_stack(std::move(cards));
}

}  // namespace settings::panes::updates
