#pragma once
// Fitting one line of text into a width without cutting it at the end: the start and the end stay,
// the middle gives way to an ellipsis.
#include <string>
#include <string_view>

#include "orvo_ui/text.h"

namespace orvo_ui::text_fit {

// The text itself when it fits `width` at `size`; otherwise its longest shortening of the form
// start + "…" + end (the start keeps the extra character when the kept count is odd) that fits.
std::string shorten_middle(TextRenderer& text, std::string_view line, float size, float width, bool bold = false);

// The width of the widest word (a run without spaces or line feeds) of the text at `size`.
float widest_word(TextRenderer& text, std::string_view content, float size, bool bold = false);

}  // namespace orvo_ui::text_fit
