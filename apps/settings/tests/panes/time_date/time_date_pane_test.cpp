/*
 * Tests for the Time & date page and for how its facts are read. They cover the texts derived from
 * TimeDateFacts, facts read from a time service started on a test bus along with a zone table and
 * saved locale under a test home, and the page's layout with and without map coordinates. They
 * also cover facts read on a worker, the section's bindings, and zone choices made on the map with
 * the keyboard or the pointer. The map tests wrap the page in InvocationRecorder, so each chosen
 * zone is kept as a control invocation instead of being dispatched. Tests that change TZ or
 * DBUS_SYSTEM_BUS_ADDRESS save the old value and restore it themselves.
 */
#include <stdlib.h>

#include <algorithm>
#include <future>

#include <gtest/gtest.h>

#include "catalogues/section_bindings.h"
#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/widgets/single_child.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/time_date/time_date_pane.h"
#include "panes/time_date/time_zone_map.h"
#include "preferences/preferences_file.h"

namespace settings::panes::time_date {
namespace {

using os_actions::time::Reported;
using testing::PaneHome;
using testing::PaneInALoop;

// Exact match on a whole text, so a sentence that only contains the wanted words does not count.
bool shows(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Lays the pane out once (offscreen) and answers the texts it shows.
std::vector<std::string> texts_after_layout(TimeDatePane& pane) {
  // Constructing the loop lays the pane out. The texts are read while the loop is alive, before it
  // is torn down at return.
  PaneInALoop ui(pane, 1280, 800);
  return testing::texts_of(pane);
}

// The root of a loop that keeps the control invocations for the test instead of dispatching them.
class InvocationRecorder final : public orvo_ui::SingleChild {
 public:
  // Becomes the loop's root, so every invocation the pane queues passes through
  // take_control_invocation below.
  explicit InvocationRecorder(std::unique_ptr<orvo_ui::Widget> pane) : SingleChild(std::move(pane)) {}
  std::string_view type_name() const override { return "InvocationRecorder"; }
  std::string_view name() const override { return "InvocationRecorder"; }
  // A single-column flex container, so the wrapped pane gets the same room it would have as the
  // root.
  orvo_ui::NodeId build_layout(orvo_ui::LayoutTree& tree, orvo_ui::LayoutContext& context,
                               orvo_ui::NodeMap& nodes) override {
    orvo_ui::Style style;
    style.direction = orvo_ui::FlexDirection::Column;
    return build_with_style(style, tree, context, nodes);
  }
  void apply_layout(const orvo_ui::LayoutTree& tree, orvo_ui::NodeId node, double x, double y) override {
    apply_with_child(tree, node, x, y);
  }
  void draw(orvo_ui::Scene& scene, orvo_ui::Affine transform, orvo_ui::TextRenderer& text,
            const orvo_ui::Theme& theme, const orvo_ui::PresenceContext& presence) override {
    child_->draw_with_presence(scene, transform, text, theme, presence);
  }
  // Drains every pending invocation from the child into taken, in order, and answers nullopt so
  // the loop itself never dispatches one. With this, one Enter or click can be checked to produce
  // exactly one entry.
  std::optional<orvo_actions::ControlInvocation> take_control_invocation() override {
    while (auto invocation = child_->take_control_invocation()) taken.push_back(std::move(*invocation));
    return std::nullopt;
  }
  // Filled only by take_control_invocation. The tests read it after each key press or click.
  std::vector<orvo_actions::ControlInvocation> taken;
};

// Two zones with Paris current. Paris is map entry 0 and Tokyo entry 1, which is why the map tests
// project index 1 and expect Right from Paris to choose Asia/Tokyo.
TimeDateFacts paris_facts() {
  TimeDateFacts facts;
  facts.current_zone = "Europe/Paris";
  facts.zones = {"Asia/Tokyo", "Europe/Paris"};
  facts.map_entries = {TimeZoneEntry{"Europe/Paris", "Europe", "Paris", 48'866'667, 2'333'333},
                       TimeZoneEntry{"Asia/Tokyo", "Asia", "Tokyo", 35'654'444, 139'744'722}};
  return facts;
}

// One row of the synchronisation table: the reported state, whether automatic time is on, the
// server if any, and the two texts expected from them.
struct SourceCase {
  Reported synchronised;
  bool automatic;
  std::optional<std::string> server;
  const char* synchronization;
  const char* source;
};

// The synchronisation text depends on both the reported state and the automatic flag: Off with
// automatic on reads as waiting, while Off with automatic off reads as disabled. The source text
// shows the server only when one is reported.
TEST(TimeDateTexts, SynchronizationAndSource) {
  const SourceCase cases[] = {
      {Reported::On, true, "ntp.example.org", "Synchronized", "ntp.example.org"},
      {Reported::Off, true, std::nullopt, "Waiting for synchronization", "Not reported by the active NTP provider"},
      {Reported::Off, false, std::nullopt, "Automatic time is disabled", "Not reported by the active NTP provider"},
      {Reported::Unreported, true, std::nullopt, "Not reported by the time service",
       "Not reported by the active NTP provider"},
  };
  for (const auto& c : cases) {
    TimeDateFacts facts;
    facts.status.synchronised = c.synchronised;
    facts.status.server = c.server;
    facts.automatic = c.automatic;
    EXPECT_EQ(synchronization_text(facts), c.synchronization);
    EXPECT_EQ(source_text(facts), c.source);
  }
}

TEST(TimeDateFacts, ReadFromTheTimeServiceTheSavedLocaleAndTzdata) {
  PaneHome home;
  // Zone table and zone files are written under the test home; the two map entries counted below
  // come from these two rows.
  home.write("usr/share/zoneinfo/zone1970.tab", "FR\t+4852+00220\tEurope/Paris\nJP\t+353916+1394441\tAsia/Tokyo\n");
  home.write("usr/share/zoneinfo/Europe/Paris", "TZif");
  home.write("usr/share/zoneinfo/Asia/Tokyo", "TZif");
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", "timedated", "--parameters",
                     R"({"NTP": true, "Timezone": "Asia/Tokyo"})");
  // Reads synchronously from the service started above with NTP on and Tokyo as its zone.
  const auto facts = read_time_date_facts();
  EXPECT_EQ(facts.current_zone, "Asia/Tokyo");
  EXPECT_TRUE(facts.automatic);
  // No locale was saved here, so the 24-hour clock is the default.
  EXPECT_TRUE(facts.h24);
  EXPECT_EQ(facts.map_entries.size(), 2u);
  EXPECT_TRUE(std::find(facts.zones.begin(), facts.zones.end(), "Asia/Tokyo") != facts.zones.end());
  EXPECT_EQ(synchronization_text(facts), "Synchronized");
  EXPECT_EQ(source_text(facts), "Not reported by the active NTP provider");
}

TEST(TimeDateFacts, AutomaticTimeSwitchedOffAtTheService) {
  PaneHome home;
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.timedate1", "--template", "timedated", "--parameters",
                     R"({"NTP": false, "Timezone": "Europe/Paris"})");
  // With no zone table under this root, the zone list falls back to just the service's current
  // zone.
  const auto facts = read_time_date_facts();
  EXPECT_FALSE(facts.automatic);
  EXPECT_EQ(facts.current_zone, "Europe/Paris");
  EXPECT_EQ(facts.zones, (std::vector<std::string>{"Europe/Paris"}));  // no tzdata under this root
  EXPECT_TRUE(facts.map_entries.empty());
  EXPECT_EQ(synchronization_text(facts), "Automatic time is disabled");
}

TEST(TimeDateFacts, NoServiceOnTheBusGivesTheUnreportedTexts) {
  PaneHome home;
  ORVO_STAND_IN_BUS(bus);
  // A saved 12-hour preference is what makes h24 false below, even though the service does not
  // answer.
  preferences::Locale locale;
  locale.time_format = preferences::TimeFormat::H12;
  ASSERT_TRUE(preferences::save_locale_preferences(locale).has_value());
  const auto facts = read_time_date_facts();
  ASSERT_TRUE(facts.status.unanswered);
  EXPECT_EQ(facts.status.unanswered->text, "the time service is not running");
  EXPECT_FALSE(facts.automatic);  // a service that does not answer does not have automatic time on
  EXPECT_FALSE(facts.h24);
  // Europe/Amsterdam is the zone reported when the service gives none. The next test shows the
  // same fallback with no bus at all.
  EXPECT_EQ(facts.current_zone, "Europe/Amsterdam");
  EXPECT_TRUE(facts.map_entries.empty());
  EXPECT_EQ(synchronization_text(facts), "Not reported by the time service");
}

TEST(TimeDateFacts, NoBusAtAllGivesTheFallbacks) {
  PaneHome home;
  // Points the system bus at a socket that does not exist. The variable is restored right after
  // the read, so later tests see the original address.
  const char* saved = ::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string saved_address = saved ? saved : "";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (home.root() / "no-bus").native()).c_str(), 1);
  const auto facts = read_time_date_facts();
  if (saved) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_address.c_str(), 1);
  } else {
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  EXPECT_FALSE(facts.automatic);
  EXPECT_EQ(facts.current_zone, "Europe/Amsterdam");
  EXPECT_EQ(facts.zones, (std::vector<std::string>{"Europe/Amsterdam"}));
  EXPECT_EQ(synchronization_text(facts), "Not reported by the time service");
  EXPECT_EQ(source_text(facts), "Not reported by the active NTP provider");
}

