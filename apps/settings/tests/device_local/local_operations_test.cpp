/*
 * Tests the keyboard-source, input and time-and-date operations of the device-local layer. The
 * `apply_*` functions change an `InputPrefs` in memory against a layout catalogue and return a
 * message or an error. The `run_*` functions do the same against the preferences file in a
 * `TempHome` and return a `LocalOutcome` of success, message and, where a call failed, a
 * `Failure`. Time operations go over the system bus to a mocked `timedate1` service, whose call
 * log shows which operations reached it.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sdbus-c++/sdbus-c++.h>

#include "device_local/local_operations.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "preferences/preferences_file.h"
#include "temp_home.h"

namespace settings::device_local {
namespace {

using namespace settings::actions;
using preferences::InputPrefs;
using testing::TempHome;

// Operations name layouts by display name ("German") while the preferences store ids ("de"). This
// holds the lambda itself, not its result, so the list is built whenever the catalogue is invoked.
const KeyboardLayoutCatalogue kCatalogue = [] {
  return std::vector<settings_store::hardware::KeyboardLayout>{{"us", "English (US)"},
                                          {"de", "German"},
                                          {"fr", "French"},
                                          {"es", "Spanish"},
                                          {"it", "Italian"},
                                          {"de:nodeadkeys", "German (no dead keys)"}};
};

// Builds input preferences holding only the given source ids and the id in use.
InputPrefs with_sources(std::vector<std::string> sources, std::string in_use) {
  InputPrefs input;
  input.keyboard_layouts = std::move(sources);
  input.keyboard_layout = std::move(in_use);
  return input;
}

// Reads back the file a `run_*` call wrote and returns its "input" object. Both `value()` and `at`
// throw if the file or section is missing.
nlohmann::json input_section(const TempHome& home) {
  return nlohmann::json::parse(home.read_preferences().value()).at("input");
}

// Each row gives the operation, the starting list and source in use, the expected message, and the
// list and source in use afterwards. Refused rows must leave both untouched. The rows show that at
// most four sources are active, that a huge `MoveDown` index does not wrap round, and that the
// last source cannot be removed. When the source in use is removed, the entry now at its index
// takes over, or the new last entry.
TEST(KeyboardSources, ChangesToTheListAndTheSourceInUse) {
  struct Row {
    KeyboardSourceOperation operation;
    std::vector<std::string> sources;
    std::string in_use;
    std::string message;
    std::vector<std::string> sources_after;
    std::string in_use_after;
  };
  using K = KeyboardSourceOperation;
  const std::vector<Row> rows{
      // Adding makes the new source the one in use.
      {K::Add{"German"}, {"us"}, "us", "keyboard input source added", {"us", "de"}, "de"},
      {K::Add{"German"}, {"us", "de"}, "us", "keyboard input source is already active", {"us", "de"}, "us"},
      {K::Add{"Klingon"}, {"us"}, "us", "keyboard input source is no longer installed", {"us"}, "us"},
      {K::Add{"Italian"}, {"us", "de", "fr", "es"}, "us",
       "the maximum number of keyboard input sources is already active", {"us", "de", "fr", "es"}, "us"},
      {K::MoveUp{1}, {"us", "de"}, "us", "keyboard input source moved up", {"de", "us"}, "us"},
      {K::MoveUp{0}, {"us", "de"}, "us", "keyboard input source can no longer move up", {"us", "de"}, "us"},
      {K::MoveDown{0}, {"us", "de"}, "us", "keyboard input source moved down", {"de", "us"}, "us"},
      {K::MoveDown{1}, {"us", "de"}, "us", "keyboard input source can no longer move down", {"us", "de"}, "us"},
      {K::MoveDown{std::numeric_limits<std::uint64_t>::max()}, {"us", "de"}, "us",
       "keyboard input source can no longer move down", {"us", "de"}, "us"},
      // Removing the source in use at the last position: the new last entry takes over.
      {K::Remove{2}, {"us", "de", "fr"}, "fr", "keyboard input source removed", {"us", "de"}, "de"},
      // In the middle: the entry that moved into its place.
      {K::Remove{1}, {"us", "de", "fr"}, "de", "keyboard input source removed", {"us", "fr"}, "fr"},
      {K::Remove{0}, {"us", "de"}, "de", "keyboard input source removed", {"de"}, "de"},
      {K::Remove{0}, {"us"}, "us", "keyboard input source can no longer be removed", {"us"}, "us"},
      {K::Remove{5}, {"us", "de"}, "us", "keyboard input source can no longer be removed", {"us", "de"}, "us"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    InputPrefs input = with_sources(row.sources, row.in_use);
    auto applied = apply_keyboard_source_operation(input, row.operation, kCatalogue);
    // The result is either a success message or an error message, and either is compared with the
    // row's expected text.
    EXPECT_EQ(applied ? *applied : applied.error(), row.message) << "row " << i;
    EXPECT_EQ(input.keyboard_layouts, row.sources_after) << "row " << i;
    EXPECT_EQ(input.keyboard_layout, row.in_use_after) << "row " << i;
  }
}

// The whole file is compared before and after, so a refused add must not rewrite it at all.
TEST(KeyboardSources, FifthSourceIsRefusedAndTheFileIsUnchanged) {
  TempHome home;
  home.write_preferences(
      R"({"version": 1, "input": {"keyboard_layout": "us", "keyboard_layouts": ["us", "de", "fr", "es"]}})");
  const auto before = home.read_preferences();
  auto outcome = run_keyboard_source_operation(KeyboardSourceOperation::Add{"Italian"}, kCatalogue);
  EXPECT_EQ(outcome, (LocalOutcome{false, "the maximum number of keyboard input sources is already active"}));
  EXPECT_EQ(home.read_preferences(), before);
}

// The `run_*` form also saves the source in use that the removal moved to "de".
TEST(KeyboardSources, RemovingTheActiveLastSourceIsSaved) {
  TempHome home;
  home.write_preferences(R"({"input": {"keyboard_layout": "fr", "keyboard_layouts": ["us", "de", "fr"]}})");
  auto outcome = run_keyboard_source_operation(KeyboardSourceOperation::Remove{2}, kCatalogue);
  EXPECT_EQ(outcome, (LocalOutcome{true, "keyboard input source removed"}));
  const auto input = input_section(home);
  EXPECT_EQ(input.at("keyboard_layouts"), nlohmann::json::parse(R"(["us", "de"])"));
  EXPECT_EQ(input.at("keyboard_layout"), "de");
}

// Each row starts from the same preferences, which must compare equal afterwards. "French" is in
// the catalogue but not in the list, so it gets a different message from "Klingon", which is in
// neither.
TEST(InputOperations, ValuesLabelsAndTheirFailures) {
  struct Row {
    InputOperation operation;
    std::string message;
  };
  using I = InputOperation;
  const std::string out_of_range = "input value must be between 0.0 and 1.0";
  const std::vector<Row> rows{
      {I::SetTouchpadPointerSpeed{1.5}, out_of_range},
      {I::SetMousePointerSpeed{std::numeric_limits<double>::quiet_NaN()}, out_of_range},
      {I::SetKeyRepeat{-0.1}, out_of_range},
      {I::SetAccelerationProfile{"Linear"}, "unsupported acceleration profile"},
      {I::SetComposeKey{"Scroll Lock"}, "unsupported compose key"},
      {I::SetActiveSource{"Klingon"}, "keyboard input source is no longer installed"},
      {I::SetActiveSource{"French"}, "keyboard input source is not active on this device"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    InputPrefs input = with_sources({"us", "de"}, "us");
    const InputPrefs before = input;
    auto applied = apply_input_operation(input, rows[i].operation, kCatalogue);
    ASSERT_FALSE(applied.has_value()) << "row " << i;
    EXPECT_EQ(applied.error(), rows[i].message) << "row " << i;
    EXPECT_EQ(input, before) << "row " << i;
  }

  // Successful changes map labels to stored values, for example "Flat" to "flat", and return a
  // per-setting message.
  InputPrefs input = with_sources({"us", "de"}, "us");
  EXPECT_EQ(apply_input_operation(input, I::SetActiveSource{"German"}, kCatalogue), "active keyboard source updated");
  EXPECT_EQ(input.keyboard_layout, "de");
  EXPECT_EQ(apply_input_operation(input, I::SetAccelerationProfile{"Flat"}, kCatalogue), "pointer acceleration updated");
  EXPECT_EQ(input.accel_profile, "flat");
  EXPECT_EQ(apply_input_operation(input, I::SetMousePointerSpeed{1.0}, kCatalogue), "mouse speed updated");
  EXPECT_EQ(input.mouse_pointer_speed, 1.0);
}

// Setting the overall key repeat clears the separate delay and rate, which load back as empty.
TEST(InputOperations, KeyRepeatClearsTheFinerDelayAndRate) {
  TempHome home;
  home.write_preferences(R"({"input": {"key_repeat": 0.2, "key_repeat_delay_ms": 300, "key_repeat_rate_hz": 40}})");
  EXPECT_EQ(run_input_operation(InputOperation::SetKeyRepeat{0.75}, kCatalogue),
            (LocalOutcome{true, "key repeat updated"}));
  const auto saved = preferences::load_preferences().input;
  EXPECT_EQ(saved.key_repeat, 0.75);
  EXPECT_EQ(saved.key_repeat_delay_ms, std::nullopt);
  EXPECT_EQ(saved.key_repeat_rate_hz, std::nullopt);
}

// The label "Right Super" is stored as "rwin". "Disabled" either drops the key or writes null, and
// both load as no compose key.
TEST(InputOperations, ComposeKeyIsSetAndDisabledInTheFile) {
  TempHome home;
  EXPECT_EQ(run_input_operation(InputOperation::SetComposeKey{"Right Super"}, kCatalogue),
            (LocalOutcome{true, "compose key updated"}));
  EXPECT_EQ(input_section(home).at("compose_key"), "rwin");
  EXPECT_EQ(run_input_operation(InputOperation::SetComposeKey{"Disabled"}, kCatalogue),
            (LocalOutcome{true, "compose key updated"}));
  const auto input = input_section(home);
  EXPECT_TRUE(!input.contains("compose_key") || input.at("compose_key").is_null()) << input.dump();
  EXPECT_EQ(preferences::load_preferences().input.compose_key, std::nullopt);
}

// The failed read makes the operation fail with a prefixed message and leaves the directory in
// place rather than writing over it.
TEST(InputOperations, AFileThatCannotBeReadIsNotReplaced) {
  TempHome home;
  std::filesystem::create_directories(home.preferences_path());  // a directory where the file belongs
  auto outcome = run_input_operation(InputOperation::SetTapToClick{false}, kCatalogue);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_TRUE(outcome.message.starts_with("could not persist input preferences: ")) << outcome.message;
  EXPECT_TRUE(std::filesystem::is_directory(home.preferences_path()));
}

// The methods the time service stand-in was asked, in order (dbusmock's own call log).
std::vector<std::string> time_service_calls() {
  // A failure to open the bus or to fetch the log comes back as a single bracketed entry, so any
  // comparison with an expected method list fails and shows why.
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return {"<no bus>"};
  using Call = sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>;
  auto calls = bus->call<std::vector<Call>>({"org.freedesktop.timedate1", "/org/freedesktop/timedate1"},
                                            "org.freedesktop.DBus.Mock", "GetCalls", std::chrono::seconds(5));
  if (!calls) return {"<" + calls.error().text() + ">"};
  std::vector<std::string> methods;
  // Each log entry is a tuple whose second field is the method name; the other fields are ignored.
  for (const auto& call : std::get<0>(*calls)) methods.push_back(call.get<1>());
  return methods;
}

// `SetUp` writes a `zone1970.tab` under the temporary home listing two zones. Zone checks read
// this file, so a zone absent from it is refused.
class TimeDateOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.write("usr/share/zoneinfo/zone1970.tab",
                "# comment\nDE\t+5230+01322\tEurope/Berlin\nUS\t+404251-0740023\tAmerica/New_York\n");
  }
  TempHome home_;
};

// The unknown zone is refused before any bus call, leaving the log empty. The valid zone then adds
// exactly one `SetTimezone` call.
TEST_F(TimeDateOperations, UnknownZoneNeverReachesTheTimeService) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", "timedated");
  EXPECT_EQ(run_time_date_operation(TimeDateOperation::SetTimezone{"Mars/Olympus_Mons"}),
            (LocalOutcome{false, "time zone is not available on this device"}));
  EXPECT_EQ(time_service_calls(), std::vector<std::string>{});

  EXPECT_EQ(run_time_date_operation(TimeDateOperation::SetTimezone{"Europe/Berlin"}),
            (LocalOutcome{true, "time zone updated"}));
  EXPECT_EQ(time_service_calls(), std::vector<std::string>{"SetTimezone"});
  EXPECT_EQ(run_time_date_operation(TimeDateOperation::SetAutomaticTime{true}),
            (LocalOutcome{true, "automatic time updated"}));
}

// The bus is present but no time service answers on it, so calls fail with the NotRunning kind,
// and the outcome carries that `Failure`. Once the zone table is removed, even a listed zone is
// refused without reaching the bus, and that outcome is compared without a `Failure`.
TEST_F(TimeDateOperations, MissingServiceAndMissingTzdata) {
  ORVO_STAND_IN_BUS(bus);
  // The failure keeps the kind it had where the call failed.
  const orvo_runtime::Failure missing{orvo_runtime::FailureKind::NotRunning, "the time service is not running",
                                      "the time service"};
  EXPECT_EQ(run_time_date_operation(TimeDateOperation::SetAutomaticTime{false}),
            (LocalOutcome{false, "automatic time could not be changed: the time service is not running", missing}));
  EXPECT_EQ(run_time_date_operation(TimeDateOperation::SetTimezone{"Europe/Berlin"}),
            (LocalOutcome{false, "time zone could not be changed: the time service is not running", missing}));
  std::filesystem::remove(home_.root() / "usr/share/zoneinfo/zone1970.tab");
  EXPECT_EQ(run_time_date_operation(TimeDateOperation::SetTimezone{"Europe/Berlin"}),
            (LocalOutcome{false, "time zone is not available on this device"}));
}

// No bus is set up here. False selects the 12-hour clock and true the 24-hour clock, both saved in
// the locale preferences.
TEST_F(TimeDateOperations, HourCycleIsSavedInTheLocaleSection) {
  EXPECT_EQ(run_time_date_operation(TimeDateOperation::SetHourCycle{false}),
            (LocalOutcome{true, "clock format updated"}));
  EXPECT_EQ(preferences::load_locale_preferences().time_format, preferences::TimeFormat::H12);
  EXPECT_EQ(run_time_date_operation(TimeDateOperation::SetHourCycle{true}), (LocalOutcome{true, "clock format updated"}));
  EXPECT_EQ(preferences::load_locale_preferences().time_format, preferences::TimeFormat::H24);
}

}  // namespace
}  // namespace settings::device_local
