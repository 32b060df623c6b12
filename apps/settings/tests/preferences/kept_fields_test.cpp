// A preferences file with one missing, wrong-typed or unknown member: loading keeps every good value,
// and a save keeps every member it could not read unless the user set that very field.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvo_runtime/system_paths.h"
#include "orvo_testing/temp_dir.h"
#include "preferences/notification_mute.h"
#include "preferences/preferences_file.h"
#include "preferences/setting_fields.h"

namespace settings::preferences {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Each test gets a new temporary root with system paths redirected under root/config; the
// preferences file is then expected at file().
class KeptFields : public ::testing::Test {
 protected:
  KeptFields() {
    // mkdtemp fills in the X characters in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/orvo-kept-XXXXXX";
    root_ = ::mkdtemp(pattern);
    paths_.emplace("/", root_ / "config");
  }
  ~KeptFields() override {
    // The override ends before the directory is removed, so nothing still resolves into the
    // deleted tree.
    paths_.reset();
    fs::remove_all(root_);
  }

  fs::path file() const { return root_ / "config" / "orvo" / "settings.json"; }
  void write(const Json& content) {
    fs::create_directories(file().parent_path());
    // Binary mode writes the dump byte for byte; dump() without an indent gives the whole document
    // on one line.
    std::ofstream(file(), std::ios::binary) << content.dump();
  }
  Json read() const { return Json::parse(orvo_testing::read_file(file())); }

  fs::path root_;
  std::optional<system_paths::ScopedOverride> paths_;
};

// Every member of `expected` is in `actual` with the same value (objects compared member by member:
// a section that is written also gains the fields it lacked).
void expect_holds(const Json& actual, const Json& expected, const std::string& where) {
  if (!expected.is_object() || !actual.is_object()) {
    EXPECT_EQ(actual, expected) << where;
    return;
  }
  for (const auto& [key, value] : expected.items()) {
    if (!actual.contains(key)) {
      ADD_FAILURE() << where << "/" << key << " is gone";
      continue;
    }
    expect_holds(actual.at(key), value, where + "/" + key);
  }
}

// Some members hold a value of the wrong type or one the loader drops ("loud", "late", "high",
// "muted", 300, "fast", "Roman"), some are unknown (accent, future_option), and text_scale and
// blank_minutes are missing; the tests below depend on exactly this content.
const Json kFile = Json::parse(R"({
  "appearance": {"theme": "Nord", "high_contrast": true, "reduce_motion": false, "ui_scale": 1.25, "accent": "teal"},
  "power": {"auto_suspend": false, "suspend_minutes": 45, "lid_close_action": "lock"},
  "audio": {"event_sounds": false, "chat_join": true, "chat_leave": "loud", "balance": 0.25},
  "notifications": {"do_not_disturb": false, "show_badges": false,
                    "focus": {"enabled": true, "start_minute": "late"},
                    "per_app": {"a.app": {"priority": true, "muted_until": 5},
                                "b.app": {"priority": "high", "sounds": false},
                                "c.app": "muted"}},
  "accessibility": {"large_cursor": true, "magnifier_zoom": 300, "future_option": {"x": 1}},
  "input": {"keyboard_layout": "de", "pointer_speed": "fast", "tap_to_click": false},
  "locale": {"currency": "EUR", "date_format": "Roman"}
})");

TEST_F(KeptFields, EveryGoodValueLoads) {
  write(kFile);
  const Preferences prefs = load_preferences();
  EXPECT_EQ(prefs.appearance.theme, "Nord");
  EXPECT_TRUE(prefs.appearance.high_contrast);
  EXPECT_EQ(prefs.appearance.ui_scale, 1.25);
  EXPECT_EQ(prefs.appearance.text_scale, 1.0);  // missing: its default
  EXPECT_FALSE(prefs.power.auto_suspend);
  EXPECT_EQ(prefs.power.suspend_minutes, 45U);
  EXPECT_EQ(prefs.power.lid_close_action, PowerAction::Lock);
  EXPECT_EQ(prefs.power.blank_minutes, 10U);
  EXPECT_FALSE(prefs.audio.event_sounds);
  // "loud" is no boolean, so chat_leave keeps its default, which is expected to be on.
  EXPECT_TRUE(prefs.audio.chat_leave);
  EXPECT_EQ(prefs.audio.balance, 0.25F);
  EXPECT_FALSE(prefs.notifications.show_badges);
  EXPECT_TRUE(prefs.notifications.focus.enabled);
  // "late" cannot be read as a minute, so focus keeps 1320 while its enabled flag still loads.
  EXPECT_EQ(prefs.notifications.focus.start_minute, 1320);
  ASSERT_EQ(prefs.notifications.per_app.size(), 2U);  // "c.app" is no rule at all
  EXPECT_EQ(prefs.notifications.per_app.at("a.app").muted_until, 5);
  // "high" cannot be read, so priority falls back to off, while sounds from the same rule still
  // loads.
  EXPECT_FALSE(prefs.notifications.per_app.at("b.app").priority);
  EXPECT_EQ(prefs.notifications.per_app.at("b.app").sounds, false);
  EXPECT_TRUE(prefs.accessibility.large_cursor);
  // 300 does not load; the zoom is 1.
  EXPECT_EQ(prefs.accessibility.magnifier_zoom, 1);
  EXPECT_EQ(prefs.input.keyboard_layout, "de");
  EXPECT_FALSE(prefs.input.tap_to_click);
  // "fast" cannot be read, so the pointer speed is 0.5.
  EXPECT_EQ(prefs.input.pointer_speed, 0.5);
  // The unreadable date format leaves the locale equal to one with only the currency set.
  EXPECT_EQ(load_locale_preferences(), Locale{.currency = Currency::EUR});
}

