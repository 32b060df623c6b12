/*
 * Draws and drives an on/off switch whose value lives in `cell_`, read with `snapshot` and written
 * with `publish`. Every way of changing it goes through `flip`: a press then release inside the
 * widget, an activation key while focused, or an accessibility Activate action. Disabled toggles
 * ignore all three.
 */
#include "orvo_ui/widgets/toggle.h"

#include "widgets/control_support.h"
#include "widgets/node_support.h"
#include "widgets/state_colours.h"

namespace orvo_ui {

NodeId Toggle::build_layout(LayoutTree& tree, LayoutContext&, NodeMap& nodes) {
  Style style;
  style.width = Dimension::points(kWidth);
  style.height = Dimension::points(kHeight);
  // A zero shrink factor keeps the switch at its fixed size when a row runs short of space.
  style.flex_shrink = 0;
  return node_support::plain_leaf(tree, style, nodes, *this);
}

void Toggle::draw(Scene& scene, Affine transform, TextRenderer&, const Theme& theme, const PresenceContext&) {
  drawn_.drawing(look());
  const bool on = cell_.snapshot();
  const bool enabled = is_enabled();
  const double radius = rect_.height() / 2;
  const state_colours::SwitchColours colours = state_colours::switch_colours(theme, on, enabled);
  scene.fill(RoundedRect::from_rect(rect_, radius), colours.track, transform);
  if (colours.outline) {
    // Insetting by 1 and shrinking the radius by 1 keeps the 2-wide stroke inside the track's
    // edge.
    scene.stroke(RoundedRect::from_rect(rect_.inset(1, 1), radius - 1), *colours.outline, transform, StrokeStyle{2});
  }
  const double knob = rect_.height() - 6;
  // The knob keeps a 3-point margin on every side. For example, a 30-high rect gives a 24 knob,
  // placed at x1 - 27 when on and at x0 + 3 when off.
  const double x = on ? rect_.x1 - 3 - knob : rect_.x0 + 3;
  scene.fill(Ellipse{Rect::from_origin_size(x, rect_.y0 + 3, knob, knob)}, colours.knob, transform);
  if (focused_) control_support::draw_focus_ring(scene, transform, rect_, theme, radius);
}

void Toggle::flip() {
  const bool next = !cell_.snapshot();
  cell_.publish(next);
  emit(next);
}

void Toggle::handle_event(const Event& event, EventContext& context) {
  if (take_press(event, context)) {
    pointer_down_ = true;
    return;
  }
  // A release counts only after this toggle took the press. The flag is cleared whatever the
  // position, so dragging off before releasing cancels the flip.
  if (auto* button = std::get_if<event::PointerButton>(&event); button && !button->pressed && pointer_down_) {
    pointer_down_ = false;
    auto position = node_support::pointer_position(event, context.scale_factor);
    if (position && rect_.contains(*position) && is_enabled()) {
      flip();
      context.request_redraw();
    }
    return;
  }
  const auto* key = std::get_if<event::Key>(&event);
  if (key && focused_ && is_enabled() && control_support::is_activation_key(*key)) {
    flip();
    context.request_redraw();
  }
}

std::optional<AccessibilityNode> Toggle::accessibility() const {
  AccessibilityNode node = AccessibilityNode{}.with_id(*widget_id()).with_value(cell_.snapshot() ? "on" : "off");
  node.focusable = is_focusable();
  node.focused = focused_;
  node.disabled = !is_enabled();
  node.tri_state[0] = cell_.snapshot() ? TriState::True : TriState::False;
  return node;
}

bool Toggle::perform_action(const AccessibilityAction& action) {
  // A disabled toggle refuses every action, Activate included.
  if (!is_enabled()) return false;
  if (std::holds_alternative<a11y::Activate>(action)) {
    flip();
    return true;
  }
  return false;
}

}  // namespace orvo_ui
