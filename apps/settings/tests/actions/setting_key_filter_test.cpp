/*
 * Table-driven checks of is_allowed_setting_key, which decides from a key and a typed SettingValue
 * whether a setting may be stored, and of setting_key_has_disallowed_byte, which screens
 * application-id bytes. Each FilterCase pairs a key and value with the expected verdict, and one
 * loop runs them all. The two helpers build texts and per-application notification keys of an
 * exact byte length, so that each size limit is tested on both sides.
 */
#include <string>

#include <gtest/gtest.h>

#include "actions/setting_key_filter.h"

namespace settings::actions {
namespace {

// One row of the table: the key and value passed together to the filter, and the verdict it must
// give.
struct FilterCase {
  std::string key;
  SettingValue value;
  bool allowed;
};

// A Text value of exactly `bytes` copies of 'x', so text(1024) sits exactly on the limit the table
// accepts and text(1025) is one byte over it.
SettingValue text(std::size_t bytes) { return SettingValue(std::string(bytes, 'x')); }
// Builds "notifications.app.<id>.<field>" with an id of id_bytes letters 'a'. For example,
// app_key(160, "banners") has a 160-byte id and is accepted, while a 161-byte id is refused.
std::string app_key(std::size_t id_bytes, std::string_view field) {
  return "notifications.app." + std::string(id_bytes, 'a') + "." + std::string(field);
}

// The rows cover several families. Text is 1 to 1024 bytes, so the empty text is refused, and Bool
// is accepted only where a boolean is expected. Int and Float are refused for every key.
// default_apps.<name> is accepted but its .edit and .error children are not. Per-application ids
// may contain dots but must be non-empty and free of spaces and slashes, and their field must be
// one of the named ones.
TEST(SettingKeyFilter, AcceptsOnlyTheFamiliesTypesAndSizesItKnows) {
  const FilterCase cases[] = {
      // Text limits, counted in bytes.
      {"appearance.theme", text(1024), true},
      {"appearance.theme", text(1025), false},
      {"appearance.theme", SettingValue(std::string()), false},
      {"appearance.theme", SettingValue(std::string("\xc3\xa9")), true},
      {"appearance.theme", SettingValue(true), false},
      // Booleans: the text "true" is not a boolean.
      {"appearance.high_contrast", SettingValue(std::string("true")), false},
      {"appearance.high_contrast", SettingValue(true), true},
      {"shortcuts.vim_mode", SettingValue(false), true},
      {"shortcuts.vim_mode", SettingValue(std::string("on")), false},
      {"shortcuts.search", SettingValue(std::string("Super+Space")), true},
      {"shortcuts.search", SettingValue(true), false},
      {"notifications.focus.start", SettingValue(std::string("22:00")), true},
      // Int and Float are refused everywhere.
      {"appearance.theme", SettingValue(std::int64_t{1}), false},
      {"a11y.large_cursor", SettingValue(0.5), false},
      {"default_apps.browser", SettingValue(std::int64_t{2}), false},
      {"notifications.app.mail.banners", SettingValue(1.0), false},
      // Default applications, but not their edit and error state.
      {"default_apps.browser", SettingValue(std::string("web.desktop")), true},
      {"default_apps.browser.edit", SettingValue(std::string("web.desktop")), false},
      {"default_apps.browser.error", SettingValue(std::string("web.desktop")), false},
      {"default_apps.browser", text(1025), false},
      // Per-application notification keys.
      {"notifications.app.mail.banners", SettingValue(false), true},
      {"notifications.app.mail.banners", SettingValue(std::string("false")), false},
      {"notifications.app.mail.priority_contacts", SettingValue(true), true},
      {"notifications.app.mail.mute", SettingValue(std::string("1h")), true},
      {"notifications.app.mail.mute", SettingValue(true), false},
      {"notifications.app.mail.colour", SettingValue(true), false},
      {"notifications.app.mail", SettingValue(true), false},
      {app_key(160, "banners"), SettingValue(true), true},
      {app_key(161, "banners"), SettingValue(true), false},
      {"notifications.app..banners", SettingValue(true), false},
      {"notifications.app.my app.banners", SettingValue(true), false},
      {"notifications.app.my/app.banners", SettingValue(true), false},
      {"notifications.app.a.b.sounds", SettingValue(true), true},
      {"notifications.app.org.example-app_2.badges", SettingValue(true), true},
      // Unknown keys and near misses.
      {"appearance.Theme", SettingValue(std::string("Dark")), false},
      {"appearance.theme ", SettingValue(std::string("Dark")), false},
      {"", SettingValue(true), false},
      {"network.wifi", SettingValue(true), false},
  };
  // The key is streamed on failure so that a failing row can be picked out among the many.
  for (const auto& c : cases) {
    EXPECT_EQ(is_allowed_setting_key(c.key, c.value), c.allowed) << c.key;
  }
}

// The accepted alphabet shown is ASCII letters of either case, digits, '.', '-' and '_'. The empty
// id has no disallowed byte at all.
TEST(SettingKeyFilter, DisallowedBytesAreThoseOutsideTheApplicationIdAlphabet) {
  EXPECT_FALSE(setting_key_has_disallowed_byte("Org.example-App_9"));
  EXPECT_FALSE(setting_key_has_disallowed_byte(""));
  // The NUL case is built with an explicit length of 3, because a string_view made from the bare
  // literal would stop at the NUL and test only "a".
  const std::string_view bad_ids[] = {"a b", "a/b", "a\\b", "caf\xc3\xa9", std::string_view("a\0b", 3), "a+b"};
  for (std::string_view bad : bad_ids) {
    EXPECT_TRUE(setting_key_has_disallowed_byte(bad)) << bad;
  }
}

}  // namespace
}  // namespace settings::actions
