/*
 * FlexBox owns an ordered list of child widgets and passes each widget pass to them in order:
 * sync, update, layout, draw, events, damage and the dirty checks. Its only addition is its own
 * flex style. Layout runs in two phases. build_layout creates the child nodes and stores their ids
 * in child_nodes_, and apply_layout and handle_event later use those ids to pair each child with
 * its node, so build_layout must run before either of them. Row starts from FlexBox's style and
 * changes the wrapping, gap and cross-axis alignment defaults.
 */
#include "orvo_ui/widgets/flex_box.h"

#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/row.h"
#include "widgets/node_support.h"

namespace orvo_ui {

void FlexBox::push(std::unique_ptr<Widget> child) {
  // A null child is dropped silently, so children_ never holds null and the loops below
  // dereference without checks.
  if (child) children_.push_back(std::move(child));
}

void FlexBox::sync(SyncContext& context) {
  for (auto& child : children_) child->sync(context);
}

bool FlexBox::update() {
  bool any = false;
  // The child call sits on the left of || so every child is updated even after one reports a
  // change; with the operands swapped the rest would be skipped.
  for (auto& child : children_) any = child->update() || any;
  return any;
}

Style FlexBox::layout_style() const {
  Style style;
  style.direction = direction_;
  // An unset gap becomes 0 and an unset alignment becomes Stretch; padding and justify are passed
  // through as stored.
  style.gap = gap_.value_or(0);
  style.padding = padding_;
  style.align_items = align_.value_or(Align::Stretch);
  style.justify_content = justify_;
  return style;
}

Style Row::layout_style() const {
  Style style = FlexBox::layout_style();
  style.wrap = true;
  // Spacing adds kSpacing only when no gap was set explicitly, so an explicit gap, even 0, takes
  // precedence.
  if (!gap_ && spacing_) style.gap = kSpacing;
  // Unlike FlexBox, a Row centres its children on the cross axis unless an alignment was given.
  style.align_items = align_.value_or(Align::Center);
  return style;
}

NodeId FlexBox::build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) {
  // child_nodes_ is rebuilt on every layout build, in the same order as children_, which the apply
  // and forward helpers depend on.
  child_nodes_ = node_support::build_children(children_, tree, context, nodes);
  return node_support::container_node(tree, layout_style(), child_nodes_, nodes, *this);
}

void FlexBox::apply_layout(const LayoutTree& tree, NodeId node, double x, double y) {
  rect_ = node_support::laid_out_rect(tree, node, x, y);
  node_support::apply_children(children_, child_nodes_, tree, node, x, y);
}

void FlexBox::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
                   const PresenceContext& presence) {
  node_support::draw_children(children_, scene, transform, text, theme, presence);
}

void FlexBox::handle_event(const Event& event, EventContext& context) {
  node_support::forward_event(children_, child_nodes_, event, context);
}

bool FlexBox::take_structure_dirty() { return node_support::take_children_structure_dirty(children_); }

bool FlexBox::picture_changed() const {
  // Stops at the first child that reports a change; an empty box reports none.
  for (const auto& child : children_) {
    if (child->picture_changed()) return true;
  }
  return false;
}

bool FlexBox::needs_idle_sync() const {
  for (const auto& child : children_) {
    if (child->needs_idle_sync()) return true;
  }
  return false;
}

void FlexBox::collect_damage(std::vector<Rect>& damage) const {
  if (children_.empty()) {
    // An empty box reports its whole rect, since no child would cover that area; with children,
    // only their damage is reported, not the box's gaps or padding.
    damage.push_back(rect_);
    return;
  }
  for (const auto& child : children_) child->collect_damage(damage);
}

std::vector<const Widget*> FlexBox::children() const { return node_support::const_children(children_); }
std::vector<Widget*> FlexBox::children_mut() { return node_support::mutable_children(children_); }

}  // namespace orvo_ui
