#pragma once
// A click given again at the spot of the first, after the gaps people leave: at once, as in a
// double-click; a little later, to be sure; after a look; and a button clicked on and on. The script
// lines go to the window's own script runner, in real time, with nothing settled beforehand.
#include <ostream>
#include <string>

#include "orvo_ui/geometry.h"

namespace settings::panes::testing {

struct SecondClick {
  const char* name;
  int gap_ms = 0;
  // Clicks in all, the first included.
  int clicks = 2;
};

// How a failing case names itself.
inline void PrintTo(const SecondClick& click, std::ostream* out) { *out << click.name; }

inline constexpr SecondClick kSecondClicks[] = {
    {"again_after_150ms", 150, 2},
    {"again_after_700ms", 700, 2},
    {"again_after_1500ms", 1500, 2},
    {"four_times_1s_apart", 1000, 4},
};

// A click at a point of the window (layout points at scale 1).
inline std::string click_line(orvo_ui::Point at) {
  return "click " + std::to_string(static_cast<int>(at.x)) + " " + std::to_string(static_cast<int>(at.y));
}

// The clicks after the first, each after its gap, then time for what they started to show.
inline std::string second_click_script(orvo_ui::Point at, const SecondClick& click) {
  std::string lines;
  for (int i = 1; i < click.clicks; ++i) lines += "sleep " + std::to_string(click.gap_ms) + "\n" + click_line(at) + "\n";
  return lines + "sleep 800\n";
}

}  // namespace settings::panes::testing