TEST(TimeDatePane, ShowsTheClockAndTheMapCard) {
  auto facts = paris_facts();
  facts.status.synchronised = Reported::On;
  TimeDatePane pane(std::move(facts));
  const auto texts = texts_after_layout(pane);
  for (const char* text : {"Clock", "Set time automatically", "24-hour clock", "Time zone", "Current time",
                           "Current date", "Display", "Clock format", "24-hour", "Time-zone map",
                           "Automatic time source", "Synchronized", "Not reported by the active NTP provider"}) {
    EXPECT_TRUE(shows(texts, text)) << text;
  }
  EXPECT_TRUE(shows(texts,
                    "Showing 2 installed zones with coordinates published by tzdata. This chooses a zone; it does not "
                    "detect your location. Aliases remain in the selector."));
  EXPECT_EQ(pane.pane_descriptor(),
            (orvo_ui::PaneDescriptor{"time-date", "Time & date", "Change time and date preferences"}));
}

TEST(TimeDatePane, TwelveHourClockAndNoCoordinates) {
  // TZ is pinned to UTC and tzset is called, so now_clock formats a known zone. Both are restored
  // at the end of the test.
  const char* saved = ::getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  auto facts = paris_facts();
  facts.h24 = false;
  // Without map entries the page shows the no-coordinates sentence, and the map takes no keyboard
  // focus.
  facts.map_entries.clear();
  TimeDatePane pane(std::move(facts));
  const auto texts = texts_after_layout(pane);
  EXPECT_TRUE(shows(texts, "12-hour"));
  EXPECT_TRUE(shows(texts, "This tzdata installation does not publish map coordinates. The searchable selector "
                           "remains complete; Orvo does not guess your location."));
  // Passing false asks for the 12-hour form, which ends in AM or PM.
  const auto clock = os_actions::time::now_clock(false);
  ASSERT_TRUE(clock.has_value());
  EXPECT_TRUE(clock->ends_with("AM") || clock->ends_with("PM")) << *clock;
  auto* toggle = dynamic_cast<orvo_ui::Toggle*>(testing::find_widget(pane, "time.h24"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->value());
  auto* map = dynamic_cast<TimeZoneMap*>(testing::find_widget(pane, "time.timezone-map"));
  ASSERT_NE(map, nullptr);
  EXPECT_FALSE(map->is_focusable());
  if (saved) {
    ::setenv("TZ", saved_tz.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(TimeDatePane, ReadsItsFactsOnAWorkerAndShowsThemWhenTheyArrive) {
  // The shared future is copied into the reader, so the worker blocks in read_status until release
  // is set. This keeps the page in its reading state long enough to check it.
  std::promise<void> release;
  auto released = release.get_future().share();
  LocalTimeFacts local;
  local.service_zones = {"Asia/Tokyo", "Europe/Paris"};
  local.zone_table = "FR\t+4852+00220\tEurope/Paris\nJP\t+353916+1394441\tAsia/Tokyo\n";
  auto pane = TimeDatePane::reading(local, {.read_status = [released] {
                                             released.wait();
                                             os_actions::time::TimeSyncStatus status;
                                             status.zone = "Europe/Paris";
                                             return status;
                                           }});
  PaneInALoop ui(*pane, 1280, 800);
  EXPECT_TRUE(shows(testing::texts_of(*pane), kReadingFacts));
  // The map only appears once facts have arrived.
  EXPECT_EQ(testing::find_widget(*pane, "time.timezone-map"), nullptr);
  release.set_value();
  ASSERT_TRUE(ui.frames_until([&] { return pane->facts().has_value(); }));
  EXPECT_EQ(pane->facts()->current_zone, "Europe/Paris");
  EXPECT_EQ(pane->facts()->map_entries.size(), 2u);
  // Facts are taken in one frame and drawn in the next, so one more frame is needed before the
  // reading text is gone and the map is found.
  ui.frame();
  EXPECT_FALSE(shows(testing::texts_of(*pane), kReadingFacts));
  EXPECT_NE(testing::find_widget(*pane, "time.timezone-map"), nullptr);
}

TEST(TimeDatePane, TheSectionPublishesItsThreeBindings) {
  EXPECT_TRUE(catalogues::time_date_toggle_binding("automatic-time").has_value());
  EXPECT_TRUE(catalogues::time_date_toggle_binding("24-hour").has_value());
  EXPECT_TRUE(catalogues::time_date_choice_binding("timezone").has_value());
}

TEST(TimeDatePane, KeyboardOnTheMapQueuesTheChosenZone) {
  auto recorder = InvocationRecorder(std::make_unique<TimeDatePane>(paris_facts()));
  PaneInALoop ui(recorder, 1280, 800);
  auto* map = dynamic_cast<TimeZoneMap*>(testing::find_widget(recorder, "time.timezone-map"));
  ASSERT_NE(map, nullptr);
  // Tabs until the map has focus, at most eight times, so a map that never takes focus fails the
  // assert instead of looping.
  for (int i = 0; i < 8 && !map->has_focus(); ++i) ui.press(orvo_ui::NamedKey::Tab);
  ASSERT_TRUE(map->has_focus());
  // From Paris, Right moves to Tokyo, and Enter queues it as one timezone invocation.
  ui.press(orvo_ui::NamedKey::Right);
  ui.press(orvo_ui::NamedKey::Enter);
  ASSERT_EQ(recorder.taken.size(), 1u);
  EXPECT_EQ(recorder.taken[0].action, "timezone");
  EXPECT_EQ(recorder.taken[0].args_json, R"({"choice":"Asia/Tokyo"})");
}

TEST(TimeDatePane, ClickingADotQueuesItsZone) {
  auto recorder = InvocationRecorder(std::make_unique<TimeDatePane>(paris_facts()));
  PaneInALoop ui(recorder, 1280, 800);
  auto* map = dynamic_cast<TimeZoneMap*>(testing::find_widget(recorder, "time.timezone-map"));
  ASSERT_NE(map, nullptr);
  // Index 1 is Tokyo in paris_facts, so the pointer lands on its dot and hover reports 1.
  const orvo_ui::Point tokyo = map->project(1);
  ui.point_at(tokyo);
  EXPECT_EQ(map->hovered(), 1u);
  ui.click(*map);  // moves nothing: the release is taken at the pointer's last position
  ASSERT_EQ(recorder.taken.size(), 1u);
  EXPECT_EQ(recorder.taken[0].args_json, R"({"choice":"Asia/Tokyo"})");
}

}  // namespace
}  // namespace settings::panes::time_date
