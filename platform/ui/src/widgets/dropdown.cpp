/*
 * A dropdown choosing one string from choices_, whose chosen entry is the one equal to the value
 * held in cell_. measure works out the widest entry and the entry height. open places the popup
 * below or above the box within the viewport and scrolls it so the highlight shows. draw paints
 * the box, and draw_overlay paints the popup, its entries and a scroll thumb. handle_event routes
 * pointer, wheel, typed text and keys: a press while open closes the popup and chooses the entry
 * under it, typed text searches through type_ahead, and navigation keys move highlight_ or choose.
 * choose publishes to the cell and emits the value. highlight_, first_ (the top visible entry),
 * popup_ and entry_height_ are shared by entry_rect, entry_at, visible_count and reveal_highlight.
 */
#include "orvo_ui/widgets/dropdown.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "widgets/control_support.h"
#include "widgets/node_support.h"
#include "widgets/text_fit.h"

namespace orvo_ui {
namespace {
// The popup: its distance from the box, its inner padding, the text inset of an entry, the room
// kept for the scroll indicator, and the space around an entry's line of text.
constexpr double kPopupGap = 4;
constexpr double kPopupPadding = 4;
constexpr double kEntryTextInset = 8;
constexpr double kScrollBarRoom = 8;
constexpr double kEntryTextPadding = 10;

// Only ASCII bytes are lowered; bytes of multi-byte UTF-8 sequences pass through unchanged, so the
// text stays valid.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// A match starts a word at the start of the text or after a separator; "y" at 4 in "new york"
// follows a space.
bool starts_word(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  constexpr std::string_view kSeparators = " /_-(.,";
  return kSeparators.find(text[at - 1]) != std::string_view::npos;
}

// The first entry, going round from `start`, that begins with `needle` (letter case aside); else
// one with a word beginning so; else one containing it.
std::optional<std::size_t> search_entries(const std::vector<std::string>& entries, std::string_view needle,
                                          std::size_t start) {
  // Tier 0 matches a prefix, tier 1 a word start and tier 2 any position. Each tier scans every
  // entry before the next is tried, so a prefix match anywhere beats a nearer word match: with
  // {"big apple", "apricot"}, needle "ap" and start 0, the result is 1. An empty list returns
  // nullopt without taking a modulus, and the needle must already be lower case.
  const std::size_t n = entries.size();
  for (int tier = 0; tier < 3; ++tier) {
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = (start + k) % n;
      const std::string entry = lowered(entries[i]);
      bool found = false;
      // Tier 0 needs only the first occurrence, since only position 0 counts; the other tiers walk
      // the occurrences until one qualifies.
      for (std::size_t at = entry.find(needle); at != std::string::npos && !found; at = entry.find(needle, at + 1)) {
        found = tier == 2 || (tier == 1 && starts_word(entry, at)) || at == 0;
        if (tier == 0) break;
      }
      if (found) return i;
    }
  }
  return std::nullopt;
}
}  // namespace

Dropdown Dropdown::with_placeholder(std::string_view placeholder) && {
  placeholder_ = std::string(placeholder);
  return std::move(*this);
}

Dropdown Dropdown::with_repeated_choice(bool repeated) && {
  repeated_choice_ = repeated;
  return std::move(*this);
}

// Derived from the cell on every call: a duplicate choice resolves to its first copy, and a value
// outside the list gives nullopt, which shows the placeholder.
std::optional<std::size_t> Dropdown::chosen_index() const {
  const std::string value = cell_.snapshot();
  auto it = std::find(choices_.begin(), choices_.end(), value);
  if (it == choices_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - choices_.begin());
}

Rect Dropdown::entry_rect(std::size_t index) const {
  // Rows count from first_, so entries scrolled above the view get rectangles above the popup.
  const double row = static_cast<double>(index) - static_cast<double>(first_);
  const double top = popup_.y0 + kPopupPadding + row * entry_height_;
  return Rect{popup_.x0 + kPopupPadding, top, popup_.x1 - kPopupPadding, top + entry_height_};
}

std::size_t Dropdown::visible_count() const {
  // Rounds the rows that fit to whole rows, at least one and at most the number of choices; a
  // popup of 8 + 5 × 24 with entries 24 high shows 5.
  const double rows = (popup_.height() - 2 * kPopupPadding) / entry_height_;
  return std::min(choices_.size(), static_cast<std::size_t>(std::max(1.0, std::round(rows))));
}

