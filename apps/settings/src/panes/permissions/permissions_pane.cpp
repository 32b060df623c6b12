/*
 * Builds the Device Privacy & Security page from one PermissionsReading. read_permissions gathers
 * the privacy status, the device security state and the workspace grant overview. permissions_view
 * turns a reading, or a null pointer while it is still being read, into a fixed stack of cards;
 * every card builder accepts that null and shows "Checking…" in its place. make_permissions_page
 * wires the reader, the view, the worker starter and refresh_privacy into a GatheredPage.
 * refresh_privacy re-reads only the privacy part and returns none when nothing changed.
 */
#include "panes/permissions/permissions_pane.h"

#include <utility>
#include <vector>

#include "orvo_ui/widgets/button.h"
#include "os_actions/tool_intent.h"
#include "panes/pane_inputs.h"
#include "panes/tool_launch.h"
#include "preferences/preferences_file.h"
#include "settings_store/settings_path.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::permissions {
namespace ws = settings::widget_support;
using os_actions::privacy::KillSwitch;
using os_actions::privacy::MicrophoneMute;

namespace {

// The value shown in every row whose reading has not arrived yet; the escape is an ellipsis.
constexpr std::string_view kChecking = "Checking\u2026";
// Minimum width and height given to the workspace access button.
constexpr float kButtonWidth = 248;
constexpr float kButtonHeight = 40;

// Every card on the page goes through this, so they all share the titled-card and section-stack
// layout.
ws::WidgetBox card(std::string_view title, std::vector<ws::WidgetBox> rows) {
  return ws::titled_card(title, ws::section_stack(std::move(rows)));
}

// Wrapping text at row size, for the paragraphs that would otherwise run past the card's width.
ws::WidgetBox text_line(std::string_view text) {
  return std::make_unique<orvo_ui::Text>(orvo_ui::Text(std::string(text)).with_size(ws::kRowTextSize).with_wrap(true));
}

// Without a reading it still builds the same three rows, filled with kChecking, so the card keeps
// its shape when the reading arrives.
ws::WidgetBox hardware_card(const PermissionsReading* reading) {
  std::vector<ws::WidgetBox> rows;
  if (!reading) {
    for (std::string_view label : {"Camera", "Microphone", "Microphone mute"}) {
      rows.push_back(ws::value_row(label, kChecking));
    }
    return card("Privacy hardware", std::move(rows));
  }
  const auto& status = reading->privacy;
  // Microphone presence is inferred from the mute state: any state other than Unavailable counts
  // as present. kill_switch_label uses that presence only when no switch state is reported.
  const bool microphone_present = status.microphone_mute != MicrophoneMute::Unavailable;
  rows.push_back(ws::value_row("Camera", kill_switch_label(status.camera_switch, status.camera_present)));
  rows.push_back(ws::value_row("Microphone", kill_switch_label(status.microphone_switch, microphone_present)));
  rows.push_back(ws::value_row("Microphone mute", microphone_mute_label(status.microphone_mute)));
  return card("Privacy hardware", std::move(rows));
}

// Three states: no reading gives a Checking caption, an empty usage list gives an explicit
// sentence, and otherwise each usage gets one row. A usage whose camera flag is false is labelled
// as microphone use.
ws::WidgetBox usage_card(const PermissionsReading* reading) {
  std::vector<ws::WidgetBox> rows;
  if (!reading) {
    rows.push_back(ws::caption_text(kChecking));
  } else if (reading->privacy.usages.empty()) {
    rows.push_back(ws::caption_text("No application is using the camera or microphone now."));
  } else {
    for (const auto& usage : reading->privacy.usages) {
      rows.push_back(ws::value_row(usage.application, usage.camera ? "Using camera" : "Using microphone"));
    }
  }
  return card("Active privacy use", std::move(rows));
}

ws::WidgetBox security_card(const PermissionsReading* reading) {
  std::vector<ws::WidgetBox> rows;
  // The security fields are strings shown verbatim; each row falls back to kChecking on its own.
  rows.push_back(ws::value_row("Disk encryption", reading ? reading->security.disk_encryption : kChecking));
  rows.push_back(ws::value_row("Secure Boot", reading ? reading->security.secure_boot : kChecking));
  rows.push_back(ws::value_row("Firewall", reading ? reading->security.firewall : kChecking));
  rows.push_back(ws::caption_text("Detailed firewall policy belongs in Firewall; disk recovery and repartitioning "
                                  "belong in Backups and Disks. This page reports their effective device state "
                                  "without copying their editors."));
  return card("Device security", std::move(rows));
}

// Uses the given launch, or builds its own from the workspace access page when none is given, so a
// view built alone still has a working button.
ws::WidgetBox workspace_access_card(std::shared_ptr<ToolLaunch> launch) {
  std::vector<ws::WidgetBox> rows;
  rows.push_back(text_line("App access is scoped to the workspace where the app runs. This page only summarizes it "
                           "across workspaces; it cannot grant, revoke, or change workspace roles. Change access in "
                           "that workspace's Settings, where its people and roles are visible."));
  rows.push_back(tool_launch_button(
      launch ? std::move(launch) : ToolLaunch::of(os_actions::tool_intent::workspace_page(kWorkspaceAccessPage)),
      orvo_ui::Button(std::string(kOpenWorkspacePrivacyButton), "Open current workspace access")
          .with_min_size(kButtonWidth, kButtonHeight)));
  return card("Workspace access \u00b7 read-only overview", std::move(rows));
}

// One group per app: its name in bold, then each grant as a row holding a kind-coloured badge, an
// 8-unit gap and the detail, followed by the expiry as a caption.
ws::WidgetBox workspace_card(const WorkspaceGrants& workspace) {
  std::vector<ws::WidgetBox> rows;
  bool first = true;
  for (const auto& app : workspace.apps) {
    // std::exchange returns the old flag and clears it, so the spacer goes only between apps,
    // never before the first.
    if (!std::exchange(first, false)) rows.push_back(ws::fixed_spacer(1));
    rows.push_back(
        std::make_unique<orvo_ui::Text>(orvo_ui::Text(app.application).with_size(ws::kRowTextSize).with_bold(true)));
    for (const auto& grant : app.grants) {
      orvo_ui::Row line;
      line.push(ws::colored_badge(kind_label(grant.kind), kind_color(grant.kind)));
      line.push(ws::fixed_box(8));
      line.push(text_line(grant.detail));
      rows.push_back(std::make_unique<orvo_ui::Row>(std::move(line)));
      rows.push_back(ws::caption_text(grant.expiry));
    }
  }
  return card(workspace.label, std::move(rows));
}

// Appends to the page's list rather than returning one card, because a loaded overview becomes a
// summary line plus one card per workspace.
void push_grants(std::vector<ws::WidgetBox>& cards, const PermissionsReading* reading) {
  if (!reading) {
    cards.push_back(card("Workspace access grants", [] {
      std::vector<ws::WidgetBox> rows;
      rows.push_back(ws::caption_text(kChecking));
      return rows;
    }()));
    return;
  }
  // The expected holds an error here; its text is not shown, only a sentence saying the record
  // could not be loaded.
  if (!reading->grants) {
    std::vector<ws::WidgetBox> rows;
    rows.push_back(text_line("Orvo could not load the current workspace access record, so it cannot verify whether "
                             "any app has additional access."));
    rows.push_back(ws::caption_text(
        "Open current workspace access or try again after the desktop session has finished starting."));
    cards.push_back(card("Workspace access status unavailable", std::move(rows)));
    return;
  }
  const GrantOverview& overview = *reading->grants;
  if (overview.grant_count() == 0) {
    std::vector<ws::WidgetBox> rows;
    rows.push_back(text_line("No app currently holds an out-of-sandbox grant. When you approve one at the "
                             "compositor's prompt, it appears here \u2014 grouped by workspace and app \u2014 with the "
                             "access it covers and how long it lasts."));
    rows.push_back(ws::caption_text(
        "Nothing here means nothing is granted: apps see only their own workspace until you say otherwise."));
    cards.push_back(card("No workspace access grants", std::move(rows)));
    return;
  }
  // The summary is pushed as a bare text line between the cards, not wrapped in a card.
  cards.push_back(text_line(grant_summary(overview)));
  for (const auto& workspace : overview.workspaces) cards.push_back(workspace_card(workspace));
}

}  // namespace

