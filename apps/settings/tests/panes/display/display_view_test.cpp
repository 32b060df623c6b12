// The Displays page built from the pane's state: the list of displays, the output cards, the
// transaction card, the brightness card, the bindings of its controls, and the card following the
// display transaction in the frame loop without other input.
#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "display_stand_in.h"
#include "orvo_log/log.h"
#include "orvo_ui/wake.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/card.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/toggle.h"

namespace settings::panes::display::testing {
namespace {

using actions::DisplayOperation;
using panes::testing::find_widget;
using panes::testing::PaneInALoop;
using panes::testing::texts_of;
using State = hw::DisplayTransactionState;

// Whole-text match: a text that only contains `text` does not count.
bool shows(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The placeholder of the dropdown with this id; none when there is no such dropdown.
std::optional<std::string> placeholder(orvo_ui::Widget& root, std::string_view id) {
  // Null both when no widget has this id and when the widget found is not a Dropdown; either way
  // the result is empty.
  auto* dropdown = dynamic_cast<orvo_ui::Dropdown*>(find_widget(root, id));
  if (!dropdown) return std::nullopt;
  // The placeholder is read back as the dropdown's accessibility label.
  return dropdown->accessibility()->label;
}

// The texts of each card of the page, by card title.
std::map<std::string, std::vector<std::string>> cards_of(orvo_ui::Widget& root) {
  // Walks the widget tree depth first; at a Card it takes every text inside it, the first as the
  // title key and the rest as the value, and does not descend further, so a card inside a card is
  // folded into the outer one. A card with no texts is skipped; a second card with the same title
  // replaces the first.
  std::map<std::string, std::vector<std::string>> cards;
  std::function<void(orvo_ui::Widget&)> walk = [&](orvo_ui::Widget& widget) {
    if (dynamic_cast<orvo_ui::Card*>(&widget)) {
      auto texts = texts_of(widget);
      if (!texts.empty()) cards[texts.front()] = std::vector(texts.begin() + 1, texts.end());
      return;
    }
    for (orvo_ui::Widget* child : widget.children_mut()) walk(*child);
  };
  walk(root);
  return cards;
}

// A page of the pane in the offscreen loop, tall enough to hold every card.
struct Page {
  // A 900 × 3000 loop lays out the whole page at once, so cards far down are built and found by
  // id.
  explicit Page(Mounted& mounted) : loop(*mounted.pane, 900, 3000), pane(*mounted.pane) {}
  std::vector<std::string> texts() { return texts_of(pane); }
  PaneInALoop loop;
  DisplayPane& pane;
};

// A built-in panel with one mode; Studio with HDR, VRR and three profiles, one of them ("bare")
// without a display name; Office, which has no HDR and carries a note; and Spare, which is not
// connected.
constexpr std::string_view kThreeOutputs = R"({"outputs": [
  {"connector": "eDP-1", "built_in": true, "modes": [{"width": 1920, "height": 1080, "refresh_mhz": 60000}]},
  {"connector": "HDMI-A-1", "display_name": "Studio", "hdr_available": true, "hdr_capable": true,
   "vrr_capable": true, "color_profiles": ["srgb", "p3", "bare"],
   "color_profile_names": {"srgb": "sRGB", "p3": "Display P3"},
   "modes": [{"width": 3840, "height": 2160, "refresh_mhz": 60000}],
   "current_mode": {"width": 3840, "height": 2160, "refresh_mhz": 60000}},
  {"connector": "DP-1", "display_name": "Office", "hdr_capable": false, "hdr_note": "Needs a newer cable"},
  {"connector": "DP-2", "display_name": "Spare", "connected": false}]})";

