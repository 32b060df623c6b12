// Every control shows its state in every theme: what marks it (a switch's knob and track, a slider's
// value, a selection, the focus ring) stands out from what it is drawn on, also in black-and-white
// high contrast.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../widgets/page_harness.h"
#include "orvo_ui/published_cell.h"
#include "orvo_ui/theme.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/toggle.h"
#include "widgets/state_colours.h"

namespace orvo_ui {
namespace {

using state_colours::kStateContrast;

std::vector<Theme> every_theme() {
  std::vector<Theme> themes{Theme::dark(), Theme::light(), Theme::high_contrast()};
  for (std::string_view name : kThemeNames) themes.push_back(*Theme::named(name));
  return themes;
}

TEST(StateContrast, ASwitchKnobStandsOutFromItsTrackInEveryTheme) {
  for (const Theme& theme : every_theme()) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(theme.name + (on ? " on" : " off"));
      const auto colours = state_colours::switch_colours(theme, on, true);
      const Color track = composite(colours.track, theme.surface);
      EXPECT_GE(contrast_ratio(colours.knob, track), kStateContrast);
      // An outline, when there is one, marks the pill on its card.
      if (colours.outline) {
        EXPECT_GE(contrast_ratio(*colours.outline, theme.surface), kStateContrast);
      }
      // A switch that is on is filled with a colour that stands out from its card.
      if (on) {
        EXPECT_GE(contrast_ratio(track, theme.surface), kStateContrast);
      }
    }
  }
}

TEST(StateContrast, AValueOnATrackAndTheFocusRingStandOutInEveryTheme) {
  for (const Theme& theme : every_theme()) {
    SCOPED_TRACE(theme.name);
    const auto slider = state_colours::slider_colours(theme, true);
    EXPECT_GE(contrast_ratio(slider.thumb, theme.surface), kStateContrast);
    // The track up to the value (a slider's, a progress bar's) is told from the rest of it.
    const auto track = state_colours::track_colours(theme);
    EXPECT_GE(contrast_ratio(composite(track.value, theme.surface), composite(track.rest, theme.surface)), 1.5);
    EXPECT_GE(contrast_ratio(theme.focus_ring, theme.surface), kStateContrast);
    EXPECT_GE(contrast_ratio(theme.focus_ring, theme.background), kStateContrast);
  }
}

TEST(StateContrast, HighContrastMarksASelectionAtFullStrength) {
  const Theme theme = Theme::high_contrast();
  const SelectionTier selected = selection_tier(theme, true, false, false);
  ASSERT_TRUE(selected.outline.has_value());
  EXPECT_GE(contrast_ratio(composite(*selected.outline, theme.surface), theme.surface), 7.0);
  EXPECT_GE(contrast_ratio(composite(selected.fill, theme.surface), theme.surface), kStateContrast);
  // Its text stays readable on its fill.
  EXPECT_GE(contrast_ratio(theme.text, composite(selected.fill, theme.surface)), 4.5);
  // The other themes keep their quieter selection.
  EXPECT_EQ(selection_tier(Theme::dark(), true, false, false).outline, Theme::dark().accent.with_alpha(90));
}

// What a switch was drawn with: the pill's fill, its outline if any, and the knob.
struct DrawnSwitch {
  Color track;
  std::optional<Color> outline;
  Color knob;
};

// The switches of a scene in drawing order, each a rounded fill, maybe a stroke, then the knob's
// ellipse (a focus ring, drawn after the knob, is not taken).
std::vector<DrawnSwitch> drawn_switches(const Scene& scene) {
  std::vector<DrawnSwitch> found;
  std::optional<DrawnSwitch> open;
  for (const SceneCommand& command : scene.commands()) {
    if (const auto* fill = std::get_if<draw::Fill>(&command)) {
      if (std::holds_alternative<RoundedRect>(fill->shape)) {
        open = DrawnSwitch{fill->color, std::nullopt, {}};
      } else if (std::holds_alternative<Ellipse>(fill->shape) && open) {
        open->knob = fill->color;
        found.push_back(*open);
        open.reset();
      }
    } else if (const auto* stroke = std::get_if<draw::Stroke>(&command); stroke && open) {
      open->outline = stroke->color;
    }
  }
  return found;
}

TEST(HighContrastSwitches, AreDrawnWithAKnobThatDiffersFromItsTrack) {
  Harness h([] {
    auto row = std::make_unique<Row>(Row().with_gap(20));
    for (bool enabled : {true, false}) {
      row->push(Toggle::from_state(PublishedCell<bool>(false)).with_id("off").enabled(enabled));
      row->push(Toggle::from_state(PublishedCell<bool>(true)).with_id("on").enabled(enabled));
    }
    return row;
  });
  const Theme theme = Theme::high_contrast();
  h.page.theme = theme;
  h.page.rebuild();
  h.frame();

  const std::vector<DrawnSwitch> drawn = drawn_switches(h.loop.scene());
  ASSERT_EQ(drawn.size(), 4u);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const bool off = i % 2 == 0;
    const bool enabled = i < 2;
    SCOPED_TRACE(std::string(off ? "off" : "on") + (enabled ? "" : ", disabled"));
    const Color track = composite(drawn[i].track, theme.background);
    const Color knob = composite(drawn[i].knob, track);
    EXPECT_NE(knob, track);
    EXPECT_GE(contrast_ratio(knob, track), enabled ? kStateContrast : 1.5);
    // A switch that is off is an outlined pill, not a white one: its knob shows on the black.
    if (off) {
      ASSERT_TRUE(drawn[i].outline.has_value());
      EXPECT_EQ(track, theme.background);
      EXPECT_GE(contrast_ratio(composite(*drawn[i].outline, theme.background), theme.background), kStateContrast);
    }
  }
}

}  // namespace
}  // namespace orvo_ui
