// Frame cost of a tree of 1,000 simple widgets: sync, layout, draw into a scene, and render the
// scene into an offscreen 1280x800 frame.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "orvo_ui/render.h"
#include "orvo_ui/widget.h"

namespace {

using namespace orvo_ui;

// Leaf widget: a row 20 points high spanning its parent's full width, drawn as one rounded
// rectangle in the theme's surface colour; it counts its syncs and handles no events.
class Box : public Widget {
 public:
  std::string_view type_name() const override { return "bench::Box"; }
  std::string_view name() const override { return "Box"; }
  void sync(SyncContext&) override { ++syncs_; }
  NodeId build_layout(LayoutTree& tree, LayoutContext&, NodeMap& nodes) override {
    Style style;
    style.height = Dimension::points(20);
    style.width = Dimension::percent(1.0f);
    NodeId node = tree.new_leaf(style).value_or(0);
    // Maps the new layout node back to this widget.
    nodes[node] = this;
    return node;
  }
  void apply_layout(const LayoutTree& tree, NodeId node, double x, double y) override {
    // Layout positions are relative to the parent, so the parent's origin is added; when the tree
    // has no layout for the node, the rectangle keeps its previous value.
    if (auto l = tree.layout(node)) rect_ = Rect::from_origin_size(x + l->x, y + l->y, l->size.width, l->size.height);
  }
  void draw(Scene& scene, Affine transform, TextRenderer&, const Theme& theme, const PresenceContext&) override {
    scene.fill(RoundedRect::from_rect(rect_, 4), theme.surface, transform);
  }
  void handle_event(const Event&, EventContext&) override {}
  Rect get_rect() const override { return rect_; }

 private:
  Rect rect_;
  int syncs_ = 0;
};

// Two-level grid: the outer Grid lays out a row of column Grids, and each column stacks Boxes
// vertically. With 25 rows and 40 columns that is 40 columns of 25 boxes each, 1,000 boxes, plus
// 41 Grid widgets.
class Grid : public Widget {
 public:
  explicit Grid(int rows, int columns) {
    for (int i = 0; i < columns; ++i) {
      // Each column is created with Grid(0, 0) so its constructor adds nothing; it is marked
      // vertical and filled with Boxes here.
      auto column = std::make_unique<Grid>(0, 0);
      column->vertical_ = true;
      for (int j = 0; j < rows; ++j) column->kids_.push_back(std::make_unique<Box>());
      kids_.push_back(std::move(column));
    }
  }
  std::string_view type_name() const override { return "bench::Grid"; }
  std::string_view name() const override { return "Grid"; }
  void sync(SyncContext& c) override {
    for (auto& k : kids_) k->sync(c);
  }
  NodeId build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) override {
    std::vector<NodeId> ids;
    for (auto& k : kids_) ids.push_back(k->build_layout(tree, context, nodes));
    Style style;
    // Columns stack their children and the outer grid lines them up in a row, both with a gap of
    // 2. Only columns get flex_grow, so the 40 columns share the row's width. A column is 25 × 20
    // + 24 × 2 = 548 points tall, inside the 800-point frame.
    style.direction = vertical_ ? FlexDirection::Column : FlexDirection::Row;
    style.gap = 2;
    if (vertical_) style.flex_grow = 1;
    NodeId node = tree.new_with_children(style, ids).value_or(0);
    nodes[node] = this;
    return node;
  }
  void apply_layout(const LayoutTree& tree, NodeId node, double x, double y) override {
    auto l = tree.layout(node);
    if (!l) return;
    rect_ = Rect::from_origin_size(x + l->x, y + l->y, l->size.width, l->size.height);
    auto ids = *tree.children(node);
    // Children are paired with kids_ by index, so this relies on the tree returning child ids in
    // the order build_layout passed them; each child is placed from this grid's absolute origin.
    for (std::size_t i = 0; i < ids.size(); ++i) kids_[i]->apply_layout(tree, ids[i], rect_.x0, rect_.y0);
  }
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
            const PresenceContext& presence) override {
    for (auto& k : kids_) k->draw_with_presence(scene, transform, text, theme, presence);
  }
  void handle_event(const Event&, EventContext&) override {}
  Rect get_rect() const override { return rect_; }
  // Exposes the boxes or columns so code walking the tree can reach every widget; children_mut is
  // the same list, mutable.
  std::vector<const Widget*> children() const override {
    std::vector<const Widget*> out;
    for (const auto& k : kids_) out.push_back(k.get());
    return out;
  }
  std::vector<Widget*> children_mut() override {
    std::vector<Widget*> out;
    for (auto& k : kids_) out.push_back(k.get());
    return out;
  }

 private:
  std::vector<std::unique_ptr<Widget>> kids_;
  Rect rect_;
  bool vertical_ = false;
};

void BM_Frame1000Widgets(benchmark::State& state) {
  Grid root(/*rows=*/25, /*columns=*/40);  // 1,000 boxes in 40 columns
  TextRenderer text(TextRenderer::Metrics::Fonts);
  LayoutTree tree;
  NodeMap nodes;
  Scene scene;
  Frame frame(1280, 800);
  const Theme theme = Theme::dark();
  for (auto _ : state) {
    SyncContext sync;
    root.sync(sync);
    // Clearing the tree and node map makes each iteration build the layout from scratch instead of
    // adding to the previous one.
    tree.clear();
    nodes.clear();
    LayoutContext context{1.0f, 14.0f, &text};
    NodeId node = root.build_layout(tree, context, nodes);
    // Lays out the whole tree within the 1280x800 window.
    tree.compute(node, Size{1280, 800}, text);
    root.apply_layout(tree, node, 0, 0);
    scene.clear();
    root.draw_with_presence(scene, Affine::identity(), text, theme, PresenceContext{Rect{0, 0, 1280, 800}});
    // The widgets are marked drawn after each draw, as a real frame would.
    root.mark_drawn();
    // Rasterizes the scene into the frame's pixel buffer at scale 1.0 over the theme's background
    // colour.
    render_into(scene, text, frame.pixels(), frame.width(), frame.height(), frame.stride(), 1.0, theme.background);
    benchmark::DoNotOptimize(frame.pixels());
  }
  // The counter counts the Box leaves only, not the 41 Grid widgets.
  state.counters["widgets"] = 1000;
}
BENCHMARK(BM_Frame1000Widgets)->Unit(benchmark::kMillisecond);

}  // namespace