TEST(DisplayView, DisplaysCardStatusLinesAndCaptions) {
  {
    // No outputs at all gives the "no displays" sentence.
    Mounted mounted(R"({"outputs": []})");
    Page page(mounted);
    EXPECT_TRUE(shows(page.texts(), "No displays detected on this device."));
  }
  {
    // A layout that cannot be read says so; it does not claim there are no displays.
    Mounted mounted(R"({"outputs": []})", true, [](Mounted&, DisplayServices& services) {
      services.load_snapshot = []() -> std::expected<settings_store::DisplayHardwareSnapshot, std::string> {
        return std::unexpected(std::string("no display snapshot and no DRM devices to read outputs from"));
      };
    });
    Page page(mounted);
    EXPECT_EQ(cards_of(page.pane)["Displays"], (std::vector<std::string>{std::string(kDisplaysUnreadable)}));
  }
  {
    // Two connected outputs: the built-in one is primary, and the caption invites a second
    // display.
    Mounted mounted(kTwoOutputs);
    Page page(mounted);
    EXPECT_EQ(cards_of(page.pane)["Displays"],
              (std::vector<std::string>{"Built-in display", "Active \u00b7 primary", "Studio", "Active",
                                        "Connect a second display to extend or mirror your screen."}));
  }
  // A saved config that disables eDP-1 and makes HDMI-A-1 primary moves the "primary" mark to
  // Studio and shows the built-in panel as Disabled.
  hw::DisplayConfig config;
  config.outputs["eDP-1"].enabled = false;
  config.outputs["HDMI-A-1"].primary = true;
  Mounted mounted(kThreeOutputs, true, [config](Mounted&, DisplayServices& services) {
    services.load_config = [config] { return config; };
  });
  Page page(mounted);
  // With Spare present but unplugged, the caption speaks of a free port instead of a second
  // display.
  EXPECT_EQ(cards_of(page.pane)["Displays"],
            (std::vector<std::string>{"Built-in display", "Disabled", "Office", "Active", "Studio",
                                      "Active \u00b7 primary",
                                      "Connect a display to a free port to extend or mirror your screen."}));
}

TEST(DisplayView, OutputCardsFollowWhatEachOutputOffers) {
  Mounted mounted(kThreeOutputs);
  Page page(mounted);
  auto cards = cards_of(page.pane);
  // Spare is disconnected, so the three connected outputs get cards and Spare does not.
  EXPECT_FALSE(cards.contains("Spare")) << "a card per connected output only";
  // The built-in panel offers neither HDR nor VRR and has no colour profiles, so each of these
  // rows shows why.
  EXPECT_EQ(cards["Built-in display"],
            (std::vector<std::string>{"Use this display", "Primary display", "Scale", "Position", "Mirroring",
                                      "Resolution & refresh rate", "Rotation", "HDR", "Not supported by this display",
                                      "Variable refresh rate", "Not supported by this display", "Colour profile",
                                      "System default \u00b7 no valid ICC profiles detected"}));
  // eDP-1 has no current_mode, so its mode dropdown shows Preferred; Studio's shows the label of
  // its current 3840×2160 at 60000 mHz mode.
  EXPECT_EQ(placeholder(page.pane, "display.output.eDP-1.mode"), "Preferred");
  EXPECT_EQ(placeholder(page.pane, "display.output.HDMI-A-1.mode"), (hw::OutputMode{3840, 2160, 60000}.label()));
  EXPECT_TRUE(shows(cards["Office"], "Compositor capability data unavailable"));
  EXPECT_TRUE(shows(cards["Office"], "Needs a newer cable"));
  EXPECT_TRUE(shows(cards["Studio"], "Display support detected; compositor output support unavailable"));
  EXPECT_NE(dynamic_cast<orvo_ui::Toggle*>(find_widget(page.pane, "settings.display.HDMI-A-1.hdr")), nullptr);
  auto* profiles = dynamic_cast<orvo_ui::Dropdown*>(find_widget(page.pane, "display.output.HDMI-A-1.color_profile"));
  ASSERT_NE(profiles, nullptr);
  // Only profiles with a display name become choices, each as "name · id"; "bare" has none and is
  // left out, and System default always comes first.
  EXPECT_EQ(profiles->choices(),
            (std::vector<std::string>{"System default", "sRGB \u00b7 srgb", "Display P3 \u00b7 p3"}));
  auto* position = dynamic_cast<orvo_ui::Dropdown*>(find_widget(page.pane, "display.output.DP-1.position"));
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->choices().size(), 1u + 4 * 2);
  EXPECT_EQ(placeholder(page.pane, "display.output.DP-1.mirror"), "Extend workspace");
}

