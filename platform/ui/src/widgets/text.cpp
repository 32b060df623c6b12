#include "orvo_ui/widgets/text.h"

#include <algorithm>

#include "widgets/node_support.h"
#include "widgets/text_fit.h"

namespace orvo_ui {
namespace {
// The most of the window's width a wrapping text's widest word may claim, and the least a squeezed
// single line keeps (in ems).
constexpr float kWidestWordShare = 0.5f;
constexpr float kLeastLineEms = 3.0f;
}  // namespace

Text::Text(std::string text) : text_(std::move(text)) {}

Text Text::with_size(float size) && {
  size_ = size;
  return std::move(*this);
}
Text Text::with_tone(TextTone tone) && {
  tone_ = tone;
  return std::move(*this);
}
Text Text::with_color(Color color) && {
  tone_ = TextTone::Custom;
  custom_color_ = color;
  return std::move(*this);
}
Text Text::with_wrap(bool wrap) && {
  wrap_ = wrap;
  return std::move(*this);
}
Text Text::with_bold(bool bold) && {
  bold_ = bold;
  return std::move(*this);
}
Text Text::with_id(std::string_view id) && {
  id_ = std::string(id);
  return std::move(*this);
}
Text Text::with_room_for(std::vector<std::string> others) && {
  room_for_ = std::move(others);
  return std::move(*this);
}

void Text::set_text(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  content_changed_ = true;
  relayout_ = true;
  structure_dirty_ = true;
}

float Text::resolved_size(TextRenderer& text) const { return text.renderer_input_style(TextStyle{size_}); }

Color Text::color(const Theme& theme) const {
  switch (tone_) {
    case TextTone::Default: return theme.text;
    case TextTone::Secondary: return theme.secondary_text;
    case TextTone::Custom: return custom_color_;
  }
  return theme.text;
}

NodeId Text::build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) {
  Style style;
  // A squeezed text gives up width: a wrapping one takes more lines, a single line ends in an
  // ellipsis. A wrapping text keeps its widest word whole (up to half the window, beyond which a
  // word breaks rather than push the page sideways); a single line keeps a few characters.
  style.flex_shrink = 1.0f;
  if (context.text) {
    const float size = resolved_size(*context.text);
    float least = 0;
    if (wrap_) {
      least = text_fit::widest_word(*context.text, text_, size, bold_);
      if (context.viewport.width > 0) least = std::min(least, context.viewport.width * kWidestWordShare);
    } else {
      least = std::min(context.text->measure(text_, false, size, 0, bold_).width, size * kLeastLineEms);
    }
    style.min_width = Dimension::points(least);
  }
  return node_support::measured_leaf(tree, style, nodes, *this);
}

Size Text::measure(KnownSize known, AvailableSize available, TextRenderer& text) {
  const float size = resolved_size(text);
  float limit = 0;
  if (known.width) {
    limit = *known.width;
  } else if (available.width.is_definite()) {
    limit = available.width.amount;
  }
  Size measured = text.measure(text_, wrap_, size, wrap_ ? limit : 0, bold_);
  if (!wrap_ && limit > 0) measured.width = std::min(measured.width, limit);
  for (const std::string& other : room_for_) {
    measured.height = std::max(measured.height, text.measure(other, wrap_, size, wrap_ ? limit : 0, bold_).height);
  }
  return {known.width.value_or(measured.width), known.height.value_or(measured.height)};
}

void Text::apply_layout(const LayoutTree& tree, NodeId node, double x, double y) {
  rect_ = node_support::laid_out_rect(tree, node, x, y);
  relayout_ = false;
}

void Text::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PresenceContext&) {
  const float size = resolved_size(text);
  const auto width = static_cast<float>(rect_.width());
  float max_width = 0;
  if (wrap_) {
    // A little room so a line measured at exactly this width does not break again.
    max_width = width + 0.5f;
  } else if (text.measure(text_, false, size, 0, bold_).width > width + 0.5f) {
    max_width = width;  // squeezed: ends in an ellipsis
  }
  text.draw_text(scene, text_, wrap_, size, max_width, color(theme), transform * Affine::translate(rect_.x0, rect_.y0),
                 bold_);
}

void Text::mark_drawn() {
  redraw_ = false;
  content_changed_ = false;
}

bool Text::is_layout_dirty() const { return relayout_ || node_support::is_zero(rect_); }

bool Text::take_structure_dirty() {
  bool dirty = structure_dirty_;
  structure_dirty_ = false;
  return dirty;
}

std::optional<AccessibilityNode> Text::accessibility() const {
  AccessibilityNode node = AccessibilityNode{}.with_label(text_);
  if (id_) node = std::move(node).with_id(*id_);
  return node;
}

}  // namespace orvo_ui