// Each save changes one thing; the file afterwards holds the file before with these members set,
// everything else (undecodable and unknown members included) as it was.
TEST_F(KeptFields, SavesWriteOnlyWhatChanged) {
  using Patch = std::pair<const char*, Json>;
  const struct {
    const char* name;
    std::function<std::expected<std::filesystem::path, std::string>()> save;
    std::vector<Patch> written;
  } rows[] = {
      {"a switch of another section",
       [] {
         return update_preferences_section("notifications", [](Preferences& p) -> std::expected<void, std::string> {
           p.notifications.do_not_disturb = true;
           return {};
         });
       },
       {{"/notifications/do_not_disturb", true}}},
      {"the appearance field next to the missing one",
       [] {
         return update_preferences_section("appearance", [](Preferences& p) -> std::expected<void, std::string> {
           p.appearance.reduce_motion = true;
           return {};
         });
       },
       {{"/appearance/reduce_motion", true}}},
      {"the good field of the rule whose priority is a string",
       [] {
         return update_preferences_section("notifications", [](Preferences& p) -> std::expected<void, std::string> {
           p.notifications.per_app.at("b.app").sounds = true;
           return {};
         });
       },
       {{"/notifications/per_app/b.app/sounds", true}}},
      {"the undecodable field itself, set by the user",
       [] {
         return update_preferences_section("notifications", [](Preferences& p) -> std::expected<void, std::string> {
           p.notifications.per_app.at("b.app").priority = true;
           p.notifications.focus.start_minute = 1200;
           return {};
         });
       },
       {{"/notifications/per_app/b.app/priority", true}, {"/notifications/focus/start_minute", 1200}}},
      {"a whole-record save from a loaded record",
       [] {
         Preferences p = load_preferences();
         p.power.suspend_minutes = 20;
         p.accessibility.cursor_size = 48;
         return save_preferences(p);
       },
       // The missing required field is written with the value the program used.
       {{"/power/suspend_minutes", 20}, {"/power/blank_minutes", 10}, {"/accessibility/cursor_size", 48}}},
      {"a region format",
       [] { return save_locale_preferences(Locale{.currency = Currency::EUR, .time_format = TimeFormat::H12}); },
       {{"/locale/time_format", "H12"}}},
  };
  for (const auto& row : rows) {
    // The file is rewritten before every row, so each save starts from kFile and not from the
    // previous row's result.
    write(kFile);
    const auto saved = row.save();
    ASSERT_TRUE(saved.has_value()) << row.name << ": " << saved.error();
    Json expected = kFile;
    // Every save also writes version 1.
    expected["version"] = 1;
    for (const auto& [pointer, value] : row.written) {
      // A JSON pointer reaches nested members, so "/notifications/per_app/b.app/sounds" sets just
      // that one field.
      expected[Json::json_pointer(pointer)] = value;
    }
    const Json now = read();
    expect_holds(now, expected, row.name);
    // Each top-level member of the saved file must have been expected, except the two sections a
    // whole-record save may add.
    for (const auto& [key, _] : now.items()) {
      // A whole-record save adds the sections the file did not hold.
      EXPECT_TRUE(expected.contains(key) || key == "display" || key == "updates") << row.name << ": " << key;
    }
  }
}