TEST(DisplayView, TransactionCardByState) {
  // Apply stands first in the card in every state but the trial's, live only with a layout staged;
  // during the trial Revert now takes its place and Keep comes after the countdown.
  enum class Apply { None, Rested, Live };
  struct Case {
    std::optional<State> state;
    bool staged;
    std::string_view title;
    std::string_view caption;
    Apply apply;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, "Display configuration", "No unapplied display changes.", Apply::Rested},
      {std::nullopt, true, "Apply display changes",
       "The layout is staged, not active. Applying it starts a 15-second safety test; closing Settings cannot cancel "
       "the automatic restore.",
       Apply::Live},
      {State::Kept, false, "Display configuration", "No unapplied display changes.", Apply::Rested},
      {State::ConfirmRequested, false, "Applying display configuration",
       "The compositor is validating and applying the output plan\u2026", Apply::Rested},
      {State::Rejected, false, "Display change was not applied", "The compositor rejected this output plan.", Apply::Rested},
      {State::Rejected, true, "Display change was not applied", "The compositor rejected this output plan.", Apply::Live},
      {State::AwaitingConfirmation, false, "Keep this display configuration?",
       "Every display should be visible. Restoring the previous layout in 0 seconds unless you keep this one.",
       Apply::None},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.title);
    orvo_ui::wake::install(nullptr);  // the previous case's loop shut the wake down
    Mounted mounted(kTwoOutputs, true, [&](Mounted&, DisplayServices& services) {
      std::optional<hw::DisplayTransaction> transaction;
      // The transaction has id 7 and no deadline, so in the trial case the countdown reads 0
      // seconds, as countdown_seconds gives 0 for a missing deadline.
      if (test.state) transaction = hw::DisplayTransaction{7, *test.state, std::nullopt, std::nullopt};
      services.load_transaction = [transaction] {
        return std::expected<std::optional<hw::DisplayTransaction>, std::string>(transaction);
      };
    });
    if (test.staged) {
      // Staging a scale change through the operation makes Apply live; the status must first
      // report the staged sentence.
      const std::string key = mounted.run(DisplayOperation::SetOutputScale{"HDMI-A-1", "150%"});
      ASSERT_EQ(mounted.harness.status(), ended(true, key, std::string(kStagedSentence)));
    }
    Page page(mounted);
    auto cards = cards_of(page.pane);
    // On failure, the message lists the titles that were found, separated by "; ".
    ASSERT_TRUE(cards.contains(std::string(test.title))) << [&] {
      std::string titles;
      for (const auto& [title, texts] : cards) titles += title + "; ";
      return titles;
    }();
    const auto& texts = cards[std::string(test.title)];
    EXPECT_TRUE(shows(texts, test.caption));
    auto* apply = find_widget(page.pane, "settings.display.apply");
    EXPECT_EQ(apply != nullptr, test.apply != Apply::None);
    if (apply) {
      // Apply's label is the card's first text; only a rejected plan with a new layout staged on
      // top of it asks to test the newly edited layout.
      EXPECT_EQ(texts.front(), test.state == State::Rejected && test.staged ? "Test the newly edited layout"
                                                                           : "Test staged layout");
      EXPECT_EQ(apply->is_enabled(), test.apply == Apply::Live);
    }
    auto* keep = find_widget(page.pane, "settings.display.keep");
    auto* revert = find_widget(page.pane, "settings.display.revert");
    // Keep and Revert exist only during the trial, which is exactly when Apply is gone.
    EXPECT_EQ(keep != nullptr, test.apply == Apply::None);
    EXPECT_EQ(revert != nullptr, test.apply == Apply::None);
    if (keep && revert) {
      EXPECT_EQ(texts.front(), "Something is wrong");
      // Revert's lower edge lies above Keep's upper edge, so Revert stands first in the card.
      EXPECT_LT(revert->get_rect().y1, keep->get_rect().y0) << "Revert now first, where Apply stood";
    }
  }
}

