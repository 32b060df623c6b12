/*
 * Lays out a tree of boxes in a row-or-column flex model, with nodes held in one vector and
 * addressed by their index. compute clears every node's cache and layout, then calls measure_node
 * on the root with perform set. measure_node answers two kinds of question: a size-only one
 * (perform false), whose answer it caches per node, or a placing one, which writes layouts. Leaves
 * take their size from their style, or from a measure function that is handed the TextRenderer
 * compute keeps for the run. Containers go through layout_flex, which first sizes children with
 * size-only questions and then places each one with a placing call; Axis maps main and cross onto
 * width and height so rows and columns share that code.
 */
#include "orvo_ui/layout.h"

#include <algorithm>
#include <limits>

namespace orvo_ui {
namespace {

// Caps the node count so that the index handed out, the size after the push minus one, always fits
// below the largest NodeId.
constexpr std::size_t kMaxNodes = std::numeric_limits<NodeId>::max() - 1;
// Each node keeps at most this many size-only answers; when a fifth arrives, the oldest is
// dropped.
constexpr std::size_t kCacheEntries = 4;
// The least space between the lines of a wrapped row (its gap when larger): rows that space their
// children with boxes instead of a gap still get apart lines.
constexpr float kLeastLineGap = 8;

// Percent values are fractions multiplied by the parent size: 0.5 of a 200 parent gives 100. A
// percent against an unknown parent, or Auto, stays unresolved.
std::optional<float> resolve(Dimension d, std::optional<float> parent) {
  switch (d.kind) {
    case Dimension::Kind::Points: return d.value;
    case Dimension::Kind::Percent:
      if (parent) return d.value * *parent;
      return std::nullopt;
    case Dimension::Kind::Auto: return std::nullopt;
  }
  // Reached only for a kind value outside the three listed.
  return std::nullopt;
}

// The max is applied before the min, so min wins when they conflict: v 50, min 80, max 60 gives
// 60, then 80. The result is never negative.
float clamp_dim(float v, Dimension min, Dimension max, std::optional<float> parent) {
  if (auto hi = resolve(max, parent)) v = std::min(v, *hi);
  if (auto lo = resolve(min, parent)) v = std::max(v, *lo);
  return std::max(v, 0.0f);
}

// An unknown size stays unknown; only known ones are clamped.
std::optional<float> clamp_opt(std::optional<float> v, Dimension min, Dimension max, std::optional<float> parent) {
  if (!v) return v;
  return clamp_dim(*v, min, max, parent);
}

// Space that is not definite passes through unchanged; definite 10 shrunk by 16 gives 0.
AvailableSpace shrink_by(AvailableSpace a, float amount) {
  if (!a.is_definite()) return a;
  return AvailableSpace::definite(std::max(a.amount - amount, 0.0f));
}

// Accessors that let one flex routine serve both directions.
struct Axis {
  // True for a row container, where the main axis is the width; false makes the height the main
  // axis.
  bool row;
  float main(Size s) const { return row ? s.width : s.height; }
  float cross(Size s) const { return row ? s.height : s.width; }
  Size make(float main, float cross) const { return row ? Size{main, cross} : Size{cross, main}; }
  std::optional<float> main(const KnownSize& k) const { return row ? k.width : k.height; }
  std::optional<float> cross(const KnownSize& k) const { return row ? k.height : k.width; }
  KnownSize known(std::optional<float> main, std::optional<float> cross) const {
    return row ? KnownSize{main, cross} : KnownSize{cross, main};
  }
  AvailableSpace main(const AvailableSize& a) const { return row ? a.width : a.height; }
  AvailableSpace cross(const AvailableSize& a) const { return row ? a.height : a.width; }
  AvailableSize available(AvailableSpace main, AvailableSpace cross) const {
    return row ? AvailableSize{main, cross} : AvailableSize{cross, main};
  }
  Dimension main_dim(const Style& s) const { return row ? s.width : s.height; }
  Dimension cross_dim(const Style& s) const { return row ? s.height : s.width; }
  Dimension main_min(const Style& s) const { return row ? s.min_width : s.min_height; }
  Dimension main_max(const Style& s) const { return row ? s.max_width : s.max_height; }
  Dimension cross_min(const Style& s) const { return row ? s.min_height : s.min_width; }
  Dimension cross_max(const Style& s) const { return row ? s.max_height : s.max_width; }
  // Both sides summed, for sizes; the _start accessors give only the leading edge, for positions.
  float pad_main(const Edges& e) const { return row ? e.left + e.right : e.top + e.bottom; }
  float pad_cross(const Edges& e) const { return row ? e.top + e.bottom : e.left + e.right; }
  float pad_main_start(const Edges& e) const { return row ? e.left : e.top; }
  float pad_cross_start(const Edges& e) const { return row ? e.top : e.left; }
};

}  // namespace

// A size-only answer, keyed by the known size, available space and parent size as they stand after
// measure_node has resolved and normalised them.
struct LayoutTree::CacheEntry {
  KnownSize known;
  AvailableSize available;
  KnownSize parent;
  Size result;
};

// has_layout stays false until a placing pass writes layout, and layout() reports nothing until
// then.
struct LayoutTree::Node {
  Style style;
  MeasureFn measure;
  std::vector<NodeId> children;
  Layout layout;
  bool has_layout = false;
  std::vector<CacheEntry> cache;
};

LayoutTree::LayoutTree() = default;
LayoutTree::~LayoutTree() = default;

// Ids are indices into nodes_, handed out in creation order. The measure function is consulted
// only while the node has no children.
std::optional<NodeId> LayoutTree::new_leaf(const Style& style, MeasureFn measure) {
  if (nodes_.size() >= kMaxNodes) return std::nullopt;
  nodes_.push_back(Node{style, std::move(measure), {}, {}, false, {}});
  return static_cast<NodeId>(nodes_.size() - 1);
}

// Children must already exist, so each child's id is lower than its parent's. One out-of-range id
// rejects the whole node and adds nothing.
std::optional<NodeId> LayoutTree::new_with_children(const Style& style, std::span<const NodeId> children) {
  if (nodes_.size() >= kMaxNodes) return std::nullopt;
  for (NodeId c : children) {
    if (c >= nodes_.size()) return std::nullopt;
  }
  nodes_.push_back(Node{style, {}, std::vector<NodeId>(children.begin(), children.end()), {}, false, {}});
  return static_cast<NodeId>(nodes_.size() - 1);
}

// Every id handed out before no longer names a node; the next node created gets id 0 again.
void LayoutTree::clear() { nodes_.clear(); }

std::size_t LayoutTree::node_count() const { return nodes_.size(); }

std::optional<std::vector<NodeId>> LayoutTree::children(NodeId node) const {
  if (node >= nodes_.size()) return std::nullopt;
  return nodes_[node].children;
}

const Style* LayoutTree::style(NodeId node) const {
  if (node >= nodes_.size()) return nullptr;
  return &nodes_[node].style;
}

std::optional<Layout> LayoutTree::layout(NodeId node) const {
  if (node >= nodes_.size() || !nodes_[node].has_layout) return std::nullopt;
  return nodes_[node].layout;
}

// Only the root's subtree is laid out; a root id out of range leaves everything untouched.
void LayoutTree::compute(NodeId root, Size available, TextRenderer& text) {
  if (root >= nodes_.size()) return;
  // The renderer is held only for this call; measure_node calls measure functions only while it is
  // set.
  text_ = &text;
  // Each run starts with empty caches and no layouts, so nodes outside the root's subtree report
  // no layout afterwards.
  for (auto& n : nodes_) {
    n.cache.clear();
    n.has_layout = false;
  }
  // The window is the parent size for the root's percentages: width 0.5 in an 800 window gives a
  // known width of 400.
  const KnownSize window{available.width, available.height};
  const Style& s = nodes_[root].style;
  // The root fills the window unless its style sizes it.
  KnownSize known{resolve(s.width, window.width).value_or(available.width),
                  resolve(s.height, window.height).value_or(available.height)};
  AvailableSize space{AvailableSpace::definite(available.width), AvailableSpace::definite(available.height)};
  // The root is placed. Since measure_node positions only children, the root's position is set
  // here.
  measure_node(root, known, space, window, true);
  nodes_[root].layout.x = 0;
  nodes_[root].layout.y = 0;
  text_ = nullptr;
}

// Fills in the sizes that are not yet known from the style, resolved against the parent, and
// clamps them. After that it returns a fixed size, a cached answer, or a freshly computed one.
Size LayoutTree::measure_node(NodeId id, KnownSize known, AvailableSize available, KnownSize parent, bool perform) {
  Node& n = nodes_[id];
  const Style& s = n.style;
  if (!known.width) known.width = resolve(s.width, parent.width);
  if (!known.height) known.height = resolve(s.height, parent.height);
  known.width = clamp_opt(known.width, s.min_width, s.max_width, parent.width);
  known.height = clamp_opt(known.height, s.min_height, s.max_height, parent.height);

  // A box whose size is already fixed needs no look inside when only its size is asked for.
  if (!perform && known.width && known.height) return {*known.width, *known.height};
  // Sizes follow from widths: nothing but a measure function could read the height on offer, and
  // those size their content from the width. Asking every size question with an open height lets
  // the questions of all the levels above share one answer.
  if (!perform && !known.height) available.height = AvailableSpace::max_content();

  // Placing calls always run in full, because they write layouts; only size-only calls read the
  // cache.
  if (!perform) {
    for (const auto& e : n.cache) {
      if (e.known == known && e.available == available && e.parent == parent) return e.result;
    }
  }

  Size result;
  if (n.children.empty()) {
    // With no measure function, the content is just the padding.
    Size content{s.padding.left + s.padding.right, s.padding.top + s.padding.bottom};
    // A measure function runs only when some dimension is still open.
    if (n.measure && (!known.width || !known.height) && text_) {
      content = n.measure(known, available, *text_);
    }
    // A known size wins over the content size; either is clamped.
    result.width = clamp_dim(known.width.value_or(content.width), s.min_width, s.max_width, parent.width);
    result.height = clamp_dim(known.height.value_or(content.height), s.min_height, s.max_height, parent.height);
    if (perform) {
      // Only reachable from a parent that already fixed this box: keep the given size.
      Node& node = nodes_[id];
      node.layout.size = result;
      node.layout.content_size = result;
      node.has_layout = true;
    }
  } else {
    // Containers go through flex layout, which both sizes them and, when placing, positions their
    // children.
    result = layout_flex(id, known, available, parent, perform);
  }

  if (!perform) {
    Node& node = nodes_[id];
    // Only size-only answers are stored; the earliest entry is evicted when four are held.
    if (node.cache.size() >= kCacheEntries) node.cache.erase(node.cache.begin());
    node.cache.push_back({known, available, parent, result});
  }
  return result;
}

// In order, it works out base sizes, lines, and growing or shrinking along the main axis, then
// cross sizes and its own size. A size-only call stops there. A placing call goes on to stretch
// children, position them, recurse into each with its final size, and record the content size.
Size LayoutTree::layout_flex(NodeId id, KnownSize known, AvailableSize available, KnownSize parent, bool perform) {
  // Copies: measuring children may grow nothing, but keep the node's data stable regardless.
  // No node is added while computing, so these references stay valid through the recursion.
  const Style& s = nodes_[id].style;
  const std::vector<NodeId>& children = nodes_[id].children;
  // Any direction other than Row lays out as a column.
  const Axis ax{s.direction == FlexDirection::Row};

  const float pad_main = ax.pad_main(s.padding);
  const float pad_cross = ax.pad_cross(s.padding);
  std::optional<float> inner_main;
  std::optional<float> inner_cross;
  // Inner sizes are the known size minus padding, floored at 0; unknown stays unknown.
  if (auto m = ax.main(known)) inner_main = std::max(*m - pad_main, 0.0f);
  if (auto c = ax.cross(known)) inner_cross = std::max(*c - pad_cross, 0.0f);

  // Children are offered the definite inner size, or else the parent's offer less padding.
  AvailableSpace child_main_space = inner_main ? AvailableSpace::definite(*inner_main) : shrink_by(ax.main(available), pad_main);
  // A scrolling container offers unbounded main space. It also skips wrapping, growing, shrinking
  // and justifying further on, so children keep their content size.
  if (s.scroll) child_main_space = AvailableSpace::max_content();
  const AvailableSpace child_cross_space =
      inner_cross ? AvailableSpace::definite(*inner_cross) : shrink_by(ax.cross(available), pad_cross);
  const KnownSize inner_known = ax.known(inner_main, inner_cross);

  const std::size_t count = children.size();
  std::vector<float> main_size(count);
  std::vector<float> cross_size(count);
  // Marks children whose cross size should follow their container or line once it is known.
  std::vector<bool> stretched(count, false);

  // align_self, when set, overrides the container's align_items.
  auto align_of = [&](const Style& cs) { return cs.align_self.value_or(s.align_items); };

  // Flex base sizes.
  for (std::size_t i = 0; i < count; ++i) {
    const Style& cs = nodes_[children[i]].style;
    std::optional<float> cross_known = resolve(ax.cross_dim(cs), inner_cross);
    // A stretched child is measured at the container's cross size: in a column, a text leaf is
    // measured at the column's inner width.
    if (!cross_known && align_of(cs) == Align::Stretch && inner_cross) {
      cross_known = clamp_dim(*inner_cross, ax.cross_min(cs), ax.cross_max(cs), inner_cross);
    }
    float base;
    if (auto m = resolve(ax.main_dim(cs), inner_main)) {
      base = *m;
    } else {
      // A size-only question with the main size left open gives the content main size.
      Size measured = measure_node(children[i], ax.known(std::nullopt, cross_known),
                                   ax.available(child_main_space, child_cross_space), inner_known, false);
      base = ax.main(measured);
    }
    main_size[i] = clamp_dim(base, ax.main_min(cs), ax.main_max(cs), inner_main);
  }
  // For example, three children with gap 10 give 20.
  const float gaps = count > 1 ? s.gap * static_cast<float>(count - 1) : 0.0f;

  // Lines: one, unless a wrapping row's children do not fit even at their least widths; then each
  // line takes children while their base sizes fit.
  struct Line {
    std::size_t begin;
    std::size_t end;
    float cross = 0;
  };
  // By default there is one line holding every child.
  std::vector<Line> lines{{0, count}};
  // Only rows wrap, and only with a definite inner width, no scrolling and more than one child.
  if (ax.row && s.wrap && inner_main && !s.scroll && count > 1) {
    float least = gaps;
    for (std::size_t i = 0; i < count; ++i) {
      const Style& cs = nodes_[children[i]].style;
      // A shrinkable child counts at its min width (0 if none), an unshrinkable one at its base.
      // With inner 300, gap 10 and three 200-wide children of shrink 0, least is 620, so the row
      // wraps; with shrink 1 and no min, least is 20 and one line shrinks instead.
      least += cs.flex_shrink > 0 ? resolve(ax.main_min(cs), inner_main).value_or(0.0f) : main_size[i];
    }
    if (least > *inner_main) {
      lines.clear();
      std::size_t begin = 0;
      float used = 0;
      for (std::size_t i = 0; i < count; ++i) {
        // Greedy fill: a child opens a new line when it would overflow, but the first child of a
        // line always stays, even when wider than the row. Bases 100, 150, 100 in 300 with gap 10
        // give lines of two and one (100+10+150=260, then 370).
        if (i > begin && used + s.gap + main_size[i] > *inner_main) {
          lines.push_back({begin, i});
          begin = i;
          used = main_size[i];
        } else {
          used += (i > begin ? s.gap : 0.0f) + main_size[i];
        }
      }
      lines.push_back({begin, count});
    }
  }
  const bool several_lines = lines.size() > 1;
  // Lines stay at least 8 apart even when the gap is smaller.
  const float line_gap = std::max(s.gap, kLeastLineGap);
  auto line_gaps = [&](const Line& line) {
    return line.end - line.begin > 1 ? s.gap * static_cast<float>(line.end - line.begin - 1) : 0.0f;
  };

  // Grow or shrink along the main axis, line by line.
  float used_main = 0;
  for (const Line& line : lines) {
    float line_total = line_gaps(line);
    for (std::size_t i = line.begin; i < line.end; ++i) line_total += main_size[i];
    if (inner_main && !s.scroll) {
      // Free space is measured per line, so each wrapped line grows or shrinks on its own.
      float free = *inner_main - line_total;
      if (free > 0) {
        float grow_sum = 0;
        // Space is shared by flex_grow: 100 free among grows 1 and 3 gives +25 and +75. Space that
        // clamps refuse is not handed on.
        for (std::size_t i = line.begin; i < line.end; ++i) grow_sum += nodes_[children[i]].style.flex_grow;
        if (grow_sum > 0) {
          for (std::size_t i = line.begin; i < line.end; ++i) {
            const Style& cs = nodes_[children[i]].style;
            main_size[i] = clamp_dim(main_size[i] + free * cs.flex_grow / grow_sum, ax.main_min(cs), ax.main_max(cs), inner_main);
          }
        }
      } else if (free < 0) {
        float weight_sum = 0;
        // Shrinking is weighted by flex_shrink times size: an overflow of 60 over sizes 100 and
        // 200, both shrink 1, cuts 20 and 40.
        for (std::size_t i = line.begin; i < line.end; ++i) weight_sum += nodes_[children[i]].style.flex_shrink * main_size[i];
        if (weight_sum > 0) {
          for (std::size_t i = line.begin; i < line.end; ++i) {
            const Style& cs = nodes_[children[i]].style;
            float cut = -free * cs.flex_shrink * main_size[i] / weight_sum;
            main_size[i] = clamp_dim(main_size[i] - cut, ax.main_min(cs), ax.main_max(cs), inner_main);
          }
        }
      }
    }
    float line_used = line_gaps(line);
    for (std::size_t i = line.begin; i < line.end; ++i) line_used += main_size[i];
    // The used main size is that of the longest line after flexing.
    used_main = std::max(used_main, line_used);
  }

  // Cross sizes. Several lines each take the cross size of their tallest child; children stretch to
  // their line.
  float max_cross = 0;
  for (Line& line : lines) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const Style& cs = nodes_[children[i]].style;
      if (auto c = resolve(ax.cross_dim(cs), inner_cross)) {
        cross_size[i] = clamp_dim(*c, ax.cross_min(cs), ax.cross_max(cs), inner_cross);
      } else if (align_of(cs) == Align::Stretch && inner_cross && !several_lines) {
        cross_size[i] = clamp_dim(*inner_cross, ax.cross_min(cs), ax.cross_max(cs), inner_cross);
        stretched[i] = true;
      } else {
        // With the main size fixed, the child is asked for its cross size, such as the height of
        // text wrapped at its final width.
        Size measured = measure_node(children[i], ax.known(main_size[i], std::nullopt),
                                     ax.available(AvailableSpace::definite(main_size[i]), child_cross_space), inner_known, false);
        cross_size[i] = ax.cross(measured);
        // Marked so the placing pass can widen it to the cross size finally found.
        stretched[i] = align_of(cs) == Align::Stretch;
      }
      line.cross = std::max(line.cross, cross_size[i]);
    }
    max_cross = std::max(max_cross, line.cross);
  }
  // One line takes its tallest child; several lines add their cross sizes and the line gaps: lines
  // of 20 and 30 with gap 8 give 58.
  float lines_cross = max_cross;
  if (several_lines) {
    lines_cross = line_gap * static_cast<float>(lines.size() - 1);
    for (const Line& line : lines) lines_cross += line.cross;
  }

  // An unknown own size comes from the content plus padding.
  const float own_main = ax.main(known).value_or(used_main + pad_main);
  const float own_cross = ax.cross(known).value_or(lines_cross + pad_cross);
  Size own = ax.make(own_main, own_cross);
  own.width = clamp_dim(own.width, s.min_width, s.max_width, parent.width);
  own.height = clamp_dim(own.height, s.min_height, s.max_height, parent.height);

  // A size-only call writes nothing and ends here.
  if (!perform) return own;

  const float final_inner_main = std::max(ax.main(own) - pad_main, 0.0f);
  const float final_inner_cross = std::max(ax.cross(own) - pad_cross, 0.0f);
  // Content-sized containers stretch their children to the cross size they ended up with; the
  // children of several lines stretch to their line.
  for (const Line& line : lines) {
    const float room = several_lines ? line.cross : final_inner_cross;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      // Stretched children are resized only when the container's cross was open or the row
      // wrapped; otherwise their earlier size already matches.
      if (stretched[i] && (!inner_cross || several_lines)) {
        const Style& cs = nodes_[children[i]].style;
        cross_size[i] = clamp_dim(room, ax.cross_min(cs), ax.cross_max(cs), room);
      }
    }
  }

  // The final inner size is the parent size for the children's percentages when they are placed.
  const KnownSize final_inner = ax.known(final_inner_main, final_inner_cross);
  float max_child_cross_end = 0;
  float line_top = ax.pad_cross_start(s.padding);
  for (const Line& line : lines) {
    float line_used = line_gaps(line);
    for (std::size_t i = line.begin; i < line.end; ++i) line_used += main_size[i];
    float offset = ax.pad_main_start(s.padding);
    float between = s.gap;
    // Overflow gives 0 remaining, so Center and End never shift children before the start;
    // scrolling packs at the start.
    const float remaining = s.scroll ? 0.0f : std::max(final_inner_main - line_used, 0.0f);
    const std::size_t in_line = line.end - line.begin;
    switch (s.justify_content) {
      case Justify::Start: break;
      case Justify::Center: offset += remaining / 2; break;
      case Justify::End: offset += remaining; break;
      case Justify::SpaceBetween:
        // For example, 90 remaining over four children adds 30 to each gap.
        if (in_line > 1) between += remaining / static_cast<float>(in_line - 1);
        break;
    }
    // A wrapped child aligns within its line, others within the whole inner cross.
    const float line_cross = several_lines ? line.cross : final_inner_cross;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const Style& cs = nodes_[children[i]].style;
      float cross_offset = line_top;
      // Stretch sits at the start like Start, since its size already fills the space.
      switch (align_of(cs)) {
        case Align::Stretch:
        case Align::Start: break;
        case Align::Center: cross_offset += (line_cross - cross_size[i]) / 2; break;
        case Align::End: cross_offset += line_cross - cross_size[i]; break;
      }
      const Size child_size = ax.make(main_size[i], cross_size[i]);
      // The child is placed with both sizes fixed. The size is then set to what this container
      // chose, over whatever the child stored.
      measure_node(children[i], KnownSize{child_size.width, child_size.height},
                   AvailableSize{AvailableSpace::definite(child_size.width), AvailableSpace::definite(child_size.height)},
                   final_inner, true);
      Layout& cl = nodes_[children[i]].layout;
      cl.size = child_size;
      cl.x = ax.row ? offset : cross_offset;
      cl.y = ax.row ? cross_offset : offset;
      offset += main_size[i] + between;
      // Tracks how far children reach across, for the content size.
      max_child_cross_end = std::max(max_child_cross_end, cross_offset + cross_size[i]);
    }
    // The next line starts after this line's cross size and the line gap.
    if (several_lines) line_top += line.cross + line_gap;
  }

  Node& node = nodes_[id];
  node.layout.size = own;
  // The content size is at least the own size and grows when children overflow, as in a scrolling
  // container.
  const float content_main = std::max(ax.main(own), used_main + pad_main);
  const float content_cross = std::max(ax.cross(own), max_child_cross_end + ax.pad_cross_start(s.padding));
  node.layout.content_size = ax.make(content_main, content_cross);
  node.has_layout = true;
  return own;
}

}  // namespace orvo_ui