// a.app is erased and d.app added; the rules it could not read, b.app with its string priority and
// c.app that is a plain string, are written back unchanged.
TEST_F(KeptFields, RemovingARuleDropsItAndKeepsTheUnreadableOne) {
  write(kFile);
  const auto saved = update_preferences_section("notifications", [](Preferences& p) -> std::expected<void, std::string> {
    p.notifications.per_app.erase("a.app");
    p.notifications.per_app["d.app"].priority = true;
    return {};
  });
  ASSERT_TRUE(saved.has_value()) << saved.error();
  const Json per_app = read()["notifications"]["per_app"];
  std::vector<std::string> keys;
  for (const auto& [key, _] : per_app.items()) keys.push_back(key);
  // Kept rules stay in place and the new one follows them.
  EXPECT_EQ(keys, (std::vector<std::string>{"b.app", "c.app", "d.app"}));
  EXPECT_EQ(per_app["b.app"], kFile["notifications"]["per_app"]["b.app"]);
  EXPECT_EQ(per_app["c.app"], "muted");
  EXPECT_EQ(per_app["d.app"]["priority"], true);
}

// The rule fields a client sets with the Notifications page closed reach the file, as the page would
// store them.
TEST_F(KeptFields, RuleFieldsAreWrittenThroughToTheFile) {
  write(kFile);
  // The current per_app entry for the app, or null when there is none.
  const auto rule = [&](const char* app) { return read()["notifications"]["per_app"].value(app, Json()); };
  // Keys take the form notifications.app, then the application id, then the field; ids contain
  // dots, as in "a.app".
  ASSERT_TRUE(write_setting_through("notifications.app.a.app.banners", false));
  ASSERT_TRUE(write_setting_through("notifications.app.b.app.priority_contacts", true));
  // Only the new member is added; the rule's other members keep their values and types, the string
  // priority of b.app included.
  expect_holds(rule("a.app"), Json::parse(R"({"priority": true, "muted_until": 5, "banners": false})"), "a.app");
  expect_holds(rule("b.app"), Json::parse(R"({"priority": "high", "sounds": false, "priority_contacts": true})"),
               "b.app");

  const std::int64_t before = mute_clock_now();
  ASSERT_TRUE(write_setting_through("notifications.app.new.app.mute", std::string("For 8 hours")));
  const std::int64_t until = rule("new.app").value("muted_until", std::int64_t{0});
  // For 8 hours is 8 × 3600 = 28800 seconds, so the end time must fall between 28800 after the
  // clock read before the write and 28800 after the one read now.
  EXPECT_GE(until, before + 28800);
  EXPECT_LE(until, mute_clock_now() + 28800);
  // The same label again does not extend the mute; "Not muted" ends it.
  ASSERT_TRUE(write_setting_through("notifications.app.new.app.mute", std::string("For 8 hours")));
  EXPECT_EQ(rule("new.app").value("muted_until", std::int64_t{0}), until);
  ASSERT_TRUE(write_setting_through("notifications.app.new.app.mute", std::string("Not muted")));
  EXPECT_TRUE(rule("new.app")["muted_until"].is_null());
  // With the mute ended, the loaded rule equals a default rule.
  EXPECT_EQ(load_preferences().notifications.per_app.at("new.app"), AppNotificationRule{});

  // What changes nothing writes nothing: a value the rule already has, an application without a
  // rule set to what it has anyway, a key that names no field or no valid application.
  const std::string text = orvo_testing::read_file(file());
  ASSERT_TRUE(write_setting_through("notifications.app.a.app.banners", false));
  ASSERT_TRUE(write_setting_through("notifications.app.other.app.priority", false));
  ASSERT_TRUE(write_setting_through("notifications.app.other.app.lock_screen", true));
  // "bad id" has a space in it and is no valid application id; the write still reports success and
  // changes nothing.
  ASSERT_TRUE(write_setting_through("notifications.app.bad id.banners", true));
  EXPECT_EQ(orvo_testing::read_file(file()), text);

  // An unknown mute label, a mute given as a boolean and a text for a boolean field are each
  // refused, and the error text names the key.
  const std::pair<const char*, SettingFieldValue> refused[] = {
      {"notifications.app.a.app.mute", std::string("For a week")},
      {"notifications.app.a.app.mute", true},
      {"notifications.app.a.app.sounds", std::string("on")},
  };
  for (const auto& [key, value] : refused) {
    auto written = write_setting_through(key, value);
    ASSERT_FALSE(written) << key;
    EXPECT_NE(written.error().find(key), std::string::npos) << written.error();
  }
  // The refused writes left the file as it was.
  EXPECT_EQ(orvo_testing::read_file(file()), text);
}

}  // namespace
}  // namespace settings::preferences
