/*
 * Compares the renderer's rounded-rectangle fills with cairo's own. reference paints each shape
 * straight into a frame with cairo, rendered builds a Scene from the same shapes and runs
 * render_into, and differing_pixels counts pixels whose colour bytes differ. The test sends 450
 * random shapes per seed through three scales, renders each set twice so the second pass reuses
 * what the first kept, and repeats once under a clip whose edges fall inside pixels. Every
 * comparison must find no differing pixel.
 */
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "orvo_ui/render.h"
#include "orvo_ui/scene.h"
#include "orvo_ui/text.h"

namespace orvo_ui {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// One fill: the shape in logical units, its colour, and the transform applied before the scale.
struct Placed {
  RoundedRect shape;
  Color color;
  Affine transform;
};

// cairo filling each rounded rectangle in place: what the renderer must draw, however it gets there.
Frame reference(const std::vector<Placed>& shapes, double scale, Color background, std::optional<Rect> clip = {}) {
  Frame frame(kWidth, kHeight);
  // cairo draws straight into the Frame's own pixels, with the Frame's stride, so no copy is
  // needed afterwards.
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(frame.pixels(), CAIRO_FORMAT_RGB24, kWidth, kHeight, frame.stride());
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, background.r / 255.0, background.g / 255.0, background.b / 255.0, 1);
  cairo_paint(cr);
  // Scaling before the clip makes the clip rectangle, like the shapes, use logical units.
  cairo_scale(cr, scale, scale);
  if (clip) {
    cairo_rectangle(cr, clip->x0, clip->y0, clip->width(), clip->height());
    cairo_clip(cr);
  }
  for (const auto& p : shapes) {
    cairo_save(cr);
    cairo_matrix_t m;
    // Only the translation parts m[4] and m[5] are taken, which matches random_shapes, whose
    // transforms are either identity or a translation.
    cairo_matrix_init(&m, 1, 0, 0, 1, p.transform.m[4], p.transform.m[5]);
    cairo_transform(cr, &m);
    const Rect& r = p.shape.rect;
    const double rad = p.shape.radius;
    constexpr double kPi = std::numbers::pi;
    cairo_new_path(cr);
    if (rad <= 0) cairo_rectangle(cr, r.x0, r.y0, r.width(), r.height());
    // A new sub-path keeps the first arc from being joined by a line to any current point.
    if (rad > 0) cairo_new_sub_path(cr);
    if (rad > 0) {
      cairo_arc(cr, r.x1 - rad, r.y0 + rad, rad, -kPi / 2, 0);
      cairo_arc(cr, r.x1 - rad, r.y1 - rad, rad, 0, kPi / 2);
      cairo_arc(cr, r.x0 + rad, r.y1 - rad, rad, kPi / 2, kPi);
      cairo_arc(cr, r.x0 + rad, r.y0 + rad, rad, kPi, 3 * kPi / 2);
      cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, p.color.r / 255.0, p.color.g / 255.0, p.color.b / 255.0, p.color.a / 255.0);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  // The flush makes sure every pixel cairo drew is in the frame before the surface is destroyed
  // and the frame is returned.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return frame;
}

Frame rendered(const std::vector<Placed>& shapes, double scale, Color background, std::optional<Rect> clip = {}) {
  Scene scene;
  // The clip is pushed with the identity transform, so it sits in the same logical units as the
  // reference's clip.
  if (clip) scene.push_clip(*clip, Affine{});
  for (const auto& p : shapes) scene.fill(p.shape, p.color, p.transform);
  if (clip) scene.pop_clip();
  TextRenderer text(TextRenderer::Metrics::Fixed);
  Frame frame(kWidth, kHeight);
  render_into(scene, text, frame.pixels(), kWidth, kHeight, frame.stride(), scale, background);
  return frame;
}

int differing_pixels(const Frame& a, const Frame& b) {
  int differ = 0;
  // Each pixel takes 4 bytes and only the first 3 are compared; with RGB24, cairo leaves the
  // fourth byte unused.
  for (std::size_t i = 0; i < std::size_t(kWidth) * kHeight * 4; i += 4) {
    differ += std::memcmp(a.pixels() + i, b.pixels() + i, 3) != 0;
  }
  return differ;
}

// Many overlapping rounded rectangles at fractional positions, repeated at the same sizes so that
// later fills reuse what earlier ones rasterised, some crossing the frame's edge.
std::vector<Placed> random_shapes(unsigned seed) {
  std::mt19937 random(seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  std::vector<Placed> out;
  for (int i = 0; i < 300; ++i) {
    // Rounding to quarter pixels gives repeated sizes. For example, 13.37 becomes round(53.48) / 4
    // = 13.25.
    const double w = std::round(uniform(2, 60) * 4) / 4;
    const double h = std::round(uniform(2, 40) * 4) / 4;
    // The lower bound of -10 puts some shapes across the frame's left and top edges.
    const double x = uniform(-10, kWidth - 20);
    const double y = uniform(-10, kHeight - 10);
    const Color color{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                      static_cast<std::uint8_t>(random()), i % 7 == 0 ? std::uint8_t(128) : std::uint8_t(255)};
    // Every third shape is translated by a whole number of pixels in x and a fractional amount in
    // y.
    const Affine transform = i % 3 == 0 ? Affine::translate(std::round(uniform(0, 40)), uniform(0, 20)) : Affine{};
    out.push_back({RoundedRect::from_rect(Rect::from_origin_size(x, y, w, h), std::round(uniform(0, 12))), color,
                   transform});
    // The same shape again, moved by whole and by fractional pixels.
    if (i % 2 == 0) out.push_back({RoundedRect::from_rect(Rect::from_origin_size(x + 17, y + 9, w, h), out.back().shape.radius), color, transform});
  }
  return out;
}

TEST(RenderTest, RoundedFillsDrawCairosOwnPixelsAtEveryScale) {
  for (double scale : {1.0, 1.25, 2.0}) {
    for (unsigned seed : {1u, 2u, 3u}) {
      const auto shapes = random_shapes(seed);
      const Color background = Color::rgb(0x202124);
      // Twice: the second frame draws from the masks the first one kept.
      for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(differing_pixels(rendered(shapes, scale, background), reference(shapes, scale, background)), 0)
            << "scale " << scale << ", seed " << seed << ", frame " << frame;
      }
      // A clip whose edges fall inside pixels cuts some of the shapes.
      const Rect clip{10.5, 8.25, 250.75, 150.5};
      EXPECT_EQ(differing_pixels(rendered(shapes, scale, background, clip), reference(shapes, scale, background, clip)), 0)
          << "clipped, scale " << scale << ", seed " << seed;
    }
  }
}

}  // namespace
}  // namespace orvo_ui
