/*
 * Form lays out its single child as a column and draws it. Once after each opening, it offers as
 * the focus target the first enabled Tab-stop widget found by a depth-first search.
 */
#include "orvo_ui/widgets/form.h"

#include <utility>

namespace orvo_ui {
namespace {
Widget* first_field(Widget& widget) {
  // Pre-order search: a widget that qualifies is returned before its children are searched, so an
  // outer field wins over the fields inside it, and earlier children win over later ones.
  if (widget.is_focusable() && widget.is_tab_stop() && widget.is_enabled()) return &widget;
  for (Widget* child : widget.children_mut()) {
    if (Widget* found = first_field(*child)) return found;
  }
  return nullptr;
}
}  // namespace

NodeId Form::build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) {
  Style style;
  style.direction = FlexDirection::Column;
  return build_with_style(style, tree, context, nodes);
}

void Form::apply_layout(const LayoutTree& tree, NodeId node, double x, double y) { apply_with_child(tree, node, x, y); }

void Form::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
                const PresenceContext& presence) {
  if (child_) child_->draw_with_presence(scene, transform, text, theme, presence);
}

Widget* Form::take_opening_focus() {
  // std::exchange clears opening_ in every case, so focus is offered at most once per opening,
  // even when there is no child or no field is found.
  if (!std::exchange(opening_, false) || !child_) return nullptr;
  return first_field(*child_);
}

}  // namespace orvo_ui
