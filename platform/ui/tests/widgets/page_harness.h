#pragma once
// A page in a frame loop for toolkit tests: the root answers a theme and rebuilds its body on
// demand, as a settings page does after a change.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_ui/widgets/single_child.h"

namespace orvo_ui {

// A root that answers a theme and rebuilds its column on demand, as a page does after a change.
class Page final : public Widget {
 public:
  explicit Page(std::function<std::unique_ptr<Widget>()> build) : build_(std::move(build)), body_(build_()) {}
  void rebuild() {
    body_ = build_();
    dirty_ = true;
  }
  // From now on the page builds its body anew in a sync every `interval` (0: every sync), as a page
  // with a countdown or a list that keeps changing does, and wakes the loop for it.
  void rebuild_every(std::chrono::milliseconds interval) {
    interval_ = interval;
    next_rebuild_ = std::chrono::steady_clock::now() + interval;
  }
  Widget& body() { return *body_; }
  Theme theme = Theme::dark();

  std::string_view type_name() const override { return "Page"; }
  std::string_view name() const override { return "Page"; }
  std::optional<Theme> theme_override() const override { return theme; }
  void sync(SyncContext& context) override {
    if (interval_ && std::chrono::steady_clock::now() >= next_rebuild_) {
      rebuild();
      next_rebuild_ = std::chrono::steady_clock::now() + *interval_;
    }
    body_->sync(context);
  }
  std::optional<Deadline> next_wake_deadline() const override {
    if (!interval_) return std::nullopt;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_rebuild_ - std::chrono::steady_clock::now());
    return Deadline::after_millis(std::max<std::int64_t>(0, left.count()));
  }
  NodeId build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) override {
    viewport = context.viewport;
    NodeId child = body_->build_layout(tree, context, nodes);
    Style style;
    style.direction = FlexDirection::Column;
    NodeId node = *tree.new_with_children(style, std::span<const NodeId>(&child, 1));
    nodes[node] = this;
    return node;
  }
  void apply_layout(const LayoutTree& tree, NodeId node, double x, double y) override {
    auto l = tree.layout(node);
    rect_ = Rect::from_origin_size(x + l->x, y + l->y, l->size.width, l->size.height);
    body_->apply_layout(tree, (*tree.children(node))[0], rect_.x0, rect_.y0);
  }
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& t, const PresenceContext& p) override {
    body_->draw(scene, transform, text, t, p);
  }
  void handle_event(const Event& event, EventContext& context) override { body_->handle_event(event, context); }
  // A change inside the body lays the page out again, as it does under a real root.
  bool take_structure_dirty() override {
    const bool body = body_->take_structure_dirty();
    return std::exchange(dirty_, false) || body;
  }
  std::vector<const Widget*> children() const override { return {body_.get()}; }
  std::vector<Widget*> children_mut() override { return {body_.get()}; }
  Rect get_rect() const override { return rect_; }
  Size viewport;

 private:
  std::function<std::unique_ptr<Widget>()> build_;
  std::unique_ptr<Widget> body_;
  bool dirty_ = false;
  std::optional<std::chrono::milliseconds> interval_;
  std::chrono::steady_clock::time_point next_rebuild_{};
  Rect rect_;
};

// Builds its content anew in the sync after `wanted` is set (or whenever `wanted()` answers true), as a
// settings page does when its state changes; the scroll view around it stays.
class RebuiltContent final : public SingleChild {
 public:
  RebuiltContent(std::function<std::unique_ptr<Widget>()> build, bool& wanted)
      : RebuiltContent(std::move(build), [&wanted] { return std::exchange(wanted, false); }) {}
  RebuiltContent(std::function<std::unique_ptr<Widget>()> build, std::function<bool()> wanted)
      : SingleChild(build()), build_(std::move(build)), wanted_(std::move(wanted)) {}
  std::string_view type_name() const override { return "RebuiltContent"; }
  std::string_view name() const override { return "RebuiltContent"; }
  void sync(SyncContext& context) override {
    if (wanted_()) {
      child_ = build_();
      dirty_ = true;
    }
    SingleChild::sync(context);
  }
  bool take_structure_dirty() override { return SingleChild::take_structure_dirty() || std::exchange(dirty_, false); }
  NodeId build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) override {
    Style style;
    style.direction = FlexDirection::Column;
    style.align_items = Align::Stretch;
    return build_with_style(style, tree, context, nodes);
  }
  void apply_layout(const LayoutTree& tree, NodeId node, double x, double y) override {
    apply_with_child(tree, node, x, y);
  }
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
            const PresenceContext& presence) override {
    child_->draw_with_presence(scene, transform, text, theme, presence);
  }

 private:
  std::function<std::unique_ptr<Widget>()> build_;
  std::function<bool()> wanted_;
  bool dirty_ = false;
};

struct Harness {
  explicit Harness(std::function<std::unique_ptr<Widget>()> build, std::uint32_t width = 400,
                   std::uint32_t height = 300)
      : page(std::move(build)), backend(width, height), loop(backend, page, app, TextRenderer::Metrics::Fixed) {
    frame();
  }
  void frame() { loop.frame(backend.take_events()); }
  void press(Event event) {
    backend.push(std::move(event));
    frame();
  }
  std::string focused_id() const {
    return loop.focused() ? loop.focused()->widget_id().value_or("") : std::string("(none)");
  }
  Page page;
  OffscreenBackend backend;
  App app;
  FrameLoop loop;
};

}  // namespace orvo_ui
