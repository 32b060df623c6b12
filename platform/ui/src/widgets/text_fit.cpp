/*
 * Measures and shortens single lines by UTF-8 code point. boundaries lists the byte offset where
 * each code point starts, plus the end. joined builds start + ellipsis + end from a count of kept
 * code points, and shorten_middle bisects on that count using the renderer's widths.
 */
#include "widgets/text_fit.h"

#include <algorithm>
#include <vector>

namespace orvo_ui::text_fit {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

std::vector<std::size_t> boundaries(std::string_view text) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a code point, so every other byte starts one. For "añb"
    // (bytes a, C3, B1, b) this gives 0, 1, 3, 4.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(i);
  }
  out.push_back(text.size());
  return out;
}

std::string joined(std::string_view line, const std::vector<std::size_t>& at, std::size_t keep) {
  const std::size_t characters = at.size() - 1;
  // The extra code point of an odd count goes to the start: keeping 5 of 10 gives the first 3, the
  // ellipsis and the last 2.
  const std::size_t head = (keep + 1) / 2;
  const std::size_t tail = keep - head;
  std::string out(line.substr(0, at[head]));
  out += kEllipsis;
  out += line.substr(at[characters - tail]);
  return out;
}

}  // namespace

std::string shorten_middle(TextRenderer& text, std::string_view line, float size, float width, bool bold) {
  if (text.measure(line, false, size, 0, bold).width <= width) return std::string(line);
  const std::vector<std::size_t> at = boundaries(line);
  const std::size_t characters = at.size() - 1;
  // The most characters kept that still fit, by bisection: fewer always fit no worse.
  std::size_t low = 0;
  // Keeping every character is not tried, since that would be no shortening. An empty line leaves
  // only the ellipsis.
  std::size_t high = characters == 0 ? 0 : characters - 1;
  while (low < high) {
    // Rounding mid up makes low = mid always progress, so the loop ends.
    const std::size_t mid = (low + high + 1) / 2;
    if (text.measure(joined(line, at, mid), false, size, 0, bold).width <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  // If even zero kept characters fail to fit, the bare ellipsis is returned anyway.
  return joined(line, at, low);
}

float widest_word(TextRenderer& text, std::string_view content, float size, bool bold) {
  float widest = 0;
  std::size_t start = 0;
  while (start < content.size()) {
    // A missing separator gives npos, which is capped so the last word is measured. Empty runs
    // between adjacent separators are skipped.
    const std::size_t end = std::min(content.find_first_of(" \n", start), content.size());
    if (end > start) widest = std::max(widest, text.measure(content.substr(start, end - start), false, size, 0, bold).width);
    start = end + 1;
  }
  return widest;
}

}  // namespace orvo_ui::text_fit