// Explicit switch states win. None falls through to presence: present gives "Present · no kill
// switch reported", absent gives "Not available".
std::string_view kill_switch_label(KillSwitch state, bool present) {
  switch (state) {
    case KillSwitch::Available: return "Available";
    case KillSwitch::BlockedBySoftware: return "Blocked by software";
    case KillSwitch::BlockedByHardware: return "Blocked by hardware";
    case KillSwitch::None: break;
  }
  return present ? "Present \u00b7 no kill switch reported" : "Not available";
}

// Unavailable, and any value outside the listed cases, falls through to "Unavailable".
std::string_view microphone_mute_label(MicrophoneMute mute) {
  switch (mute) {
    case MicrophoneMute::ListeningAllowed: return "Listening allowed";
    case MicrophoneMute::Muted: return "Muted";
    case MicrophoneMute::Unavailable: break;
  }
  return "Unavailable";
}

// The 24-hour time preference is read first and passed to load_grant_overview together with the
// state file's path under the settings config directory.
PermissionsReading read_permissions() {
  const bool h24 = preferences::load_locale_preferences().time_format == preferences::TimeFormat::H24;
  return PermissionsReading{os_actions::privacy::get_privacy_status(), check_device_security(),
                            load_grant_overview(settings_store::config_path("state.json"), h24)};
}