void Dropdown::reveal_highlight() {
  const std::size_t shown = visible_count();
  // Scrolls as little as possible; with 5 shown, first_ 0 and highlight 7, first_ becomes 3.
  if (highlight_ < first_) first_ = highlight_;
  if (highlight_ >= first_ + shown) first_ = highlight_ + 1 - shown;
}

std::optional<std::size_t> Dropdown::entry_at(Point point) const {
  // Points in the padding, past the last visible row or past the list give nullopt.
  if (!popup_.contains(point)) return std::nullopt;
  const double row = std::floor((point.y - popup_.y0 - kPopupPadding) / entry_height_);
  if (row < 0) return std::nullopt;
  const auto index = first_ + static_cast<std::size_t>(row);
  if (index >= choices_.size() || index >= first_ + visible_count()) return std::nullopt;
  return index;
}

void Dropdown::open() {
  // An empty list never opens, so code that runs only while open can take size() − 1 and size() −
  // shown.
  if (choices_.empty()) return;
  open_ = true;
  typed_.clear();
  highlight_ = chosen_index().value_or(0);
  const double full = static_cast<double>(choices_.size()) * entry_height_ + 2 * kPopupPadding;
  // A zero-sized viewport means no known bounds, and the popup then takes its full height below
  // the box.
  const bool bounded = viewport_.height > 0 && viewport_.width > 0;
  // Room below and above the box, inside the window's margin.
  const double below = bounded ? viewport_.height - kWindowMargin - (rect_.y1 + kPopupGap) : full;
  const double above = bounded ? rect_.y0 - kPopupGap - kWindowMargin : 0;
  bool upwards = false;
  double room = full;
  // The popup flips upwards when the whole list fits above or above has more room, and is then cut
  // to that room; with full 300, below 120 and above 400, it opens upwards at 300.
  if (full > below) {
    upwards = full <= above || above > below;
    room = std::min(full, upwards ? above : below);
  }
  // Whole entries only, at least one.
  const double rows = std::max(1.0, std::floor((room - 2 * kPopupPadding) / entry_height_));
  const double height = std::min(full, rows * entry_height_ + 2 * kPopupPadding);
  // As wide as the box, or as the widest entry when that is wider, within the window.
  double width = std::max(rect_.width(), widest_entry_ + 2 * kEntryTextInset + kScrollBarRoom);
  double left = rect_.x0;
  if (bounded) {
    // The width is capped by the window minus its margins but never narrower than the box. The
    // left edge moves left to keep the right edge inside the margin, though not past the margin or
    // past the box's own x0.
    width = std::min(width, std::max(rect_.width(), viewport_.width - 2 * kWindowMargin));
    left = std::max(std::min(left, viewport_.width - kWindowMargin - width), std::min(kWindowMargin, rect_.x0));
  }
  const double top = upwards ? rect_.y0 - kPopupGap - height : rect_.y1 + kPopupGap;
  popup_ = Rect{left, top, left + width, top + height};
  // The current entry shows in the middle of the list when the list scrolls.
  const std::size_t shown = visible_count();
  // Centres the highlight and then clamps so the last page is full: with 20 choices and 5 shown,
  // highlight 10 gives first_ 8, and highlight 19 gives min(17, 15) = 15.
  first_ = highlight_ > shown / 2 ? highlight_ - shown / 2 : 0;
  first_ = std::min(first_, choices_.size() - shown);
}

// An out-of-range index is ignored. The highlight always moves, but the value is published and
// emitted only on a change, or on every choice when repeated_choice_ is set.
void Dropdown::choose(std::size_t index) {
  if (index >= choices_.size()) return;
  highlight_ = index;
  if (cell_.snapshot() != choices_[index] || repeated_choice_) {
    cell_.publish(choices_[index]);
    emit(choices_[index]);
  }
}

// Returns whether a match was found and highlighted. Letters build up in typed_ until a pause
// longer than kTypeAheadPause starts a new search.
bool Dropdown::type_ahead(std::string_view text) {
  const auto now = std::chrono::steady_clock::now();
  if (now - typed_at_ > kTypeAheadPause) typed_.clear();
  // A space only counts inside a search ("new y"), never as its start.
  if (typed_.empty() && text.find_first_not_of(' ') == std::string_view::npos) return false;
  typed_at_ = now;
  typed_ += lowered(text);
  // The same letter again on its own steps on to the next entry that starts with it.
  const bool repeated = typed_.find_first_not_of(typed_[0]) == std::string::npos;
  const std::string_view needle = repeated ? std::string_view(typed_).substr(0, 1) : std::string_view(typed_);
  const std::size_t from = open_ ? highlight_ : chosen_index().value_or(0);
  // A one-entry list keeps its start, and the search wraps round to the current entry last.
  const std::size_t start = repeated && choices_.size() > 1 ? from + 1 : from;
  const auto found = search_entries(choices_, needle, start);
  if (!found) return false;
  // open() clears typed_, so the search is moved aside and restored to keep the letters gathered
  // so far.
  if (!open_) {
    std::string search = std::move(typed_);
    open();
    typed_ = std::move(search);
  }
  highlight_ = *found;
  reveal_highlight();
  return true;
}

