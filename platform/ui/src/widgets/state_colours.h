#pragma once
// The colours that show a control's state: a switch's knob and track, a slider's thumb and the part
// of its track (or a progress bar's) up to the value. Each theme's own colours are used where they stand out from what
// they are drawn on; where they would not (black-and-white high contrast would draw a switch that is
// off white on white), the control takes a form that still shows its state.
#include <optional>

#include "orvo_ui/geometry.h"
#include "orvo_ui/theme.h"

namespace orvo_ui::state_colours {

// The least contrast a part that shows state keeps against what it is drawn on.
inline constexpr double kStateContrast = 3.0;

struct SwitchColours {
  // Fills the pill behind the knob.
  Color track;
  // Drawn round the pill when it is hollow (filled with the surface it sits on).
  std::optional<Color> outline;
  Color knob;
};

// A switch that is on is filled with the accent, one that is off with the border colour; a knob
// that would not stand out from that fill finds a colour that does, and an off switch whose fill
// would hide its knob is drawn hollow, outlined in the knob's colour. A disabled switch is dimmed.
SwitchColours switch_colours(const Theme& theme, bool on, bool enabled);

struct TrackColours {
  // The track beyond the value.
  Color rest;
  // The track from its start up to the value.
  Color value;
};

// A slider's or a progress bar's track: up to the value in the accent, beyond it in the border
// colour, drawn fainter when the two would look alike.
TrackColours track_colours(const Theme& theme);

struct SliderColours {
  TrackColours track;
  Color thumb;
};

// The track as above (its value part dimmed when disabled) and the thumb in the text colour.
SliderColours slider_colours(const Theme& theme, bool enabled);

}  // namespace orvo_ui::state_colours
