/*
 * ProgressBar draws a rounded track with an optional label above it. In determinate mode it fills
 * part of the track for the fraction. In indeterminate mode it sweeps a segment timed from the
 * steady clock, or shows a still translucent fill when motion is reduced. Setters clamp their
 * input and set redraw_ only on a real change. needs_redraw is also true while animating, and
 * collect_damage then reports the whole rect. Accessibility exposes a percentage and a numeric
 * range only in determinate mode.
 */
#include "orvo_ui/widgets/progress_bar.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "widgets/node_support.h"
#include "widgets/state_colours.h"

namespace orvo_ui {
namespace {

double clamp_fraction(double fraction) {
  // NaN gives 0 because NaN > 0 is false, +inf gives 1 and -inf gives 0; std::clamp alone does not
  // handle NaN.
  if (!std::isfinite(fraction)) return fraction > 0 ? 1.0 : 0.0;
  return std::clamp(fraction, 0.0, 1.0);
}

}  // namespace

ProgressBar::ProgressBar(double fraction) : fraction_(clamp_fraction(fraction)) {}

ProgressBar ProgressBar::indeterminate() {
  // Starting from fraction 0 keeps fraction_ defined, so a later set_indeterminate(false) shows an
  // empty track.
  ProgressBar bar(0);
  bar.indeterminate_ = true;
  return bar;
}

ProgressBar ProgressBar::with_label(std::string label) && {
  label_ = std::move(label);
  return std::move(*this);
}

ProgressBar ProgressBar::with_animation_suppressed(bool suppressed) && {
  animation_suppressed_ = suppressed;
  return std::move(*this);
}

void ProgressBar::set_fraction(double fraction) {
  double clamped = clamp_fraction(fraction);
  // An unchanged fraction still goes through while indeterminate, because any set_fraction call
  // also leaves indeterminate mode.
  if (clamped == fraction_ && !indeterminate_) return;
  fraction_ = clamped;
  indeterminate_ = false;
  redraw_ = true;
}

void ProgressBar::set_indeterminate(bool indeterminate) {
  if (indeterminate == indeterminate_) return;
  indeterminate_ = indeterminate;
  redraw_ = true;
}

void ProgressBar::set_animation_suppressed(bool suppressed) {
  if (suppressed == animation_suppressed_) return;
  animation_suppressed_ = suppressed;
  redraw_ = true;
}

bool ProgressBar::needs_redraw() const { return redraw_ || animating(); }

NodeId ProgressBar::build_layout(LayoutTree& tree, LayoutContext&, NodeMap& nodes) {
  Style style;
  // Shrinking is allowed so the bar can narrow in a tight row; its natural width comes from
  // measure.
  style.flex_shrink = 1;
  return node_support::measured_leaf(tree, style, nodes, *this);
}

Size ProgressBar::measure(KnownSize known, AvailableSize, TextRenderer& text) {
  float height = kTrackHeight;
  if (label_) {
    const float size = text.renderer_input_style(TextStyle{kLabelSize});
    // The label's line height plus kLabelGap is added to the track height; width is kDefaultWidth
    // unless the layout fixes it.
    height += text.measure(*label_, false, size, 0).height + kLabelGap;
  }
  return {known.width.value_or(kDefaultWidth), known.height.value_or(height)};
}

void ProgressBar::apply_layout(const LayoutTree& tree, NodeId node, double x, double y) {
  rect_ = node_support::laid_out_rect(tree, node, x, y);
}

void ProgressBar::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PresenceContext&) {
  if (label_) {
    const float size = text.renderer_input_style(TextStyle{kLabelSize});
    const float width = static_cast<float>(rect_.width());
    // A max width of 0 leaves the label unconstrained; only a label wider than the bar is limited
    // to the bar's width. For example, a 150-wide label on a 120-wide bar gets 120, and an 80-wide
    // label gets 0.
    const float max_width = text.measure(*label_, false, size, 0).width > width ? width : 0.0f;
    text.draw_text(scene, *label_, false, size, max_width, theme.secondary_text,
                   transform * Affine::translate(rect_.x0, rect_.y0));
  }
  // The track is pinned to the bottom of the rect, leaving the space above it for the label.
  const Rect track{rect_.x0, rect_.y1 - kTrackHeight, rect_.x1, rect_.y1};
  const double radius = kTrackHeight / 2.0;
  const state_colours::TrackColours colours = state_colours::track_colours(theme);
  scene.fill(RoundedRect::from_rect(track, radius), colours.rest, transform);
  if (!indeterminate_) {
    if (fraction_ > 0) {
      // The filled width is the track width times the fraction; for example, 200 × 0.25 gives 50
      // from the left edge.
      Rect done{track.x0, track.y0, track.x0 + track.width() * fraction_, track.y1};
      scene.fill(RoundedRect::from_rect(done, radius), colours.value, transform);
    }
    return;
  }
  if (animation_suppressed_ || theme.reduce_motion) {
    // Reduced motion: a still, softer bar says "busy" without moving.
    scene.fill(RoundedRect::from_rect(track, radius), colours.value.with_alpha(110), transform);
    return;
  }
  using namespace std::chrono;
  const auto millis = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // phase runs from 0 to just under 1 over each kSweepMillis period of the clock, so every bar in
  // the same period is at the same point.
  const double phase = static_cast<double>(millis % kSweepMillis) / kSweepMillis;
  const double segment = track.width() * 0.3;
  // The segment is 30% of the track. Its start moves from one segment left of the track at phase 0
  // to the right end at phase 1, so it slides in and out. For example, on a track 100 wide, the
  // segment is 30 and the start moves from x0−30 to x0+100.
  const double start = track.x0 - segment + phase * (track.width() + segment);
  // The segment is clipped to the track; near either end its width can be zero or negative, and
  // then nothing is filled.
  Rect moving{std::max(start, track.x0), track.y0, std::min(start + segment, track.x1), track.y1};
  if (moving.width() > 0) scene.fill(RoundedRect::from_rect(moving, radius), colours.value, transform);
}

void ProgressBar::collect_damage(std::vector<Rect>& damage) const {
  if (needs_redraw()) damage.push_back(rect_);
}

// A zero rect means apply_layout has not yet placed the bar.
bool ProgressBar::is_layout_dirty() const { return node_support::is_zero(rect_); }

std::optional<AccessibilityNode> ProgressBar::accessibility() const {
  AccessibilityNode node = AccessibilityNode{}.with_label(label_.value_or("Progress"));
  if (!indeterminate_) {
    // The fraction is rounded to a whole percent, e.g. 0.666 becomes "67%", while numeric_value
    // keeps the exact 0–1 value.
    node = std::move(node).with_value(std::to_string(static_cast<int>(std::lround(fraction_ * 100))) + "%");
    node.numeric_value = fraction_;
    node.min_value = 0.0;
    node.max_value = 1.0;
  }
  return node;
}

}  // namespace orvo_ui
