/*
 * Adapts a pane's own view to the widget tree. Each sync pass pulls control values into the
 * document, lets the pane reconcile, pushes the document's values back to the controls and then
 * syncs the view. Layout wraps the view in one growing, full-width column node, and events are
 * handed down to that view's node. Structure changes merge the pane's own flag with the view's, in
 * the order the dirty rule picks.
 */
#include "panes/pane_glue.h"

#include <utility>

#include "orvo_ui/layout_rect.h"
#include "orvo_ui/widgets/text_input.h"

namespace settings::panes {

using namespace orvo_ui;

PaneGlue::PaneGlue(std::string_view short_name, DirtyRule rule) : short_name_(short_name), rule_(rule) {}

void PaneGlue::sync(SyncContext& context) {
  frame_document_ = context.document;
  // The pane's own document wins over the frame's. With neither, the controls are left alone, but
  // sync_pane still runs and gets a null document.
  orvo_doc::Document* document = document_ ? &*document_ : context.document;
  // Pulling before sync_pane lets the pane see what the person just changed. Pushing afterwards
  // shows in this same frame what the pane wrote.
  if (document) controls_.pull_into(*document, object_);
  sync_pane(document, context);
  if (document) controls_.push_from(*document, object_);
  if (view_) view_->sync(context);
}

NodeId PaneGlue::build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) {
  auto built = build_view();
  // The field the person is typing in is built anew too: it goes on with their caret and selection.
  if (view_ && built) orvo_ui::keep_editing(*view_, *built);
  view_ = std::move(built);
  // Controls the view binds for the first time show the document's values in the frame they are
  // built in, not only after the next pass (a page opened from outside may get no further frame).
  if (orvo_doc::Document* document = document_ ? &*document_ : frame_document_) controls_.push_from(*document, object_);
  has_view_node_ = false;
  Style style;
  style.direction = FlexDirection::Column;
  style.flex_grow = 1;
  style.width = Dimension::percent(1.0f);
  if (!view_) {
    const NodeId node = tree.new_with_children(style, {}).value_or(0);
    nodes[node] = this;
    return node;
  }
  view_node_ = view_->build_layout(tree, context, nodes);
  has_view_node_ = true;
  const NodeId only[] = {view_node_};
  // If the wrapper node cannot be made, the view's own node stands in and is registered for the
  // pane.
  const NodeId node = tree.new_with_children(style, only).value_or(view_node_);
  nodes[node] = this;
  return node;
}

void PaneGlue::apply_layout(const LayoutTree& tree, NodeId node, double x, double y) {
  rect_ = orvo_ui::laid_out_rect(tree, node, x, y);
  if (!view_) return;
  auto kids = tree.children(node);
  // The view's node is the wrapper's first child, placed at the pane's own origin.
  if (kids && !kids->empty()) view_->apply_layout(tree, kids->front(), rect_.x0, rect_.y0);
}

void PaneGlue::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
                    const PresenceContext& presence) {
  if (view_) view_->draw_with_presence(scene, transform, text, theme, presence);
}

void PaneGlue::handle_event(const Event& event, EventContext& context) {
  if (!view_ || !context.tree) return;
  auto kids = context.tree->children(context.node);
  if (!kids || kids->empty()) return;
  const NodeId own = context.node;
  context.node = kids->front();
  const bool handled_before = context.handled;
  view_->handle_event(event, context);
  // commit_pending_ is set only when the view itself handled the event; one already handled before
  // arriving does not count.
  if (!handled_before && context.handled) commit_pending_ = true;
  context.node = own;
}

std::vector<const Widget*> PaneGlue::children() const {
  if (!view_) return {};
  return {view_.get()};
}

std::vector<Widget*> PaneGlue::children_mut() {
  if (!view_) return {};
  return {view_.get()};
}

bool PaneGlue::take_structure_dirty() {
  const bool own = std::exchange(structure_dirty_, false);
  // With OwnFlagFirst the view's flag is not taken in this call, so it stays set and is reported
  // on a later call.
  if (own && rule_ == DirtyRule::OwnFlagFirst) return true;
  const bool view_changed = view_ && view_->take_structure_dirty();
  return own || view_changed;
}

}  // namespace settings::panes