// The card order is fixed: the device-scope note, hardware, usage, security, workspace access, the
// grant cards, and the enforcement note last. `launch` is moved into the workspace card.
std::unique_ptr<orvo_ui::Widget> permissions_view(const PermissionsReading* reading, std::shared_ptr<ToolLaunch> launch) {
  std::vector<ws::WidgetBox> cards;
  {
    std::vector<ws::WidgetBox> rows;
    rows.push_back(text_line("Privacy hardware and security status apply to this device and your sign-in. They do "
                             "not change who can access a shared workspace or what an app may do there."));
    cards.push_back(card("This device", std::move(rows)));
  }
  cards.push_back(hardware_card(reading));
  cards.push_back(usage_card(reading));
  cards.push_back(security_card(reading));
  cards.push_back(workspace_access_card(std::move(launch)));
  push_grants(cards, reading);
  {
    std::vector<ws::WidgetBox> rows;
    rows.push_back(text_line("These grants are enforced by the compositor (file access, collaboration, devices) and "
                             "by the FUSE mount, not by this panel. This is a read-only view of the list they apply; "
                             "revoke a grant in Workspace Settings for the workspace that owns it."));
    cards.push_back(card("Where enforcement happens", std::move(rows)));
  }
  return ws::page_stack(std::move(cards));
}

// Compares a fresh privacy status with the shown one using ==. When they are equal it returns
// none. Otherwise it copies the shown reading and replaces only its privacy part, keeping the
// security state and grants from the read made once per visit.
std::optional<PermissionsReading> refresh_privacy(const PermissionsReading& shown) {
  auto privacy = os_actions::privacy::get_privacy_status();
  if (privacy == shown.privacy) return std::nullopt;
  PermissionsReading fresh = shown;
  fresh.privacy = std::move(privacy);
  return fresh;
}

// A null `refresh` is passed through unchanged. It is set after constructing Parts because it is
// not among the listed constructor parts.
std::unique_ptr<PermissionsPage> make_permissions_page(
    std::function<PermissionsReading()> read, StartWorker start_worker,
    std::function<std::optional<PermissionsReading>(const PermissionsReading&)> refresh) {
  PermissionsPage::Parts parts{"settings::panes::permissions::PermissionsPage", "PermissionsPage", kPrivacyThread,
                               panes::section_descriptor(sections::SettingsSection::Permissions),
                               std::move(read),
                               // One launch for the page's life: a rebuilt view keeps its sentence.
                               [launch = ToolLaunch::of(os_actions::tool_intent::workspace_page(kWorkspaceAccessPage))](
                                   const PermissionsReading* reading) { return permissions_view(reading, launch); },
                               std::move(start_worker)};
  parts.refresh = std::move(refresh);
  return std::make_unique<PermissionsPage>(std::move(parts));
}

// Ignores its inputs and uses the default worker starter with the real reader and refresher.
std::unique_ptr<orvo_ui::Widget> build_pane(const panes::PaneInputs&) {
  return make_permissions_page(read_permissions, default_start_worker(), refresh_privacy);
}

}  // namespace settings::panes::permissions