void Dropdown::set_focus(bool focused) {
  focused_ = focused;
  // Losing focus always closes the popup.
  if (!focused) close();
}

NodeId Dropdown::build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) {
  // The viewport is saved on each layout pass for open to place the popup.
  viewport_ = context.viewport;
  Style style;
  style.min_width = Dimension::points(kMinWidth);
  // Gives up width to a narrow row; the label is then shortened in the middle.
  style.flex_shrink = 1;
  return node_support::measured_leaf(tree, style, nodes, *this);
}

// Besides the size, measure stores widest_entry_ and entry_height_, which open, visible_count and
// draw_overlay use. Each entry is the sample line height plus kEntryTextPadding, but never less
// than kEntryHeight.
Size Dropdown::measure(KnownSize known, AvailableSize, TextRenderer& text) {
  const float size = text.renderer_input_style(TextStyle{control_support::kFieldTextSize});
  float widest = text.measure(placeholder_, false, size, 0).width;
  float widest_entry = 0;
  for (const auto& choice : choices_) widest_entry = std::max(widest_entry, text.measure(choice, false, size, 0).width);
  widest = std::max(widest, widest_entry);
  widest_entry_ = widest_entry;
  const float line = text.measure("Mg", false, size, 0).height;
  entry_height_ = std::max(kEntryHeight, static_cast<double>(line) + kEntryTextPadding);
  // Room for the text, the padding and the arrow.
  const auto width = std::max(static_cast<float>(kMinWidth), widest + static_cast<float>(2 * control_support::kFieldPaddingX) + 24);
  return {known.width.value_or(width), known.height.value_or(line + static_cast<float>(2 * control_support::kFieldPaddingY))};
}

void Dropdown::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PresenceContext&) {
  drawn_.drawing(look());
  const bool enabled = is_enabled();
  scene.fill(RoundedRect::from_rect(rect_, control_support::kFieldRadius), open_ ? theme.pressed_fill : theme.surface, transform);
  scene.stroke(edge_outline(rect_, control_support::kFieldRadius), theme.surface_border, transform);
  const float size = text.renderer_input_style(TextStyle{control_support::kFieldTextSize});
  const double line = text.measure("Mg", false, size, 0).height;
  const double top = rect_.y0 + (rect_.height() - line) / 2;
  const auto chosen = chosen_index();
  const std::string& shown = chosen ? choices_[*chosen] : placeholder_;
  Color color = chosen ? theme.text : theme.secondary_text;
  if (!enabled) color = control_support::dimmed(color);
  // Clamped to zero for a box narrower than its padding and arrow; the label is shortened in the
  // middle to fit.
  const auto width = static_cast<float>(std::max(0.0, rect_.width() - 2 * control_support::kFieldPaddingX - 24));
  text.draw_text(scene, text_fit::shorten_middle(text, shown, size, width), false, size, 0, color,
                 transform * Affine::translate(rect_.x0 + control_support::kFieldPaddingX, top));
  // A small chevron pointing down (up while open).
  const double cx = rect_.x1 - control_support::kFieldPaddingX - 6;
  const double cy = rect_.center().y;
  // Flipping the sign of d turns the chevron over.
  const double d = open_ ? -3 : 3;
  Path chevron;
  chevron.move_to({cx - 5, cy - d}).line_to({cx, cy + d}).line_to({cx + 5, cy - d});
  scene.stroke(chevron, color, transform, StrokeStyle{1.5});
  if (focused_) control_support::draw_focus_ring(scene, transform, rect_, theme, control_support::kFieldRadius);
}