TEST(DisplayView, CountdownCountsAnyPartOfASecond) {
  // Arguments are (deadline, now). 2001 ms left rounds up to 3 s and exactly 2000 ms gives 2; a
  // deadline already past, or none at all, gives 0.
  EXPECT_EQ(countdown_seconds(10'000 + 2'001, 10'000), 3u);
  EXPECT_EQ(countdown_seconds(10'000 + 2'000, 10'000), 2u);
  EXPECT_EQ(countdown_seconds(9'000, 10'000), 0u);
  EXPECT_EQ(countdown_seconds(std::nullopt, 10'000), 0u);
}

TEST(DisplayView, WithoutASensorTheValueRowStandsInForTheToggle) {
  // Without a sensor, the automatic brightness toggle gives way to a text row that says why.
  Mounted mounted(kTwoOutputs, true, [](Mounted& m, DisplayServices&) { m.machine->sensor = false; });
  Page page(mounted);
  EXPECT_EQ(cards_of(page.pane)["Brightness"],
            (std::vector<std::string>{"Automatic brightness", "No ambient-light sensor detected", "Brightness",
                                      "Night light", "Night light warmth",
                                      "Night Light applies a whole-desktop colour transform. Automatic brightness "
                                      "follows the kernel ambient-light sensor with smoothing and a deadband."}));
  // The toggle is gone, while the brightness slider and both night light controls stay.
  EXPECT_EQ(find_widget(page.pane, "settings.display.auto_brightness"), nullptr);
  EXPECT_NE(find_widget(page.pane, "settings.display.brightness"), nullptr);
  EXPECT_NE(find_widget(page.pane, "settings.display.night_light"), nullptr);
  EXPECT_NE(find_widget(page.pane, "display.night_light_temperature"), nullptr);
}

TEST(DisplayView, EveryControlOfAFullPageHasItsBinding) {
  // Captures the log for the test's duration, so the warnings raised while the page is built can
  // be inspected.
  orvo_log::CaptureScope log;
  Mounted mounted(kThreeOutputs, true, [](Mounted&, DisplayServices& services) {
    // A trial 10 s from its deadline together with a staged change brings every control onto one
    // page: output cards, Keep and Revert, and the brightness controls.
    services.load_transaction = [] {
      return std::expected<std::optional<hw::DisplayTransaction>, std::string>(
          hw::DisplayTransaction{3, State::AwaitingConfirmation, std::nullopt, hw::unix_ms() + 10'000});
    };
  });
  mounted.run(DisplayOperation::SetOutputScale{"HDMI-A-1", "150%"});
  Page page(mounted);
  // A binding warning would be logged as Warn, so none at all means every control found its
  // binding.
  for (const auto& event : log.events()) EXPECT_NE(event.level, orvo_log::Level::Warn) << event.message;
  EXPECT_NE(find_widget(page.pane, "settings.display.auto_brightness"), nullptr);
}

TEST(DisplayView, AnOutputWithTooManyModesGetsAnUnboundDropdownAndOneWarning) {
  std::string modes;
  // 130 distinct modes, widths 1000 to 1129 at 720 and 60000 mHz; each one after the first is
  // preceded by a comma, and the doubled braces are fmt's escape for literal braces.
  for (int i = 0; i < 130; ++i) {
    modes += fmt::format("{}{{\"width\": {}, \"height\": 720, \"refresh_mhz\": 60000}}", i ? "," : "", 1000 + i);
  }
  orvo_log::CaptureScope log;
  Mounted mounted(fmt::format(R"({{"outputs": [{{"connector": "DP-1", "modes": [{}]}}]}})", modes));
  Page page(mounted);
  auto* dropdown = dynamic_cast<orvo_ui::Dropdown*>(find_widget(page.pane, "display.output.DP-1.mode"));
  ASSERT_NE(dropdown, nullptr);
  // The dropdown still lists all 130 modes, even though its action could not be bound.
  EXPECT_EQ(dropdown->choices().size(), 130u);
  // Exactly one warning for the output, not one per mode.
  EXPECT_EQ(log.count("output mode action is part of the resource contract"), 1u);
}

TEST(DisplayView, TheCardFollowsTheTransactionAndCountsDownWithoutInput) {
  StandIn stand_in;
  Mounted mounted("", /*reporting=*/false, [&](Mounted& m, DisplayServices&) { stand_in.start(m.harness.home()); });
  Page page(mounted);
  mounted.put("display.output.HDMI-A-1.scale", orvo_doc::ScalarValue::str("150%"));
  // Two frames take in the staged scale before Apply is looked up.
  page.loop.frame();
  page.loop.frame();
  auto* apply = find_widget(page.pane, "settings.display.apply");
  ASSERT_NE(apply, nullptr);
  page.loop.click(*apply);

  const auto caption = [&]() -> std::optional<std::string> {
    auto cards = cards_of(page.pane);
    auto found = cards.find("Keep this display configuration?");
    if (found == cards.end()) return std::nullopt;
    for (const auto& text : found->second) {
      if (text.starts_with("Every display should be visible.")) return text;
    }
    return std::nullopt;
  };
  std::optional<std::string> first;
  // Up to 500 × 10 ms, about 5 s, of frames alone, with no clicks or keys, until the trial card
  // shows its countdown sentence.
  for (int i = 0; i < 500 && !first; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    page.loop.frame();
    first = caption();
  }
  ASSERT_TRUE(first.has_value()) << "the card turned without input";
  // The pane asks the loop to wake it again, which is what keeps the countdown moving without
  // input.
  EXPECT_TRUE(page.pane.next_wake_deadline().has_value()) << "the loop is asked back";
  std::optional<std::string> later = first;
  // Up to 300 × 10 ms, about 3 s, which spans at least one change of the shown seconds, since they
  // change once per second.
  for (int i = 0; i < 300 && later == first; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    page.loop.frame();
    later = caption();
  }
  ASSERT_TRUE(later.has_value());
  EXPECT_NE(*later, *first) << "the seconds moved";
}

}  // namespace
}  // namespace settings::panes::display::testing
