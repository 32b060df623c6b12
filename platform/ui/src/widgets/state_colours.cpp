/*
 * Chooses switch, track and thumb colours from a theme, comparing each part that shows state with
 * what it is drawn on against kStateContrast and switching to another colour or form when it falls
 * short. Dimming for disabled controls is applied only after those choices.
 */
#include "widgets/state_colours.h"

#include "widgets/control_support.h"

namespace orvo_ui::state_colours {
namespace {

// Of the two, the colour that stands out more from `fill`.
Color clearer_on(Color fill, Color first, Color second) {
  return contrast_ratio(first, fill) >= contrast_ratio(second, fill) ? first : second;
}

}  // namespace

SwitchColours switch_colours(const Theme& theme, bool on, bool enabled) {
  SwitchColours colours;
  if (on) {
    colours.track = theme.accent;
    colours.knob = theme.accent_text;
    // An on switch keeps the accent text on the accent when they contrast enough. Otherwise it
    // takes whichever of the text or background colour stands out more.
    if (contrast_ratio(colours.knob, colours.track) < kStateContrast) {
      colours.knob = clearer_on(colours.track, theme.text, theme.background);
    }
  } else {
    colours.track = theme.surface_border;
    colours.knob = theme.text;
    // An off switch whose text-coloured knob would vanish into the border fill becomes hollow:
    // filled with the surface and outlined in the knob's colour.
    if (contrast_ratio(colours.knob, colours.track) < kStateContrast) {
      colours.track = theme.surface;
      colours.outline = colours.knob;
    }
  }
  // Dimming comes last, so the contrast checks above are made on the theme's full colours.
  if (!enabled) {
    colours.track = control_support::dimmed(colours.track);
    colours.knob = control_support::dimmed(colours.knob);
    if (colours.outline) colours.outline = control_support::dimmed(*colours.outline);
  }
  return colours;
}

TrackColours track_colours(const Theme& theme) {
  TrackColours colours{theme.surface_border, theme.accent};
  // Half way to the surface the border colour parts from an accent as light as itself.
  if (contrast_ratio(colours.rest, colours.value) < kStateContrast / 2) {
    // The bar here is half of kStateContrast, 1.5; alpha 128 mixes the border roughly evenly with
    // the surface.
    colours.rest = composite(colours.rest.with_alpha(128), theme.surface);
  }
  return colours;
}

SliderColours slider_colours(const Theme& theme, bool enabled) {
  SliderColours colours{track_colours(theme), theme.text};
  if (!enabled) {
    // The rest part of the track keeps its colour.
    colours.track.value = control_support::dimmed(colours.track.value);
    colours.thumb = control_support::dimmed(colours.thumb);
  }
  return colours;
}

}  // namespace orvo_ui::state_colours
