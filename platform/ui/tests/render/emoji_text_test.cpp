// A name holding emoji (a Wi-Fi network's, a device's) is drawn with the colour emoji font, in
// colour, into the same image surfaces the window and its offscreen pictures use.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "orvo_ui/render.h"
#include "orvo_ui/scene.h"
#include "orvo_ui/text.h"

namespace orvo_ui {
namespace {

// Pixels whose channels differ widely: drawn in colour, not in the grey of text on grey.
int coloured_pixels(const Frame& frame) {
  int count = 0;
  for (int y = 0; y < frame.height(); ++y) {
    const std::uint8_t* row = frame.pixels() + y * frame.stride();
    for (int x = 0; x < frame.width(); ++x) {
      const int b = row[4 * x];
      const int g = row[4 * x + 1];
      const int r = row[4 * x + 2];
      const int high = std::max({r, g, b});
      const int low = std::min({r, g, b});
      if (high - low > 60) ++count;
    }
  }
  return count;
}

int draw_and_count(std::string_view name) {
  TextRenderer text(TextRenderer::Metrics::Fonts);
  Scene scene;
  text.draw_text(scene, name, false, 14, 0, Color{230, 230, 230, 255}, Affine::translate(8, 8));
  Frame frame(320, 40);
  render_into(scene, text, frame.pixels(), frame.width(), frame.height(), frame.stride(), 2.0, Color{30, 30, 30, 255});
  if (const char* keep = std::getenv("ORVO_EMOJI_TEST_PNG")) (void)frame.write_png(std::string(keep));
  return coloured_pixels(frame);
}

TEST(EmojiText, ANameWithEmojiIsDrawnInColour) {
  EXPECT_EQ(draw_and_count("Home network"), 0);
  EXPECT_GT(draw_and_count("Home \xF0\x9F\x8F\xA0 network \xF0\x9F\x93\xB6"), 200);
}

}  // namespace
}  // namespace orvo_ui