void Dropdown::draw_overlay(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
                            const PresenceContext&) {
  if (!open_) return;
  // A translucent copy two units lower, painted first, acts as a shadow.
  scene.fill(RoundedRect::from_rect(popup_.translated(0, 2), control_support::kFieldRadius), Color{0, 0, 0, 90}, transform);
  scene.fill(RoundedRect::from_rect(popup_, control_support::kFieldRadius), theme.surface, transform);
  scene.stroke(edge_outline(popup_, control_support::kFieldRadius), theme.surface_border, transform);
  const float size = text.renderer_input_style(TextStyle{control_support::kFieldTextSize});
  const double line = text.measure("Mg", false, size, 0).height;
  const auto chosen = chosen_index();
  const std::size_t shown = visible_count();
  const bool scrolls = shown < choices_.size();
  // Room for the scroll bar is taken only when the list scrolls.
  const double text_room = popup_.width() - 2 * kPopupPadding - 2 * kEntryTextInset - (scrolls ? kScrollBarRoom : 0);
  for (std::size_t i = first_; i < std::min(choices_.size(), first_ + shown); ++i) {
    Rect entry = entry_rect(i);
    if (scrolls) entry.x1 -= kScrollBarRoom;
    if (i == highlight_) scene.fill(RoundedRect::from_rect(entry, 4), theme.selected_fill, transform);
    // In high contrast a label in the accent (yellow beside white) alone barely sets the current entry apart.
    if (theme.is_high_contrast && chosen == i) scene.stroke(edge_outline(entry, 4), theme.accent, transform);
    const Color color = chosen == i ? theme.accent : theme.text;
    const std::string label = text_fit::shorten_middle(text, choices_[i], size, static_cast<float>(text_room));
    text.draw_text(scene, label, false, size, 0, color,
                   transform * Affine::translate(entry.x0 + kEntryTextInset, entry.y0 + (entry_height_ - line) / 2));
  }
  if (!scrolls) return;
  // Where the view is within the whole list.
  const double track = popup_.height() - 2 * kPopupPadding;
  // The thumb size is in proportion to the share of entries shown, at least 16. Its position is
  // first_ over the largest possible first_: with 20 choices, 5 shown and a track of 120, the
  // thumb is 30 and first_ 15 puts it at the bottom. The divisor is nonzero because the list
  // scrolls.
  const double fraction = static_cast<double>(shown) / static_cast<double>(choices_.size());
  const double thumb = std::max(16.0, track * fraction);
  const double travel = track - thumb;
  const double at = static_cast<double>(first_) / static_cast<double>(choices_.size() - shown);
  const double thumb_top = popup_.y0 + kPopupPadding + travel * at;
  const Rect bar{popup_.x1 - kPopupPadding - 4, thumb_top, popup_.x1 - kPopupPadding, thumb_top + thumb};
  scene.fill(RoundedRect::from_rect(bar, 2), theme.secondary_text.with_alpha(120), transform);
}

