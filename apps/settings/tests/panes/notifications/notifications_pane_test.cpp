// The Notifications pane against a temporary home: its labels, what it publishes, adopts, commits
// and saves, its delivery badge and its sound row.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/frame_pane.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "harness/stub_programs.h"
#include "media/notification_sound.h"
#include "orvo_doc/document.h"
#include "orvo_ui/widgets/badge.h"
#include "panes/notifications/notifications_pane.h"

namespace settings::panes::notifications {
namespace {

using orvo_doc::ScalarValue;
using testing::PaneHarness;

// Path of the settings file under the temporary home. The fixture writes it before loading, and
// the tests read back what the pane saved there.
constexpr std::string_view kFile = "config/orvo/settings.json";
// The saved file the tests start from. Besides the notifications section it holds other sections
// and keys, and the adoption test checks that a save leaves them as they are. Its start_minute of
// 1290 is 21:30, which is not a listed time, so it is published as 22:00 while the stored minute
// stays 1290.
constexpr std::string_view kSaved =
    R"({"version":1,"notifications":{"do_not_disturb":false,"show_banners":true,"focus":{"enabled":true,)"
    R"("start_minute":1290,"end_minute":420,"weekdays":31,"allow_priority":true}},)"
    R"("appearance":{"theme":"Nord"},"locale":{"currency":"EUR"},"other":{"kept":1}})";

struct PaneFixture : testing::FramePane<NotificationsPane> {
  // An empty file argument writes no settings file at all before the pane loads.
  explicit PaneFixture(std::string_view file = kSaved) {
    if (!file.empty()) harness.home().write(kFile, file);
    // The pane is loaded only after the file is written, so the load reads these saved values.
    pane = NotificationsPane::load();
  }
  bool shows(std::string_view text) {
    testing::PaneInALoop ui(*pane, 1280, 800);
    const auto texts = testing::texts_of(*pane);
    // Only an exact match counts: a text that merely contains the wanted one is not enough.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The text of the "Delivery" badge, the page's only badge.
  std::string delivery_badge() {
    testing::PaneInALoop ui(*pane, 1280, 800);
    std::string found;
    // Walks the whole widget tree recursively; std::function lets the lambda call itself. If the
    // tree held more than one badge, the last one in tree order would win.
    std::function<void(orvo_ui::Widget&)> walk = [&](orvo_ui::Widget& widget) {
      if (auto* badge = dynamic_cast<orvo_ui::Badge*>(&widget)) found = badge->text();
      for (orvo_ui::Widget* child : widget.children_mut()) walk(*child);
    };
    walk(*pane);
    return found;
  }
};

TEST(NotificationLabels, FocusTimesAndDays) {
  // Minutes since midnight and the label each one gets. Minutes that are not on the list of
  // choices take a listed time: 1290 (21:30) reads 22:00, 1260 (21:00) reads 20:00 and 450 (07:30)
  // reads 07:00. 2000, past the end of the day, reads 23:00, just as 1439 does.
  const std::pair<std::uint16_t, std::string_view> times[] = {
      {1290, "22:00"}, {1260, "20:00"}, {2000, "23:00"}, {900, "18:00"}, {0, "00:00"}, {1439, "23:00"}, {450, "07:00"}};
  for (const auto& [minute, label] : times) EXPECT_EQ(focus_time_label(minute), label) << minute;
  // Parsing works the other way only for listed labels. 22:00 gives 22 × 60 = 1320. 21:30, which
  // is not offered, gives no value, and so does a label with a trailing space.
  EXPECT_EQ(parse_focus_time("22:00"), 1320);
  EXPECT_EQ(parse_focus_time("00:00"), 0);
  EXPECT_EQ(parse_focus_time("21:30"), std::nullopt);
  EXPECT_EQ(parse_focus_time("22:00 "), std::nullopt);

  // Only the exact masks 0x1F and 0x60 get their own names. 0, the full mask and any other mask,
  // such as 0x01, all read Every day.
  const std::pair<std::uint8_t, std::string_view> days[] = {
      {0x7F, "Every day"}, {0x00, "Every day"}, {0x1F, "Weekdays"}, {0x60, "Weekends"}, {0x01, "Every day"}};
  for (const auto& [weekdays, label] : days) EXPECT_EQ(focus_days_label(weekdays), label) << int(weekdays);
}

TEST(NotificationLabels, DeliveryState) {
  // Default prefs deliver normally. The steps below show the precedence: Do Not Disturb wins over
  // banners being off, which wins over Active.
  preferences::NotificationPrefs prefs;
  EXPECT_EQ(delivery_state(prefs), "Active");
  prefs.show_banners = false;
  EXPECT_EQ(delivery_state(prefs), "Banners off");
  prefs.do_not_disturb = true;
  EXPECT_EQ(delivery_state(prefs), "Silenced");
}

TEST(NotificationsPane, FirstPassPublishesTheSavedValuesAndSavesNothing) {
  PaneFixture f;
  // The first pass publishes each value twice: under its plain key, and under the .edit key that
  // user choices are written to.
  f.pass();
  EXPECT_EQ(f.get("notifications.focus.start"), ScalarValue::str("22:00"));
  EXPECT_EQ(f.get("notifications.focus.end"), ScalarValue::str("07:00"));
  EXPECT_EQ(f.get("notifications.focus.days"), ScalarValue::str("Weekdays"));
  EXPECT_EQ(f.get("notifications.show_banners"), ScalarValue::boolean(true));
  EXPECT_EQ(f.get("notifications.focus.enabled.edit"), ScalarValue::boolean(true));
  EXPECT_EQ(f.get("notifications.focus.start.edit"), ScalarValue::str("22:00"));
  // Further passes with nothing changed must not save. A pane that wrote its loaded values back
  // would show up here as a save.
  f.pass();
  f.pass();
  EXPECT_EQ(f.pane->saves(), 0u);
  // The stored minute stays as it is until a time is chosen.
  EXPECT_EQ(f.pane->prefs().focus.start_minute, 1290);
  EXPECT_EQ(f.delivery_badge(), "Active");
}

TEST(NotificationsPane, AValueFromOutsideIsAdoptedAndSavedWithoutAnAction) {
  PaneFixture f;
  f.pass();
  // The last action is kept so the test can show that adopting an outside value dispatches none.
  const auto published = f.pane->action_host().last_action;
  // This writes the plain key, not the .edit key, which is how a change from outside the page is
  // made.
  f.put("notifications.show_banners", ScalarValue::boolean(false));
  f.pass();
  EXPECT_FALSE(f.pane->prefs().show_banners);
  EXPECT_EQ(f.get("notifications.show_banners.edit"), ScalarValue::boolean(false));
  EXPECT_EQ(f.pane->action_host().last_action, published);
  // Adoption alone still saves: exactly one save, and it rewrites the whole file.
  EXPECT_EQ(f.pane->saves(), 1u);
  const auto saved = f.saved();
  EXPECT_EQ(saved["notifications"]["show_banners"], false);
  // Every other section and key of the file stays.
  EXPECT_EQ(saved["notifications"]["focus"]["allow_priority"], true);
  EXPECT_EQ(saved["appearance"]["theme"], "Nord");
  EXPECT_EQ(saved["locale"]["currency"], "EUR");
  EXPECT_EQ(saved["other"]["kept"], 1);
  // The badge follows the adopted prefs with no action taken.
  EXPECT_EQ(f.delivery_badge(), "Banners off");

  // Do Not Disturb on top of banners off: the badge takes the stronger state.
  f.put("notifications.do_not_disturb", ScalarValue::boolean(true));
  f.pass();
  EXPECT_EQ(f.delivery_badge(), "Silenced");
}

TEST(NotificationsPane, AChangeMadeWhileThePageWasClosedSurvivesReopeningIt) {
  PaneFixture f;
  f.pass();  // the page's controls now show Do Not Disturb off
  // Dropping the pane means the next change happens while no page is open to see it.
  f.pane.reset();
  // Switched on from outside while the page is closed: the key and the file say on.
  f.put("notifications.do_not_disturb", ScalarValue::boolean(true));
  // Only the one do_not_disturb fragment is replaced. That way the saved file and the published
  // key agree when the page opens again.
  f.harness.home().write(kFile, std::string(kSaved).replace(std::string(kSaved).find("\"do_not_disturb\":false"),
                                                              std::string("\"do_not_disturb\":false").size(),
                                                              "\"do_not_disturb\":true"));
  f.pane = NotificationsPane::load();
  // The .edit key still holds the false that the closed page published. Three passes give it time
  // to be taken as a choice, yet key, prefs and file must all still say on.
  for (int i = 0; i < 3; ++i) f.pass();
  EXPECT_TRUE(f.pane->prefs().do_not_disturb);
  EXPECT_EQ(f.get("notifications.do_not_disturb"), ScalarValue::boolean(true));
  EXPECT_EQ(f.saved()["notifications"]["do_not_disturb"], true);
}

TEST(NotificationsPane, UserChoicesAreCommittedOnceAndSaved) {
  PaneFixture f;
  f.pass();
  const auto published = f.pane->action_host().last_action;
  // Writing the .edit key is a user choice. Unlike adoption, it is committed to the plain key and
  // dispatches a new action.
  f.put("notifications.do_not_disturb.edit", ScalarValue::boolean(true));
  f.pass();
  EXPECT_EQ(f.get("notifications.do_not_disturb"), ScalarValue::boolean(true));
  EXPECT_NE(f.pane->action_host().last_action, published);
  EXPECT_TRUE(f.pane->prefs().do_not_disturb);
  EXPECT_EQ(f.pane->saves(), 1u);
  // A second pass with the same edit value must neither commit again nor save again.
  f.pass();
  EXPECT_EQ(f.pane->saves(), 1u);

  // Both choices are made before one pass, so they are committed in a single save. Choosing Every
  // day stores 0, and 20:00 stores 20 × 60 = 1200.
  f.put("notifications.focus.days.edit", ScalarValue::str("Every day"));
  f.put("notifications.focus.start.edit", ScalarValue::str("20:00"));
  f.pass();
  EXPECT_EQ(f.pane->prefs().focus.weekdays, 0);
  EXPECT_EQ(f.pane->prefs().focus.start_minute, 1200);
  EXPECT_EQ(f.pane->saves(), 2u);
  const auto saved = f.saved();
  EXPECT_EQ(saved["notifications"]["do_not_disturb"], true);
  EXPECT_EQ(saved["notifications"]["focus"]["weekdays"], 0);
  EXPECT_EQ(saved["notifications"]["focus"]["start_minute"], 1200);
}

TEST(NotificationsPane, AnOffListTimeIsAnsweredOnceAndLeavesTheSchedule) {
  PaneFixture f;
  f.pass();
  // 21:30 is not a listed time. It is answered with one save and no more on later passes, and the
  // stored end stays 420 (07:00).
  f.put("notifications.focus.end", ScalarValue::str("21:30"));
  f.pass();
  EXPECT_EQ(f.pane->saves(), 1u);
  for (int pass = 0; pass < 3; ++pass) f.pass();
  EXPECT_EQ(f.pane->saves(), 1u);
  EXPECT_EQ(f.pane->prefs().focus.end_minute, 420);
  // A choice made meanwhile is committed.
  f.put("notifications.focus.end.edit", ScalarValue::str("08:00"));
  f.pass();
  EXPECT_EQ(f.get("notifications.focus.end"), ScalarValue::str("08:00"));
  EXPECT_EQ(f.pane->prefs().focus.end_minute, 480);
  EXPECT_EQ(f.pane->saves(), 2u);
}

TEST(NotificationsPane, TheSoundRowFollowsTheInstalledPlayer) {
  PaneFixture f;
  // The stubs answer in place of the players for as long as this object lives.
  testing::StubPrograms stubs(f.harness.home().root() / "stubs");
  struct Case {
    std::vector<std::string_view> programs;
    std::uint8_t backend;
    std::string_view text;
  };
  // Backend 0 when canberra-gtk-play is there, even alongside pw-play; 1 for pw-play alone; 2 with
  // neither. The sound row text follows the same choice.
  const Case cases[] = {
      {{"canberra-gtk-play", "pw-play"}, 0, "Available through the session sound theme"},
      {{"pw-play"}, 1, "Available through the PipeWire session route"},
      {{}, 2, "Unavailable: install libcanberra or PipeWire sound tools"},
  };
  for (const Case& c : cases) {
    // Both players are removed first, so no stub from the previous case carries into this one.
    stubs.remove("canberra-gtk-play");
    stubs.remove("pw-play");
    for (std::string_view program : c.programs) stubs.answer(program, "");
    EXPECT_EQ(media::notification_sound::sound_backend(), c.backend);
    EXPECT_TRUE(f.shows(c.text)) << c.text;
  }
}

}  // namespace
}  // namespace settings::panes::notifications
