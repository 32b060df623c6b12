/*
 * Builds the notifications section: seven global flips, three focus-schedule choices, and one
 * child resource per notifying application, capped at kMaxLiveChildren. Global values come from
 * the document and the stored preferences. Each application's values come from the document under
 * keys "notifications.app.<id>.<suffix>"; otherwise they come from that application's stored rule,
 * and rule choices left unset fall back to the matching global preference. The application list is
 * assembled from the stored per-app rules together with launcher packages and desktop apps.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/operation_actions.h"
#include "actions/setting_handlers.h"
#include "catalogues/action_builders.h"
#include "catalogues/live_children.h"
#include "catalogues/queries/list_queries.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"
#include "preferences/notification_mute.h"
#include "preferences/setting_fields.h"
#include "services/installed_apps.h"

namespace settings::catalogues {
namespace {

using preferences::NotificationPrefs;

struct GlobalFlip {
  std::string_view id;
  std::string_view key;
  std::string_view label;
};

using settings_store::notification_policy::AppNotificationRule;

// Each row uses either the choice and fallback pair or flag, and leaves the unused members null; a
// non-null flag selects the flag path.
struct AppFlip {
  std::string_view id;
  std::string_view suffix;
  std::string_view label;
  // The rule's own choice, and the global preference an application follows until it has one.
  std::optional<bool> AppNotificationRule::*choice;
  bool NotificationPrefs::*fallback;
  // A flag of the rule itself (off without a rule), for the flips without a global preference.
  bool AppNotificationRule::*flag;
};

constexpr std::string_view kAppResourcePrefix = "settings.notification-app:";
constexpr std::string_view kAppResourceKind = "settings.notification-app";
constexpr std::string_view kFocusDescription = "Choose a focus schedule value";

// The labels are computed once on first call and shared by both the start and end choices.
const std::vector<std::string>& focus_times() {
  static const std::vector<std::string> times = preferences::setting_choice_labels("notifications.focus.start");
  return times;
}

// For app id "mail" and suffix "sounds" this yields "notifications.app.mail.sounds".
std::string app_key(std::string_view app_id, std::string_view suffix) {
  std::string key = "notifications.app.";
  key += app_id;
  key += '.';
  key += suffix;
  return key;
}

void add_global_flips(orvo_actions::Resource& resource, const SectionInputs& inputs) {
  // The first member is the action id, and the second is the setting key passed both to the flip
  // and to the current-value lookup.
  const std::array<GlobalFlip, 7> flips{{
      {"dnd", "notifications.do_not_disturb", "Do Not Disturb"},
      {"banners", "notifications.show_banners", "notification banners"},
      {"previews", "notifications.show_previews", "message previews"},
      {"sounds", "notifications.play_sounds", "notification sounds"},
      {"lock_screen", "notifications.show_on_lock_screen", "lock-screen notifications"},
      {"badges", "notifications.show_badges", "notification badges"},
      {"focus-enabled", "notifications.focus.enabled", "scheduled quiet hours"},
  }};
  for (const auto& flip : flips) {
    resource.actions.push_back(setting_flip_action(
        std::string(flip.id), flip.key, actions::current_setting_flag(inputs.document, inputs.preferences, flip.key),
        flip.label));
  }
}

void add_focus_choices(orvo_actions::Resource& resource, const SectionInputs& inputs) {
  resource.actions.push_back(actions::setting_choice_spec(
      "focus-start", "Set focus start time", "notifications.focus.start", std::string(kFocusDescription),
      focus_times(), actions::current_setting_label(inputs.document, inputs.preferences, "notifications.focus.start")));
  resource.actions.push_back(actions::setting_choice_spec(
      "focus-end", "Set focus end time", "notifications.focus.end", std::string(kFocusDescription), focus_times(),
      actions::current_setting_label(inputs.document, inputs.preferences, "notifications.focus.end")));
  // The days choice reuses the schedule description but offers its own three labels instead of the
  // time list.
  resource.actions.push_back(actions::setting_choice_spec(
      "focus-days", "Set focus days", "notifications.focus.days", std::string(kFocusDescription),
      {"Every day", "Weekdays", "Weekends"},
      actions::current_setting_label(inputs.document, inputs.preferences, "notifications.focus.days")));
}

orvo_actions::Resource app_resource(const services::NotificationApp& app, const SectionInputs& inputs) {
  const NotificationPrefs& prefs = inputs.preferences.notifications;
  using Rule = AppNotificationRule;
  const std::array<AppFlip, 6> flips{{
      {"banners", "banners", "notification banners", &Rule::banners, &NotificationPrefs::show_banners, nullptr},
      {"previews", "previews", "message previews", &Rule::previews, &NotificationPrefs::show_previews, nullptr},
      {"sounds", "sounds", "notification sounds", &Rule::sounds, &NotificationPrefs::play_sounds, nullptr},
      {"badges", "badges", "notification badges", &Rule::badges, &NotificationPrefs::show_badges, nullptr},
      {"priority", "priority", "priority during focus", nullptr, nullptr, &Rule::priority},
      {"priority-contacts", "priority_contacts", "priority contacts during focus", nullptr, nullptr,
       &Rule::priority_contacts},
  }};
  // Without a value in the document, the stored rule is the current value.
  const auto found = prefs.per_app.find(app.id);
  // An application without a stored rule gets a default-constructed Rule, so its values come from
  // that default and the global fallbacks.
  const Rule rule = found == prefs.per_app.end() ? Rule{} : found->second;
  auto child = orvo_actions::Resource::make(std::string(kAppResourcePrefix) + app.id, std::string(kAppResourceKind),
                                            app.name);
  for (const auto& flip : flips) {
    const std::string key = app_key(app.id, flip.suffix);
    // Example: for a rule whose banners choice is unset and a global show_banners of true, the
    // banners row reads true until the document holds a value under the app key.
    const bool stored = flip.flag != nullptr ? rule.*flip.flag : (rule.*flip.choice).value_or(prefs.*flip.fallback);
    child.actions.push_back(
        setting_flip_action(std::string(flip.id), key, actions::current_bool(inputs.document, key, stored), flip.label));
  }
  const std::string mute_key = app_key(app.id, "mute");
  const std::string_view muted =
      preferences::mute_label(rule.muted_until, preferences::mute_clock_now());
  child.actions.push_back(actions::setting_choice_spec("mute", "Mute notifications temporarily", mute_key,
                                              "Not muted, For 1 hour, For 8 hours, For 24 hours",
                                              {"Not muted", "For 1 hour", "For 8 hours", "For 24 hours"},
                                              actions::current_text(inputs.document, mute_key, muted)));
  return child;
}

}  // namespace

orvo_actions::Resource notifications_resource(const SectionInputs& inputs) {
  auto resource = section_shell(sections::SettingsSection::Notifications);
  add_global_flips(resource, inputs);
  add_focus_choices(resource, inputs);
  const auto apps = services::notification_apps(inputs.preferences.notifications.per_app,
                                                            inputs.queries.lists.launcher_packages(),
                                                            inputs.queries.lists.desktop_apps());
  // Applications beyond the cap get no child; the reserve matches the exact number pushed.
  const std::size_t count = std::min(apps.size(), kMaxLiveChildren);
  resource.children.reserve(count);
  for (std::size_t i = 0; i < count; ++i) resource.children.push_back(app_resource(apps[i], inputs));
  return resource;
}

}  // namespace settings::catalogues
