/*
 * Tests how whole preferences text is decoded and how preferences are merged into text already in
 * a file. Decoding is expected to fall back field by field and section by section: a bad value
 * resets only itself, while text that is not a JSON object gives the normalised defaults and the
 * default locale. Merges are compared byte for byte with golden fixtures, which expect_golden can
 * rewrite instead. Merging onto text that is not a JSON object, or merging preferences that hold
 * text that is not UTF-8, must fail with a fixed reason. A last test pins the unit-interval range
 * check.
 */
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preferences/preferences_file.h"

namespace settings::preferences {
namespace {

// Fixtures are found from a compile-time source-directory macro, so the tests do not depend on the
// working directory they are run from.
std::string fixture_path(const std::string& name) {
  return std::string(ORVO_SOURCE_DIR) + "/apps/settings/tests/preferences/fixtures/" + name;
}

// Reads the fixture as raw bytes. A missing file is only a non-fatal failure and yields empty
// text, so the comparison that follows also fails and names the file.
std::string fixture(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compares with a golden file; ORVO_UPDATE_GOLDEN=1 rewrites the file instead (review the diff).
void expect_golden(const std::string& name, const std::string& actual) {
  // Only the variable's presence is checked, so any value switches to rewriting. A rewrite
  // compares nothing and always passes, so the changed fixture must be inspected by hand.
  if (std::getenv("ORVO_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(fixture_path(name), std::ios::binary) << actual;
    return;
  }
  EXPECT_EQ(actual, fixture(name)) << name;
}

// This is what decode_preferences is expected to return for text it cannot use, so
// whole-Preferences comparisons go through the same input-source normalising.
Preferences normalised_defaults() {
  Preferences prefs;
  prefs.input.normalise_sources();
  return prefs;
}

// An explicit per-device value always wins. A missing or null one becomes true when natural_scroll
// is true; otherwise it keeps its default, which is touchpad on and mouse off, as the {} and null
// rows show.
TEST(DecodePreferences, NaturalScrollFollowsTheOlderPointerWideSetting) {
  const struct {
    const char* input;
    bool natural;
    bool touchpad;
    bool mouse;
  } rows[] = {
      {R"({"natural_scroll":true})", true, true, true},
      {R"({"natural_scroll":true,"mouse_natural_scroll":false})", true, true, false},
      {R"({"natural_scroll":false,"touchpad_natural_scroll":true})", false, true, false},
      {R"({})", false, true, false},
      {R"({"touchpad_natural_scroll":null,"mouse_natural_scroll":null})", false, true, false},
      {R"({"touchpad_natural_scroll":false,"mouse_natural_scroll":true})", false, false, true},
      // A bad field costs only itself.
      {R"({"natural_scroll":true,"tap_to_click":"yes"})", true, true, true},
  };
  // Each row is spliced in as the value of "input". For example, row one decodes
  // {"input":{"natural_scroll":true}}.
  for (const auto& row : rows) {
    const auto input = decode_preferences(std::string(R"({"input":)") + row.input + "}").input;
    EXPECT_EQ(input.natural_scroll, row.natural) << row.input;
    EXPECT_EQ(input.touchpad_natural_scroll, std::optional<bool>(row.touchpad)) << row.input;
    EXPECT_EQ(input.mouse_natural_scroll, std::optional<bool>(row.mouse)) << row.input;
  }
}

// The rows show the active layout being prepended when the list lacks it, as with de before us and
// fr. Entries are trimmed, and blank and repeated entries are dropped, so " fr " matches the
// active fr and keeps its place. A blank active layout takes the first list entry, and with
// nothing left it becomes "us".
TEST(DecodePreferences, LayoutListIsKeptOnlyWhenTheFileHoldsOne) {
  using List = std::vector<std::string>;
  const struct {
    const char* input;
    const char* active;
    List layouts;
  } rows[] = {
      // No list key: the list starts empty and is filled from the layout in use.
      {R"({"keyboard_layout":"de"})", "de", {"de"}},
      {R"({"keyboard_layout":"de","keyboard_layouts":["us","fr"]})", "de", {"de", "us", "fr"}},
      {R"({"keyboard_layout":"fr","keyboard_layouts":["us"," fr ","","us"]})", "fr", {"us", "fr"}},
      {R"({"keyboard_layout":"","keyboard_layouts":["ch","de"]})", "ch", {"ch", "de"}},
      {R"({"keyboard_layout":" ","keyboard_layouts":[]})", "us", {"us"}},
      // "layouts" keeps the default list; so does "keyboard_layouts": null, which does not decode.
      {R"({"keyboard_layout":"de","layouts":["x"]})", "de", {"de", "us"}},
      {R"({"keyboard_layout":"de","keyboard_layouts":null})", "de", {"de", "us"}},
      // A bad field elsewhere in the section changes nothing of the layouts.
      {R"({"keyboard_layout":"de","tap_to_click":"yes"})", "de", {"de"}},
      // An array is not taken as the input section, though the record could read one.
      {R"([false])", "us", {"us"}},
  };
  for (const auto& row : rows) {
    const auto input = decode_preferences(std::string(R"({"input":)") + row.input + "}").input;
    EXPECT_EQ(input.keyboard_layout, row.active) << row.input;
    EXPECT_EQ(input.keyboard_layouts, row.layouts) << row.input;
  }
  // A longer array is not taken either: the touchpad setting keeps its default true instead of
  // reading false from a position.
  const auto array_input = decode_preferences(R"({"input":[false,false]})").input;
  EXPECT_EQ(array_input.touchpad_natural_scroll, std::optional<bool>(true));
}

// Each section carries one malformed value. The expectations show which neighbouring values
// survive and which fall back to defaults.
TEST(DecodePreferences, BadFieldResetsOnlyItself) {
  const auto prefs = decode_preferences(R"({
    "audio": [false, true, "x"],
    "power": {"auto_suspend": false, "suspend_minutes": 15.0, "lid_close_action": "lock"},
    "display": "bright",
    "updates": {"auto": false, "channel": null, "last_checked": "today"},
    "notifications": {"do_not_disturb": true, "focus": [true, 60], "per_app": {"b": {"priority": "high", "badges": true}}}
  })");
  // The array form reads by position too.
  EXPECT_FALSE(prefs.audio.event_sounds);
  // The third position holds "x", so chat_leave falls back to its default true, while event_sounds
  // keeps the false read from position one.
  EXPECT_TRUE(prefs.audio.chat_leave);
  EXPECT_FALSE(prefs.power.auto_suspend);
  // Because 15.0 is refused, the expected 15 here can only be the field's default.
  EXPECT_EQ(prefs.power.suspend_minutes, 15U);  // 15.0 is not an integer
  EXPECT_EQ(prefs.power.lid_close_action, PowerAction::Lock);
  // A string cannot be read as the display section at all, so the whole section takes its
  // defaults.
  EXPECT_EQ(prefs.display, DisplayPrefs{});
  // Only the null channel falls back; automatic and last_checked keep the values read.
  EXPECT_EQ(prefs.updates, (UpdatePrefs{.automatic = false, .last_checked = "today"}));
  EXPECT_TRUE(prefs.notifications.do_not_disturb);
  // Focus is given in array form, so true and 60 fill the first two fields and the rest stay at
  // their defaults.
  EXPECT_EQ(prefs.notifications.focus, (FocusSchedule{.enabled = true, .start_minute = 60}));
  AppNotificationRule rule;
  rule.badges = true;
  // The string "high" is refused for priority, which keeps its default, while badges from the same
  // rule is kept.
  EXPECT_EQ(prefs.notifications.per_app.at("b"), rule);
}

// Empty text, non-JSON, an array, null, truncated text and a string holding a raw escaped byte
// must all give the defaults for both readers.
TEST(DecodePreferences, TextThatIsNotAnObjectGivesDefaults) {
  for (const char* text : {"", "not json", "[1,2]", "null", R"({"audio":)", "{\"input\":{\"compose_key\":\"\xff\"}}"}) {
    EXPECT_EQ(decode_preferences(text), normalised_defaults()) << text;
    EXPECT_EQ(decode_locale(text), Locale{}) << text;
  }
  // Nesting beyond 128 levels counts as text that does not parse.
  const auto nested = [](int levels) {
    // The outer object counts as one level. nested(127) is therefore 128 levels and parses, so the
    // audio section is read; nested(128) is 129 levels and the whole text is refused, so
    // event_sounds is back at its default true.
    return R"({"audio":{"event_sounds":false,"chat_join":true,"chat_leave":true},"x":)" + std::string(levels, '[') +
           std::string(levels, ']') + "}";
  };
  EXPECT_FALSE(decode_preferences(nested(127)).audio.event_sounds);
  EXPECT_TRUE(decode_preferences(nested(128)).audio.event_sounds);
}

// Enum names match case exactly. With "h12" only time_format falls back and the currency from the
// same object is kept, while a null section gives the default locale.
TEST(DecodePreferences, LocaleIsItsOwnSection) {
  EXPECT_EQ(decode_locale(R"({"locale":{"time_format":"H12","currency":"JPY"}})"),
            (Locale{.currency = Currency::JPY, .time_format = TimeFormat::H12}));
  EXPECT_EQ(decode_locale(R"({"locale":{"time_format":"h12","currency":"JPY"}})"), Locale{.currency = Currency::JPY});
  EXPECT_EQ(decode_locale(R"({"locale":null})"), Locale{});
}

// The written text, byte for byte.
struct GoldenRow {
  std::string existing;
  const char* golden;
};

TEST(MergePreferences, WritesTheGoldenText) {
  Preferences prefs = normalised_defaults();
  // Blank text counts as no file, so empty and whitespace-only input must both produce
  // new_file.json.
  const GoldenRow rows[] = {
      {"", "new_file.json"},
      {" \n", "new_file.json"},
      {fixture("foreign_keys.json"), "foreign_keys_merged.json"},
  };
  for (const auto& row : rows) {
    // The same defaults are merged onto every existing text. Any failure stops the test and prints
    // the merge's reason.
    const auto merged = merge_preferences_json(prefs, row.existing);
    ASSERT_TRUE(merged.has_value()) << merged.error();
    expect_golden(row.golden, *merged);
  }
}

// Text that is not a JSON object may be another program's: it is refused, never replaced.
TEST(MergePreferences, RefusesTextThatIsNotAJsonObject) {
  // The opening {"x": takes columns 1 to 5, so the 128th bracket sits at column 133. That bracket
  // is the 129th level once the object is counted, which is where the reason says the limit is
  // exceeded.
  const auto nested = "{\"x\":" + std::string(200, '[') + std::string(200, ']') + "}";
  // The NUL row passes an explicit length of 7, so the string keeps the NUL and the bytes after it
  // rather than ending at the NUL.
  const std::pair<std::string, const char*> rows[] = {
      {"this is not json", "expected ident at line 1 column 2"},
      {R"({"version":1,"foreign":{"keep":tr)", "EOF while parsing a value at line 1 column 33"},
      {R"([{"foreign":1}])", "the file holds JSON that is not an object"},
      {nested, "recursion limit exceeded at line 1 column 133"},
      {std::string("{}\0junk", 7), "the file holds a NUL byte"},
  };
  for (const auto& [existing, reason] : rows) {
    const auto merged = merge_preferences_json(normalised_defaults(), existing);
    ASSERT_FALSE(merged.has_value()) << existing;
    EXPECT_EQ(merged.error(), reason) << existing;
    // The locale merge must refuse the same texts; its reason is not compared.
    EXPECT_FALSE(merge_locale_json(Locale{}, existing).has_value()) << existing;
  }
}

TEST(MergePreferences, ChangedValuesAndTheLocaleMerge) {
  Preferences prefs = normalised_defaults();
  // A quote, a tab and a control character force the writer to escape them, and the round trip
  // below must restore them exactly.
  prefs.audio.output_device = "Line \"out\"\t\x01";
  prefs.audio.balance = 0.7F;
  prefs.display.scale = 1e20;
  prefs.input.keyboard_layouts = {"us", "de(nodeadkeys)"};
  prefs.notifications.per_app["b.app"].priority = true;
  prefs.notifications.per_app["a.app"].muted_until = 1700000000;
  // Merging onto empty text writes a new file's worth of text, which is compared with its own
  // golden file.
  const auto merged = merge_preferences_json(prefs, "");
  ASSERT_TRUE(merged.has_value()) << merged.error();
  expect_golden("changed_values.json", *merged);
  // Decoding the written text must give back exactly prefs. Every escape, the 32-bit balance, the
  // 1e20 scale and both per-app rules must therefore read back unchanged.
  EXPECT_EQ(decode_preferences(*merged), prefs);

  // The locale is merged onto the text from the first merge, so that golden file holds the
  // preferences alongside the new locale section.
  const auto with_locale = merge_locale_json(Locale{.date_format = DateFormat::EU}, *merged);
  ASSERT_TRUE(with_locale.has_value()) << with_locale.error();
  expect_golden("changed_values_with_locale.json", *with_locale);
  const auto new_locale_file = merge_locale_json(Locale{}, "");
  // value() throws if this merge failed, which fails the test even without an ASSERT.
  expect_golden("new_locale_file.json", new_locale_file.value());
}

TEST(MergePreferences, RefusesTextThatIsNotUtf8) {
  Preferences prefs;
  // compose_key holds bytes that the reason below names as not UTF-8. The failure is reported with
  // the section that held them.
  prefs.input.compose_key = std::string("\xc3(");
  const auto merged = merge_preferences_json(prefs, "{}");
  ASSERT_FALSE(merged.has_value());
  EXPECT_EQ(merged.error(), "could not write the input preferences: they hold text that is not UTF-8");
}

TEST(ValidateUnitInterval, AcceptsZeroToOne) {
  // Both ends of the range are accepted and returned unchanged. Values below 0, above 1, infinity
  // and NaN, which compares false with both bounds, get one fixed reason.
  for (double ok : {0.0, 0.5, 1.0}) EXPECT_EQ(validate_unit_interval(ok).value(), ok);
  for (double bad : {-0.1, 1.0000001, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    const auto result = validate_unit_interval(bad);
    ASSERT_FALSE(result.has_value()) << bad;
    EXPECT_EQ(result.error(), "input value must be between 0.0 and 1.0");
  }
}

}  // namespace
}  // namespace settings::preferences
