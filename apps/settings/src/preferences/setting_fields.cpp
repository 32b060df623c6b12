/*
 * Maps each dotted setting key to a row naming the store that holds it and how to read and write
 * it, then routes reads and writes through those rows. Preferences-file rows carry two lambdas
 * that show a Preferences field as a flag or label and parse a value back into it; locale rows do
 * the same on Locale. The other rows name a settings-file section member, a shortcut action code,
 * the desktop controls, or a key prefix for default applications and per-application notification
 * rules. find_setting_field picks the row, and the stored_* readers and write_setting_through
 * dispatch on its store. A value of the wrong kind is refused before any file is written, and a
 * key no row matches is written as a success that stores nothing.
 */
#include "preferences/setting_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <span>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "desktop_entry/desktop_entry.h"
#include "desktop_policy/personal_defaults.h"
#include "launcher/registry.h"
#include "orvo_ui/theme.h"
#include "preferences/notification_mute.h"
#include "preferences/preferences_file.h"
#include "services/installed_apps.h"
#include "settings_store/settings_file.h"
#include "settings_store/shortcut_config.h"

namespace settings::preferences {
namespace {

using Result = std::expected<void, std::string>;

// A label and the stored value it stands for.
template <class T>
struct Choice {
  // Shown to the user and matched exactly, letter case included, when a value is parsed back.
  std::string_view label;
  // What the preferences or locale record holds for that label.
  T value;
};

// A SettingFieldValue holds either a bool or a string; a string where a flag belongs is refused
// with an error naming the key.
std::expected<bool, std::string> as_flag(std::string_view key, const SettingFieldValue& value) {
  if (const bool* flag = std::get_if<bool>(&value)) return *flag;
  return std::unexpected(fmt::format("{} is on or off, not a text", key));
}

// The mirror of as_flag: a bool where text belongs is refused, so "true" as text never passes as a
// flag.
std::expected<std::string, std::string> as_text(std::string_view key, const SettingFieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::unexpected(fmt::format("{} is a text, not on or off", key));
}

// The stored value of `label` among `choices`; an error naming the key when it is none of them.
template <class T, std::size_t N>
std::expected<T, std::string> chosen(std::string_view key, const std::array<Choice<T>, N>& choices,
                                     const SettingFieldValue& value) {
  // The value must be text before any label is compared.
  auto label = as_text(key, value);
  if (!label) return std::unexpected(std::move(label.error()));
  for (const auto& choice : choices) {
    // The first label equal to the text wins; labels within one array are distinct, so the order
    // of the array does not change the answer.
    if (choice.label == *label) return choice.value;
  }
  // The refusal quotes the rejected text, for example "a11y.magnifier cannot be 4×".
  return std::unexpected(fmt::format("{} cannot be {}", key, *label));
}

// The label of a stored value that one of the choices holds exactly; `otherwise` for any other.
template <class T, std::size_t N>
std::string label_by_code(const std::array<Choice<T>, N>& choices, T stored, std::string_view otherwise) {
  // Only exact equality counts, so a value between two choices, or one set outside this page,
  // falls through to `otherwise`.
  for (const auto& choice : choices) {
    if (choice.value == stored) return std::string(choice.label);
  }
  // The fallback callers pass is the first or neutral label of the array, such as "Off" or "Every
  // day".
  return std::string(otherwise);
}

// The label of the choice nearest to a stored number; on equal distance the earlier one.
template <class T, std::size_t N>
std::string nearest_label(const std::array<Choice<T>, N>& choices, double stored) {
  // Needs at least one choice; every array used here is non-empty. Starting from the first choice
  // means ties keep the earlier label.
  const Choice<T>* best = &choices.front();
  for (const auto& choice : choices) {
    // The comparison is strict, so an equal distance never replaces the current best. Cursor size
    // 30 is 6 from Default (24) and 6 from Large (36), so it shows as "Default".
    if (std::abs(static_cast<double>(choice.value) - stored) < std::abs(static_cast<double>(best->value) - stored)) {
      best = &choice;
    }
  }
  // Any stored number therefore shows as one of the listed labels, even one no label holds
  // exactly.
  return std::string(best->label);
}

// Text sizes are scale factors; a stored factor between two of them shows as the nearest label.
constexpr std::array<Choice<double>, 4> kTextSizes{{{"Small", 0.85}, {"Default", 1.0}, {"Large", 1.15}, {"Larger", 1.3}}};
// Interface scale factors, shown as percentages: 1.25 is "125%".
constexpr std::array<Choice<double>, 5> kUiScales{
    {{"90%", 0.9}, {"100%", 1.0}, {"110%", 1.1}, {"125%", 1.25}, {"150%", 1.5}}};
// Cursor sizes in pixels; a size between two of them shows as the nearest.
constexpr std::array<Choice<std::uint32_t>, 4> kCursorSizes{
    {{"Default", 24}, {"Large", 36}, {"Larger", 48}, {"Largest", 64}}};
// Colour filter choices are matched by exact enumeration value; any other value shows as "Off".
constexpr std::array<Choice<ColorFilter>, 4> kColourFilters{{{"Off", ColorFilter::None},
                                                             {"Grayscale", ColorFilter::Grayscale},
                                                             {"Inverted", ColorFilter::Inverted},
                                                             {"Grayscale + inverted", ColorFilter::GrayscaleInverted}}};
// The stored value is the zoom factor, so "Off" is factor 1 rather than 0.
constexpr std::array<Choice<std::uint8_t>, 3> kMagnifiers{{{"Off", 1}, {"2×", 2}, {"3×", 3}}};
// Key pairs for switch control; an unlisted pair shows as "F6 / F7".
constexpr std::array<Choice<SwitchKeyPair>, 3> kSwitchKeys{
    {{"F6 / F7", SwitchKeyPair::F6F7}, {"F9 / F10", SwitchKeyPair::F9F10}, {"1 / 2", SwitchKeyPair::Digits12}}};
// Scan intervals in milliseconds; 0 means the user steps manually.
constexpr std::array<Choice<std::uint16_t>, 4> kSwitchScans{
    {{"Manual", 0}, {"1 second", 1000}, {"2 seconds", 2000}, {"3 seconds", 3000}}};
// Speech rates as stored numbers; parsing a label stores exactly one of these four.
constexpr std::array<Choice<std::uint16_t>, 4> kSpeechRates{
    {{"Slow", 65}, {"Default", 100}, {"Fast", 140}, {"Very fast", 185}}};
constexpr std::array<Choice<ScreenReaderVoice>, 6> kVoices{{{"System voice", ScreenReaderVoice::System},
                                                           {"English (US)", ScreenReaderVoice::EnglishUs},
                                                           {"English (UK)", ScreenReaderVoice::EnglishGb},
                                                           {"German", ScreenReaderVoice::German},
                                                           {"French", ScreenReaderVoice::French},
                                                           {"Spanish", ScreenReaderVoice::Spanish}}};
// Bit 0 Monday to bit 6 Sunday; 0 means every day.
constexpr std::array<Choice<std::uint8_t>, 3> kFocusDays{{{"Every day", 0}, {"Weekdays", 31}, {"Weekends", 96}}};

// Shows any stored rate by band rather than by exact match: 110 falls at or under 115 and shows
// "Default", 150 shows "Fast", 200 shows "Very fast". Writing a label still stores one of the four
// listed rates.
std::string speech_rate_label(std::uint16_t rate) {
  if (rate <= 75) return "Slow";
  if (rate <= 115) return "Default";
  if (rate <= 160) return "Fast";
  return "Very fast";
}

// Quiet hours start and end at one of these times; a stored minute shows as the nearest (without
// wrapping past midnight), a minute past the end of the day as the last minute of it.
constexpr std::array<Choice<std::uint16_t>, 9> kFocusTimes{{{"18:00", 1080},
                                                            {"20:00", 1200},
                                                            {"22:00", 1320},
                                                            {"23:00", 1380},
                                                            {"00:00", 0},
                                                            {"06:00", 360},
                                                            {"07:00", 420},
                                                            {"08:00", 480},
                                                            {"09:00", 540}}};

// Clamps first, so 2000 becomes 1439; then the nearest time is 23:00 (59 away), not 00:00 (1439
// away), because distances are plain differences that do not wrap past midnight.
std::string time_label(std::uint16_t minute) { return nearest_label(kFocusTimes, std::min<std::uint16_t>(minute, 1439)); }

std::expected<std::uint16_t, std::string> focus_minute(std::string_view key, const SettingFieldValue& value) {
  // Only the nine listed times parse: "21:00" is refused, and "18:00" stores minute 1080.
  return chosen(key, kFocusTimes, value);
}

// The region formats: the labels the Region & formats page offers, in the order of their
// enumerations (preferences/locale.h).
constexpr std::array<Choice<Currency>, 9> kCurrencies{{{"USD", Currency::USD},
                                                      {"EUR", Currency::EUR},
                                                      {"GBP", Currency::GBP},
                                                      {"JPY", Currency::JPY},
                                                      {"CHF", Currency::CHF},
                                                      {"CAD", Currency::CAD},
                                                      {"AUD", Currency::AUD},
                                                      {"CNY", Currency::CNY},
                                                      {"INR", Currency::INR}}};
// The date format labels carry a sample date, so the label alone shows the user the pattern.
constexpr std::array<Choice<DateFormat>, 4> kDateFormats{{{"ISO (2023-03-15)", DateFormat::ISO},
                                                         {"US (03/15/2023)", DateFormat::US},
                                                         {"European (15/03/2023)", DateFormat::EU},
                                                         {"Long (15 Mar 2023)", DateFormat::Long}}};
// Two time formats; the label a stored value shows is matched by exact enumeration value.
constexpr std::array<Choice<TimeFormat>, 2> kTimeFormats{
    {{"24-hour (14:05)", TimeFormat::H24}, {"12-hour (2:05 PM)", TimeFormat::H12}}};
// Measurement systems; each label lists the units it implies.
constexpr std::array<Choice<Measurement>, 2> kMeasurements{
    {{"Metric (°C, km, kg)", Measurement::Metric}, {"Imperial (°F, mi, lb)", Measurement::Imperial}}};
// Number styles, labelled by a sample number in each style.
constexpr std::array<Choice<NumberStyle>, 2> kNumberStyles{
    {{"1,234,567.89", NumberStyle::DecimalPoint}, {"1.234.567,89", NumberStyle::DecimalComma}}};
// First day of the week: three choices, with Monday the fallback label for any other stored value.
constexpr std::array<Choice<FirstDayOfWeek>, 3> kFirstDays{
    {{"Monday", FirstDayOfWeek::Monday}, {"Sunday", FirstDayOfWeek::Sunday}, {"Saturday", FirstDayOfWeek::Saturday}}};

// A currency is named by its code in any ASCII letter case ("usd" is USD).
std::expected<Currency, std::string> chosen_currency(std::string_view key, const SettingFieldValue& value) {
  // Currency must arrive as text, like every other choice.
  auto code = as_text(key, value);
  if (!code) return std::unexpected(std::move(code.error()));
  // Upper-cases ASCII letters in place, so "eur" and "Eur" both become "EUR"; other bytes are left
  // as they are.
  for (char& c : *code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Compared against the upper-case codes of kCurrencies, so any code not listed there is refused.
  for (const auto& choice : kCurrencies) {
    if (choice.label == *code) return choice.value;
  }
  // The refusal quotes the text as the caller gave it, not its upper-cased copy; the value is
  // known to be a string because as_text succeeded.
  return std::unexpected(fmt::format("{} cannot be {}", key, std::get<std::string>(value)));
}

// Rows are written with these helpers and plain lambdas, one line of meaning each: a row shows the
// stored field through SHOW and stores what PARSE(KEY, value) answers.
#define FIELD_ROW(KEY, SECTION, FIELD, SHOW, PARSE)                                                \
  SettingField {                                                                                   \
    KEY, SettingStore::PreferencesFile, SECTION, [](const Preferences& p) -> SettingFieldValue {   \
      return SHOW(p.FIELD);                                                                        \
    },                                                                                             \
        [](Preferences& p, const SettingFieldValue& v) -> Result {                                 \
          auto parsed = PARSE(KEY, v);                                                             \
          if (!parsed) return std::unexpected(std::move(parsed.error()));                          \
          p.FIELD = *parsed;                                                                       \
          return {};                                                                               \
        }                                                                                          \
  }

// SHOW is empty here, so the read lambda returns the field as it stands: a bool field becomes the
// bool alternative of the value.
#define FLAG_ROW(KEY, SECTION, FIELD) FIELD_ROW(KEY, SECTION, FIELD, , as_flag)

// The stored value is shown by LABEL_OF_STORED and parsed only from the exact labels of CHOICES.
#define CHOICE_ROW(KEY, SECTION, FIELD, CHOICES, LABEL_OF_STORED)                                  \
  FIELD_ROW(KEY, SECTION, FIELD, LABEL_OF_STORED,                                                  \
            [](std::string_view key, const SettingFieldValue& value) { return chosen(key, CHOICES, value); })

// A region format of the "locale" section: its field of `Locale` shown as the label of its
// choice and set from the choice PARSE(KEY, value) answers.
#define LOCALE_ROW(KEY, FIELD, CHOICES, PARSE)                                                             \
  SettingField {                                                                                           \
    KEY, SettingStore::Locale, "locale", nullptr, nullptr, {}, false, 0,                                   \
        [](const Locale& l) { return label_by_code(CHOICES, l.FIELD, CHOICES.front().label); },            \
        [](Locale& l, const SettingFieldValue& v) -> Result {                                              \
          auto parsed = PARSE(KEY, v);                                                                     \
          if (!parsed) return std::unexpected(std::move(parsed.error()));                                  \
          l.FIELD = *parsed;                                                                               \
          return {};                                                                                       \
        }                                                                                                  \
  }

// The region form of CHOICE_ROW: parsing accepts only the exact labels of CHOICES.
#define LOCALE_CHOICE_ROW(KEY, FIELD, CHOICES)                                                             \
  LOCALE_ROW(KEY, FIELD, CHOICES,                                                                          \
             [](std::string_view key, const SettingFieldValue& value) { return chosen(key, CHOICES, value); })

// A flag of a settings-file section outside the preferences record.
#define SECTION_FLAG_ROW(KEY, SECTION, MEMBER, ABSENT) \
  SettingField { KEY, SettingStore::SettingsSection, SECTION, nullptr, nullptr, MEMBER, ABSENT }

// A chord of the shortcut configuration, by desktop action code.
#define SHORTCUT_ROW(KEY, ACTION) \
  SettingField { KEY, SettingStore::Shortcuts, "shortcuts", nullptr, nullptr, {}, false, ACTION }

// find_setting_field takes the first row that matches, so the two prefix rows stay last and exact
// keys earlier in the table are found first. The three a11y vision rows read and write the same
// appearance fields as their appearance twins.
const std::array<SettingField, 62> kFields{{
    // Appearance.
    FIELD_ROW("appearance.theme", "appearance", appearance.theme, , as_text),
    FLAG_ROW("appearance.high_contrast", "appearance", appearance.high_contrast),
    FLAG_ROW("appearance.reduce_motion", "appearance", appearance.reduce_motion),
    CHOICE_ROW("appearance.text_size", "appearance", appearance.text_scale, kTextSizes,
               [](double s) { return nearest_label(kTextSizes, s); }),
    CHOICE_ROW("appearance.ui_scale", "appearance", appearance.ui_scale, kUiScales,
               [](double s) { return nearest_label(kUiScales, s); }),
    // Notifications.
    FLAG_ROW("notifications.do_not_disturb", "notifications", notifications.do_not_disturb),
    FLAG_ROW("notifications.show_banners", "notifications", notifications.show_banners),
    FLAG_ROW("notifications.show_previews", "notifications", notifications.show_previews),
    FLAG_ROW("notifications.play_sounds", "notifications", notifications.play_sounds),
    FLAG_ROW("notifications.show_on_lock_screen", "notifications", notifications.show_on_lock_screen),
    FLAG_ROW("notifications.show_badges", "notifications", notifications.show_badges),
    FLAG_ROW("notifications.focus.enabled", "notifications", notifications.focus.enabled),
    FIELD_ROW("notifications.focus.start", "notifications", notifications.focus.start_minute, time_label, focus_minute),
    FIELD_ROW("notifications.focus.end", "notifications", notifications.focus.end_minute, time_label, focus_minute),
    CHOICE_ROW("notifications.focus.days", "notifications", notifications.focus.weekdays, kFocusDays,
               [](std::uint8_t d) { return label_by_code(kFocusDays, d, "Every day"); }),
    // Accessibility; its vision settings are the appearance section's.
    FLAG_ROW("a11y.high_contrast", "appearance", appearance.high_contrast),
    FLAG_ROW("a11y.reduce_motion", "appearance", appearance.reduce_motion),
    CHOICE_ROW("a11y.text_size", "appearance", appearance.text_scale, kTextSizes,
               [](double s) { return nearest_label(kTextSizes, s); }),
    FLAG_ROW("a11y.large_cursor", "accessibility", accessibility.large_cursor),
    FLAG_ROW("a11y.sticky_keys", "accessibility", accessibility.sticky_keys),
    FLAG_ROW("a11y.slow_keys", "accessibility", accessibility.slow_keys),
    FLAG_ROW("a11y.on_screen_keyboard", "accessibility", accessibility.on_screen_keyboard),
    FLAG_ROW("a11y.visual_alerts", "accessibility", accessibility.visual_alerts),
    FLAG_ROW("a11y.screen_reader", "accessibility", accessibility.screen_reader),
    FLAG_ROW("a11y.cursor_crosshair", "accessibility", accessibility.cursor_crosshair),
    FLAG_ROW("a11y.thick_text_caret", "accessibility", accessibility.thick_text_caret),
    FLAG_ROW("a11y.switch_control", "accessibility", accessibility.switch_control),
    CHOICE_ROW("a11y.cursor_size", "accessibility", accessibility.cursor_size, kCursorSizes,
               [](std::uint32_t s) { return nearest_label(kCursorSizes, s); }),
    CHOICE_ROW("a11y.color_filter", "accessibility", accessibility.color_filter, kColourFilters,
               [](ColorFilter f) { return label_by_code(kColourFilters, f, "Off"); }),
    CHOICE_ROW("a11y.magnifier", "accessibility", accessibility.magnifier_zoom, kMagnifiers,
               [](std::uint8_t z) { return label_by_code(kMagnifiers, z, "Off"); }),
    CHOICE_ROW("a11y.switch_keys", "accessibility", accessibility.switch_key_pair, kSwitchKeys,
               [](SwitchKeyPair k) { return label_by_code(kSwitchKeys, k, "F6 / F7"); }),
    CHOICE_ROW("a11y.switch_scan", "accessibility", accessibility.switch_scan_ms, kSwitchScans,
               [](std::uint16_t ms) { return label_by_code(kSwitchScans, ms, "Manual"); }),
    CHOICE_ROW("a11y.reader_rate", "accessibility", accessibility.screen_reader_rate, kSpeechRates,
               speech_rate_label),
    CHOICE_ROW("a11y.reader_voice", "accessibility", accessibility.screen_reader_voice, kVoices,
               [](ScreenReaderVoice v) { return label_by_code(kVoices, v, "System voice"); }),
    // Text assistance: checking and correcting stay on until switched off.
    SECTION_FLAG_ROW("text.check_spelling", "text_assistance", "check_spelling", true),
    SECTION_FLAG_ROW("text.auto_correct", "text_assistance", "auto_correct", true),
    // Desktop shortcuts and controls, read by the compositor.
    SHORTCUT_ROW("shortcuts.search", 0),
    SHORTCUT_ROW("shortcuts.overview", 1),
    SHORTCUT_ROW("shortcuts.lock", 2),
    SHORTCUT_ROW("shortcuts.quick_settings", 3),
    SHORTCUT_ROW("shortcuts.help", 4),
    SHORTCUT_ROW("shortcuts.focus_previous_window", 5),
    SHORTCUT_ROW("shortcuts.focus_next_window", 6),
    SHORTCUT_ROW("shortcuts.previous_tab", 7),
    SHORTCUT_ROW("shortcuts.next_tab", 8),
    SHORTCUT_ROW("shortcuts.previous_strip", 9),
    SHORTCUT_ROW("shortcuts.next_strip", 10),
    SHORTCUT_ROW("shortcuts.previous_workspace", 11),
    SHORTCUT_ROW("shortcuts.next_workspace", 12),
    SHORTCUT_ROW("shortcuts.move_group_left", 17),
    SHORTCUT_ROW("shortcuts.move_group_right", 18),
    SHORTCUT_ROW("shortcuts.resize_narrower", 19),
    SHORTCUT_ROW("shortcuts.resize_wider", 20),
    SettingField{"shortcuts.vim_mode", SettingStore::DesktopControls, "desktop-controls", nullptr, nullptr, "vim_mode",
                 false},
    // Region formats, shared with every application through the "locale" section.
    LOCALE_ROW("region.currency", currency, kCurrencies, chosen_currency),
    LOCALE_CHOICE_ROW("region.date_format", date_format, kDateFormats),
    LOCALE_CHOICE_ROW("region.time_format", time_format, kTimeFormats),
    LOCALE_CHOICE_ROW("region.measurement", measurement, kMeasurements),
    LOCALE_CHOICE_ROW("region.number_style", number_style, kNumberStyles),
    LOCALE_CHOICE_ROW("region.first_day", first_day_of_week, kFirstDays),
    // Default applications, one key per kind of file or link.
    SettingField{"default_apps.", SettingStore::PersonalDefaults, "personal-defaults", nullptr, nullptr, "", false},
    // Per-application notification rules, one key per application and field.
    SettingField{"notifications.app.", SettingStore::NotificationRule, "notifications", nullptr, nullptr, "", false},
}};

#undef SHORTCUT_ROW
#undef LOCALE_CHOICE_ROW
#undef LOCALE_ROW
#undef SECTION_FLAG_ROW
#undef FLAG_ROW
#undef CHOICE_ROW
#undef FIELD_ROW

}  // namespace

// A linear scan of the table; it answers null for a key no row covers, and callers treat null as a
// key they neither read nor store.
const SettingField* find_setting_field(std::string_view key) {
  for (const auto& field : kFields) {
    // A prefix row stands for the keys under its prefix, not for the prefix itself.
    const bool prefix = field.store == SettingStore::PersonalDefaults || field.store == SettingStore::NotificationRule;
    // A prefix row needs at least one character after the prefix: "default_apps." alone matches
    // nothing, while "default_apps." followed by a kind matches.
    const bool matches = prefix ? key.size() > field.key.size() && key.starts_with(field.key) : field.key == key;
    if (matches) return &field;
  }
  return nullptr;
}

// The whole table in order, the prefix rows included.
std::span<const SettingField> setting_fields() { return kFields; }

// Keys that are two names for one stored field; writing either changes what both show.
std::optional<std::string_view> shared_setting_twin(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kPairs{{
      {"appearance.high_contrast", "a11y.high_contrast"},
      {"appearance.reduce_motion", "a11y.reduce_motion"},
      {"appearance.text_size", "a11y.text_size"},
  }};
  // The lookup works in both directions: "a11y.text_size" answers "appearance.text_size" and the
  // reverse.
  for (const auto& [appearance, a11y] : kPairs) {
    if (key == appearance) return a11y;
    if (key == a11y) return appearance;
  }
  // Any key outside the three pairs has no twin.
  return std::nullopt;
}

namespace {
// Copies the labels in array order, the same order the parsers accept them in.
template <class T, std::size_t N>
std::vector<std::string> labels_of(const std::array<Choice<T>, N>& choices) {
  // Owned strings, since the caller keeps them beyond the table's string_views.
  std::vector<std::string> labels;
  for (const auto& choice : choices) labels.emplace_back(choice.label);
  return labels;
}
}  // namespace

// The labels a picker offers for a key; flags, shortcuts, text-assistance flags and prefix keys
// get an empty list.
std::vector<std::string> setting_choice_labels(std::string_view key) {
  // The theme row parses any text, yet offers the theme names the interface knows.
  if (key == "appearance.theme") return {std::begin(orvo_ui::kThemeNames), std::end(orvo_ui::kThemeNames)};
  // Both text size keys offer the same list, since they store one field.
  if (key == "appearance.text_size" || key == "a11y.text_size") return labels_of(kTextSizes);
  if (key == "appearance.ui_scale") return labels_of(kUiScales);
  if (key == "a11y.cursor_size") return labels_of(kCursorSizes);
  if (key == "a11y.color_filter") return labels_of(kColourFilters);
  if (key == "a11y.magnifier") return labels_of(kMagnifiers);
  if (key == "a11y.switch_keys") return labels_of(kSwitchKeys);
  if (key == "a11y.switch_scan") return labels_of(kSwitchScans);
  if (key == "a11y.reader_rate") return labels_of(kSpeechRates);
  if (key == "a11y.reader_voice") return labels_of(kVoices);
  if (key == "notifications.focus.days") return labels_of(kFocusDays);
  // Start and end share the nine listed times, in the order they are defined, which begins at
  // 18:00 rather than midnight.
  if (key == "notifications.focus.start" || key == "notifications.focus.end") return labels_of(kFocusTimes);
  // The list holds the upper-case codes, though parsing also accepts other letter cases.
  if (key == "region.currency") return labels_of(kCurrencies);
  if (key == "region.date_format") return labels_of(kDateFormats);
  if (key == "region.time_format") return labels_of(kTimeFormats);
  if (key == "region.measurement") return labels_of(kMeasurements);
  if (key == "region.number_style") return labels_of(kNumberStyles);
  if (key == "region.first_day") return labels_of(kFirstDays);
  // An empty list means the key offers no fixed choices.
  return {};
}

// Only preferences-file rows have a read lambda; every other row, and any unknown key, answers no
// value.
std::optional<bool> stored_flag(const Preferences& prefs, std::string_view key) {
  const SettingField* field = find_setting_field(key);
  if (!field || !field->read) return std::nullopt;
  // Reads the row's field from the record it is given, not from disk.
  const SettingFieldValue value = field->read(prefs);
  // A row that shows text, such as a choice row, answers no value here rather than a converted
  // flag.
  if (const bool* flag = std::get_if<bool>(&value)) return *flag;
  return std::nullopt;
}

// The text counterpart of stored_flag: a flag row answers no value.
std::optional<std::string> stored_label(const Preferences& prefs, std::string_view key) {
  const SettingField* field = find_setting_field(key);
  if (!field || !field->read) return std::nullopt;
  SettingFieldValue value = field->read(prefs);
  // The local copy can be moved from, since nothing reads it afterwards.
  if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
  return std::nullopt;
}

// Only the six region rows carry read_locale; every other key answers no value.
std::optional<std::string> stored_locale_label(const Locale& locale, std::string_view key) {
  const SettingField* field = find_setting_field(key);
  if (!field || !field->read_locale) return std::nullopt;
  // Always a label, the first choice of the row when the stored value matches none.
  return field->read_locale(locale);
}

// Reads the rows whose flags live outside the preferences record, loading from disk on every call.
std::optional<bool> stored_section_flag(std::string_view key) {
  const SettingField* field = find_setting_field(key);
  // Checked before the store test below, because the desktop-controls row is not a
  // settings-section row; its flag is read from the desktop-controls configuration, not from a
  // section.
  if (field && field->store == SettingStore::DesktopControls) {
    return settings_store::hardware::DesktopControlsConfig::load().vim_mode;
  }
  // Any other row kind, or an unknown key, answers no value.
  if (!field || field->store != SettingStore::SettingsSection) return std::nullopt;
  const auto section = settings_store::load_section(field->section);
  // A missing section, or one that is not an object, reads as the row's absent flag: true for the
  // two text-assistance rows.
  if (!section || !section->is_object()) return field->absent_flag;
  const auto it = section->find(field->member);
  // A missing member, or one that is not a boolean, likewise falls back to the absent flag.
  if (it == section->end() || !it->is_boolean()) return field->absent_flag;
  return it->get<bool>();
}

namespace {

// A flag in a settings-file section; the callback tells update_section whether it changed the
// section.
std::expected<void, std::string> write_section_flag(const SettingField& field, const SettingFieldValue& value) {
  auto flag = as_flag(field.key, value);
  // A text value is refused before the section is touched.
  if (!flag) return std::unexpected(std::move(flag.error()));
  const std::string member(field.member);
  // The member name is copied into a std::string before the callback, which indexes the section by
  // it.
  auto saved = settings_store::update_section(field.section, [&](nlohmann::ordered_json& section) {
    const auto it = section.find(member);
    // Already stored with the same value: the callback answers false and changes nothing.
    if (it != section.end() && it->is_boolean() && it->get<bool>() == *flag) return false;
    // Writes or replaces the member, leaving the section's other members as they were.
    section[member] = *flag;
    return true;
  });
  // Failures of the store come back prefixed so the user sees which save failed.
  if (!saved) return std::unexpected("Could not save the settings: " + saved.error());
  return {};
}

// Sets one chord of the shortcut configuration and saves it.
std::expected<void, std::string> write_shortcut(const SettingField& field, const SettingFieldValue& value) {
  namespace hw = settings_store::hardware;
  auto text = as_text(field.key, value);
  if (!text) return std::unexpected(std::move(text.error()));
  // The chord is parsed before the configuration is loaded, so text that is no chord never leads
  // to a load or a save.
  auto chord = hw::KeyChord::parse(*text);
  if (!chord) return std::unexpected(fmt::format("Could not set the shortcut: {}", chord.error()));
  auto config = hw::ShortcutConfig::load();
  // The same chord already bound to this action succeeds without a save.
  if (const auto it = config.bindings.find(field.action); it != config.bindings.end() && it->second == *chord) return {};
  // The configuration's own check can still refuse the chord; its text is passed on with the
  // prefix.
  if (auto set = config.set(field.action, *chord); !set) {
    return std::unexpected(fmt::format("Could not set the shortcut: {}", set.error()));
  }
  // A failed save reports that the shortcuts, not the preferences, could not be saved.
  if (auto saved = config.save(); !saved) return std::unexpected("Could not save the shortcuts: " + saved.error());
  return {};
}

// The desktop controls hold one flag here, vim_mode, whatever the row's member name says.
std::expected<void, std::string> write_desktop_control(const SettingField& field, const SettingFieldValue& value) {
  auto flag = as_flag(field.key, value);
  if (!flag) return std::unexpected(std::move(flag.error()));
  auto config = settings_store::hardware::DesktopControlsConfig::load();
  // An unchanged flag succeeds without a save.
  if (config.vim_mode == *flag) return {};
  config.vim_mode = *flag;
  if (auto saved = config.save(); !saved) {
    return std::unexpected("Could not save the desktop controls: " + saved.error());
  }
  return {};
}

// A region format, written into the "locale" section with the rest of the file kept.
std::expected<void, std::string> write_locale_choice(const SettingField& field, const SettingFieldValue& value) {
  // A label that names no choice is refused before the file is read.
  Locale scratch;
  // Writes into a throw-away Locale first, so a bad label is refused before
  // update_locale_preferences runs.
  if (auto fits = field.write_locale(scratch, value); !fits) return std::unexpected(std::move(fits.error()));
  // The same write lambda then runs on the stored locale; its result becomes the callback's.
  auto saved = update_locale_preferences([&](Locale& locale) { return field.write_locale(locale, value); });
  if (!saved) return std::unexpected("Could not save the preferences: " + saved.error());
  return {};
}

// The value of a default application's setting, put into the personal-defaults store as the
// Apps & Files pane would: resolved to an installed application that opens the kind.
std::expected<void, std::string> write_default_app_choice(std::string_view key, std::string_view value) {
  // The candidate list is rebuilt from the installed registry and the cached desktop-entry scan on
  // each call.
  const auto candidates = services::installed_gui_apps(launcher::registry::list_installed(), desktop_entry::cached_scan());
  const auto kind = services::default_app_kind_of_key(candidates, key);
  // A key that names no kind succeeds with nothing written.
  if (!kind) return {};
  const auto choices = services::candidates_for_kind(candidates, *kind);
  // A value naming no installed application is kept in the document only.
  const auto* chosen = services::chosen_candidate(choices, value);
  // A value naming no candidate that opens the kind succeeds without touching the personal
  // defaults.
  if (!chosen) return {};
  auto personal = desktop_policy::defaults::PersonalDefaults::load();
  // The same application already chosen succeeds without a save.
  if (personal.get(*kind) == chosen->id) return {};
  // A refusal from set is returned as it is, without the save prefix.
  if (auto set = personal.set(*kind, chosen->id, candidates); !set) return set;
  if (auto saved = personal.save(); !saved) {
    return std::unexpected("Could not save the default applications: " + saved.error());
  }
  return {};
}

// One field of an application's notification rule, set as the Notifications page sets it: a flag
// becomes the rule's own value (it no longer follows the global choice), a mute label an expiry from
// now. Choosing the mute the rule already shows does not extend it. A key that names no valid
// application or no field is kept in the document only.
std::expected<void, std::string> write_app_rule(const SettingField& field, std::string_view key,
                                                const SettingFieldValue& value) {
  using Rule = AppNotificationRule;
  // The part after the prefix, for example "a.b.c.sounds" for the key made of the prefix and that
  // text.
  const std::string_view rest = key.substr(field.key.size());
  // The last dot splits it, so the application id may itself contain dots: "a.b.c" and field
  // "sounds".
  const auto dot = rest.rfind('.');
  // No dot, or an application id that fails the check, succeeds with nothing written.
  if (dot == std::string_view::npos || !services::is_valid_notification_app_id(rest.substr(0, dot))) return {};
  const std::string app_id(rest.substr(0, dot));
  const std::string_view name = rest.substr(dot + 1);
  // The four fields an application can leave to the global choice; a flag sets them to an explicit
  // true or false.
  static constexpr std::array<std::pair<std::string_view, std::optional<bool> Rule::*>, 4> kChoices{{
      {"banners", &Rule::banners}, {"previews", &Rule::previews}, {"sounds", &Rule::sounds}, {"badges", &Rule::badges}}};
  // The two fields that are plain flags of the rule.
  static constexpr std::array<std::pair<std::string_view, bool Rule::*>, 2> kFlags{
      {{"priority", &Rule::priority}, {"priority_contacts", &Rule::priority_contacts}}};

  // Stays empty when the field name is none of the known ones.
  std::function<void(Rule&)> set;
  for (const auto& [field_name, member] : kChoices) {
    if (field_name != name) continue;
    auto flag = as_flag(key, value);
    if (!flag) return std::unexpected(std::move(flag.error()));
    // Captures the member pointer and the flag, so the change can run later against the loaded
    // rule.
    set = [member, on = *flag](Rule& rule) { rule.*member = on; };
  }
  for (const auto& [field_name, member] : kFlags) {
    if (field_name != name) continue;
    auto flag = as_flag(key, value);
    if (!flag) return std::unexpected(std::move(flag.error()));
    // Same handling as the optional fields; only the member type differs.
    set = [member, on = *flag](Rule& rule) { rule.*member = on; };
  }
  if (name == "mute") {
    auto label = as_text(key, value);
    if (!label) return std::unexpected(std::move(label.error()));
    // Read once, so the label check and the expiry agree on one moment.
    const std::int64_t now = mute_clock_now();
    const auto expiry = mute_expiry(*label, now);
    // A label mute_expiry does not know is refused with the key and the label.
    if (!expiry) return std::unexpected(fmt::format("{} cannot be {}", key, *label));
    set = [label = *label, until = *expiry, now](Rule& rule) {
      // Leaves the expiry alone when the rule already shows this label, so choosing the same mute
      // again does not push it later.
      if (mute_label(rule.muted_until, now) != label) rule.muted_until = until;
    };
  }
  // An unknown field name succeeds with nothing written.
  if (!set) return {};
  auto saved = update_preferences_section("notifications", [&](Preferences& prefs) -> Result {
    auto& rules = prefs.notifications.per_app;
    const auto existing = rules.find(app_id);
    // An application without a rule starts from a default rule.
    Rule rule = existing == rules.end() ? Rule{} : existing->second;
    set(rule);
    // An application without a rule gets one only when the value changes something.
    if (existing != rules.end() || rule != Rule{}) rules.insert_or_assign(app_id, std::move(rule));
    // The callback cannot fail; errors come only from update_preferences_section itself.
    return {};
  });
  // The store's failure comes back prefixed, as for the other preferences writes.
  if (!saved) return std::unexpected("Could not save the preferences: " + saved.error());
  return {};
}

}  // namespace

// The single entry point for writing a key through to its store; an unknown key answers success
// and stores nothing.
std::expected<void, std::string> write_setting_through(std::string_view key, const SettingFieldValue& value) {
  const SettingField* field = find_setting_field(key);
  // Unknown keys succeed so that a value can still be kept where the caller keeps it.
  if (!field) return {};
  // Each row kind has its own writer; preferences-file rows fall through to the code below.
  switch (field->store) {
    case SettingStore::SettingsSection: return write_section_flag(*field, value);
    case SettingStore::Shortcuts: return write_shortcut(*field, value);
    case SettingStore::DesktopControls: return write_desktop_control(*field, value);
    case SettingStore::Locale: return write_locale_choice(*field, value);
    case SettingStore::PersonalDefaults: {
      // Default applications take text only; a flag is refused here.
      auto label = as_text(key, value);
      if (!label) return std::unexpected(std::move(label.error()));
      return write_default_app_choice(key, *label);
    }
    case SettingStore::NotificationRule: return write_app_rule(*field, key, value);
    case SettingStore::PreferencesFile: break;
  }
  // A value the row cannot hold is refused before the file is read.
  Preferences scratch;
  // Writes into a throw-away Preferences first, so a value of the wrong kind or an unknown label
  // is refused before the section is touched.
  if (auto fits = field->write(scratch, value); !fits) return std::unexpected(std::move(fits.error()));
  // Only the row's section is updated, with the same write lambda applied to the stored record.
  auto saved = update_preferences_section(field->section, [&](Preferences& prefs) { return field->write(prefs, value); });
  // The store's error comes back with a prefix naming the preferences.
  if (!saved) return std::unexpected("Could not save the preferences: " + saved.error());
  return {};
}

}  // namespace settings::preferences
