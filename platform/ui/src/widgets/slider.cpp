/*
 * A horizontal slider whose value lives in a published cell, kept within a range and moved in
 * steps of step_. A press captures the pointer and jumps the value to it. Moves update the cell
 * without emitting, and the release emits the settled value. Arrow, Home and End keys and
 * accessibility actions step the value or send it to an end, and they emit only when it changes.
 * Drawing, stepping and storing all clamp the value, so a cell holding an out-of-range or NaN
 * value still draws and steps from inside the range.
 */
#include "orvo_ui/widgets/slider.h"

#include <algorithm>
#include <cmath>

#include "widgets/control_support.h"
#include "widgets/node_support.h"
#include "widgets/state_colours.h"

namespace orvo_ui {
namespace {
// Thumb diameter. The track is inset by half of it at each end, so the thumb stays inside the rect
// at either extreme.
constexpr double kThumb = 18;
}

// A range is taken only when both ends are finite and max exceeds min, and a step only when it is
// finite and positive. Otherwise the earlier values stay, so (5, 5) changes nothing.
Slider Slider::with_range(double min, double max, double step) && {
  if (std::isfinite(min) && std::isfinite(max) && max > min) {
    min_ = min;
    max_ = max;
  }
  if (std::isfinite(step) && step > 0) step_ = step;
  return std::move(*this);
}

double Slider::clamp(double value) const {
  // std::clamp passes NaN through, because every comparison with it is false, so NaN is mapped to
  // the minimum here.
  if (std::isnan(value)) return min_;
  return std::clamp(value, min_, max_);
}

Rect Slider::track() const { return rect_.inset(kThumb / 2, 0); }

double Slider::value_at(double x) const {
  const Rect t = track();
  if (t.width() <= 0) return min_;
  // Maps linearly from the track to the range. With the track from 9 to 109, a range of 0 to 50
  // and x at 59, the value is 50/100 * 50 = 25.
  return clamp(min_ + (x - t.x0) / t.width() * (max_ - min_));
}

// Reports whether the clamped value differed from the cell; callers rely on this to skip redraws
// and emissions.
bool Slider::set_value(double value) {
  value = clamp(value);
  if (value == cell_.snapshot()) return false;
  cell_.publish(value);
  return true;
}

NodeId Slider::build_layout(LayoutTree& tree, LayoutContext&, NodeMap& nodes) {
  Style style;
  style.min_width = Dimension::points(kMinWidth);
  style.height = Dimension::points(kHeight);
  style.flex_grow = 1;
  return node_support::plain_leaf(tree, style, nodes, *this);
}

void Slider::draw(Scene& scene, Affine transform, TextRenderer&, const Theme& theme, const PresenceContext&) {
  drawn_.drawing(look());
  const bool enabled = is_enabled();
  const Rect t = track();
  const double mid = rect_.center().y;
  // Clamped again because the cell may hold a value published from elsewhere.
  const double fraction = (clamp(cell_.snapshot()) - min_) / (max_ - min_);
  const double x = t.x0 + fraction * t.width();
  const state_colours::SliderColours colours = state_colours::slider_colours(theme, enabled);
  scene.fill(RoundedRect::from_rect(Rect{t.x0, mid - 2, t.x1, mid + 2}, 2), colours.track.rest, transform);
  scene.fill(RoundedRect::from_rect(Rect{t.x0, mid - 2, x, mid + 2}, 2), colours.track.value, transform);
  const Rect thumb{x - kThumb / 2, mid - kThumb / 2, x + kThumb / 2, mid + kThumb / 2};
  scene.fill(Ellipse{thumb}, colours.thumb, transform);
  if (focused_) control_support::draw_focus_ring(scene, transform, rect_, theme, rect_.height() / 2);
}

void Slider::handle_event(const Event& event, EventContext& context) {
  if (take_press(event, context)) {
    pointer_down_ = true;
    capture_ = true;
    set_value(value_at(node_support::pointer_position(event, context.scale_factor)->x));
    return;
  }
  if (capture_) {
    // During a drag each move updates the cell but emits nothing, and only a change asks for a
    // redraw.
    if (std::holds_alternative<event::PointerMoved>(event)) {
      if (set_value(value_at(node_support::pointer_position(event, context.scale_factor)->x))) {
        context.request_redraw();
      }
      return;
    }
    auto* button = std::get_if<event::PointerButton>(&event);
    // Releasing the primary button ends the drag and emits the value even if the last move changed
    // nothing.
    if (button && !button->pressed && button->button == MouseButton::Primary) {
      set_value(value_at(node_support::pointer_position(event, context.scale_factor)->x));
      capture_ = false;
      pointer_down_ = false;
      emit(cell_.snapshot());
      context.request_redraw();
      return;
    }
  }
  const auto* key = std::get_if<event::Key>(&event);
  // Only key presses reach this point while the slider is focused and enabled.
  if (!key || !key->pressed || !focused_ || !is_enabled()) return;
  const double current = clamp(cell_.snapshot());
  double target = current;
  switch (key->key) {
    case NamedKey::Left:
    case NamedKey::Down: target = current - step_; break;
    case NamedKey::Right:
    case NamedKey::Up: target = current + step_; break;
    case NamedKey::Home: target = min_; break;
    case NamedKey::End: target = max_; break;
    default: return;
  }
  // Steps past an end are clamped by set_value. At 0.95 with step 0.1 and max 1, Right gives 1;
  // pressed again at 1, nothing is emitted.
  if (set_value(target)) {
    emit(cell_.snapshot());
    context.request_redraw();
  }
}

void Slider::set_interaction_environment(const InteractionEnvironment& environment) {
  Control::set_interaction_environment(environment);
  // A pointer reset drops the capture, so later moves no longer drag the value.
  if (environment.flags & InteractionEnvironment::kPointerReset) capture_ = false;
}

std::optional<AccessibilityNode> Slider::accessibility() const {
  AccessibilityNode node = AccessibilityNode{}.with_id(*widget_id());
  node.numeric_value = cell_.snapshot();
  node.min_value = min_;
  node.max_value = max_;
  node.focusable = is_focusable();
  node.focused = focused_;
  node.disabled = !is_enabled();
  return node;
}

bool Slider::perform_action(const AccessibilityAction& action) {
  if (!is_enabled()) return false;
  const double current = clamp(cell_.snapshot());
  std::optional<double> target;
  if (std::holds_alternative<a11y::Increment>(action)) target = current + step_;
  if (std::holds_alternative<a11y::Decrement>(action)) target = current - step_;
  if (auto* set = std::get_if<a11y::SetValue>(&action)) {
    char* end = nullptr;
    const double parsed = std::strtod(set->value.c_str(), &end);
    // The whole string must parse. strtod skips leading spaces, but anything left over, as in "5
    // ", refuses the action, as do empty strings, infinities and NaN.
    if (set->value.empty() || *end != '\0' || !std::isfinite(parsed)) return false;
    target = parsed;
  }
  if (!target) return false;
  if (set_value(*target)) emit(cell_.snapshot());
  // A recognised action counts as performed even when clamping leaves the value unchanged.
  return true;
}

}  // namespace orvo_ui