void Dropdown::handle_event(const Event& event, EventContext& context) {
  const auto position = node_support::pointer_position(event, context.scale_factor);
  if (open_) {
    // While open, any press closes the popup. Inside it, the entry under the pointer is chosen; on
    // the box, the popup just closes. Elsewhere the press stays unhandled, so it reaches its
    // target.
    if (auto* button = std::get_if<event::PointerButton>(&event); button && button->pressed && position) {
      if (!context.handled && popup_.contains(*position)) {
        if (auto index = entry_at(*position)) choose(*index);
        close();
      } else if (!context.handled && rect_.contains(*position)) {
        close();
      } else {
        close();
        return;  // a press elsewhere only closes the popup; it still reaches what it landed on
      }
      context.handled = true;
      context.request_redraw();
      return;
    }
    // The wheel is consumed while open even when nothing moves. Any nonzero scroll moves at least
    // one row: dy 10 at scale 2 with entries 24 high is 0.2 rows, which becomes a step of 1.
    if (auto* wheel = std::get_if<event::Wheel>(&event)) {
      // The list scrolls under the pointer; the page behind the popup stays.
      const std::size_t shown = visible_count();
      const double scale = context.scale_factor > 0 ? context.scale_factor : 1.0;
      const double rows = wheel->dy / scale / entry_height_;
      const auto step = static_cast<std::ptrdiff_t>(rows > 0 ? std::max(1.0, std::round(rows)) : std::min(-1.0, std::round(rows)));
      const auto last = static_cast<std::ptrdiff_t>(choices_.size() - shown);
      const auto target = std::clamp(static_cast<std::ptrdiff_t>(first_) + step, std::ptrdiff_t{0}, last);
      // A zero dy still rounds to a step of −1, so only a nonzero dy may move the view.
      if (wheel->dy != 0 && static_cast<std::size_t>(target) != first_) {
        first_ = static_cast<std::size_t>(target);
        context.request_redraw();
      }
      context.handled = true;
      return;
    }
    // Hovering moves the highlight but does not choose.
    if (std::holds_alternative<event::PointerMoved>(event) && position) {
      const auto index = entry_at(*position);
      if (index && *index != highlight_) {
        highlight_ = *index;
        context.request_redraw();
      }
    }
  } else if (take_press(event, context)) {
    open();
    return;
  }
  // Typed text goes to type_ahead whether the popup is open or closed, and never falls through to
  // the key handling.
  if (const auto* typed = std::get_if<event::TextInput>(&event)) {
    if (focused_ && is_enabled() && type_ahead(typed->text)) context.request_redraw();
    return;
  }
  const auto* key = std::get_if<event::Key>(&event);
  if (!key || !key->pressed || !focused_ || !is_enabled()) return;
  // A search is in progress when letters were typed within the pause.
  const bool typing = !typed_.empty() && std::chrono::steady_clock::now() - typed_at_ <= kTypeAheadPause;
  switch (key->key) {
    case NamedKey::Space:
      // Inside a search a space is one of its letters (it arrives as text).
      if (typing) return;
      [[fallthrough]];
    case NamedKey::Enter:
      // Enter, and Space outside a search, choose the highlight and close when open, or open when
      // closed.
      if (open_) {
        choose(highlight_);
        close();
      } else {
        open();
      }
      break;
    case NamedKey::Escape:
      // When closed, Escape is left unhandled so it can reach other widgets, such as a cancel
      // button.
      if (!open_) return;
      close();
      context.handled = true;
      break;
    case NamedKey::PageUp:
    case NamedKey::PageDown:
    case NamedKey::Home:
    case NamedKey::End: {
      if (!open_) return;
      // This cannot underflow, because an open list always has at least one choice.
      const std::size_t last = choices_.size() - 1;
      // A page moves by one less than the rows shown, so one entry stays in view; with 5 shown, a
      // page is 4.
      const std::size_t page = std::max<std::size_t>(1, visible_count() - 1);
      if (key->key == NamedKey::Home) highlight_ = 0;
      if (key->key == NamedKey::End) highlight_ = last;
      if (key->key == NamedKey::PageUp) highlight_ = highlight_ > page ? highlight_ - page : 0;
      if (key->key == NamedKey::PageDown) highlight_ = std::min(last, highlight_ + page);
      typed_.clear();
      reveal_highlight();
      break;
    }
    case NamedKey::Up:
    case NamedKey::Down: {
      const bool down = key->key == NamedKey::Down;
      if (choices_.empty()) return;
      // Closed, the arrows choose directly without opening: with no choice yet, Down takes the
      // first entry and Up the last, and at either end the choice stays.
      const std::size_t from = open_ ? highlight_ : chosen_index().value_or(down ? choices_.size() - 1 : 0);
      std::size_t next = from;
      if (down && from + 1 < choices_.size()) next = from + 1;
      if (!down && from > 0) next = from - 1;
      if (!chosen_index() && !open_) next = down ? 0 : choices_.size() - 1;
      if (open_) {
        highlight_ = next;
        typed_.clear();
        reveal_highlight();
      } else {
        choose(next);
      }
      break;
    }
    default: return;
  }
  context.request_redraw();
}

std::optional<AccessibilityNode> Dropdown::accessibility() const {
  AccessibilityNode node = AccessibilityNode{}.with_id(*widget_id());
  if (!placeholder_.empty()) node = std::move(node).with_label(placeholder_);
  if (auto chosen = chosen_index()) node = std::move(node).with_value(choices_[*chosen]);
  // Every choice is listed as an action, and the value is the chosen entry.
  node.actions = choices_;
  node.focusable = is_focusable();
  node.focused = focused_;
  node.disabled = !is_enabled();
  return node;
}

bool Dropdown::perform_action(const AccessibilityAction& action) {
  if (!is_enabled()) return false;
  // Activate toggles the popup. SetValue chooses the matching entry and fails when no choice
  // equals the value.
  if (std::holds_alternative<a11y::Activate>(action)) {
    if (open_) {
      close();
    } else {
      open();
    }
    return true;
  }
  if (auto* set = std::get_if<a11y::SetValue>(&action)) {
    auto it = std::find(choices_.begin(), choices_.end(), set->value);
    if (it == choices_.end()) return false;
    choose(static_cast<std::size_t>(it - choices_.begin()));
    return true;
  }
  return false;
}

}  // namespace orvo_ui
