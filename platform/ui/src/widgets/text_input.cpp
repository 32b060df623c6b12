/*
 * A single-line field that edits either a published string cell or a shared secret buffer. While
 * focused it works on working_, a plain copy with byte-offset caret and anchor. begin_editing
 * reloads that copy when the cell version or buffer generation moved or the caret must reset.
 * Edits go through text_editing and are published back, and the version or generation they return
 * is recorded so the field's own writes count as seen. For a secret, working_ holds one '*' per
 * code point so the same rules apply, and each edit is repeated on secret_.working at the same
 * code points. keep_editing hands a focused field's state to its counterpart in a rebuilt tree
 * through resume_from, so the next set_focus keeps the caret.
 */
#include "orvo_ui/widgets/text_input.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/control_support.h"
#include "widgets/node_support.h"
#include "widgets/text_editing.h"

namespace orvo_ui {
namespace {
constexpr std::string_view kBullet = "\u2022";
constexpr double kCaretWidth = 1.5;

// The number of code-point boundaries before `offset` (the index of the boundary at it).
std::size_t boundary_index(std::string_view text, std::size_t offset) {
  // Counts the bytes before offset that start a code point. In "añb" (bytes a, C3, B1, b), offset
  // 3 gives 2.
  std::size_t k = 0;
  for (std::size_t i = 0; i < std::min(offset, text.size()); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++k;
  }
  return k;
}

// The byte offset of boundary `k` of the text (its end when there are fewer).
std::size_t boundary_offset(std::string_view text, std::size_t k) {
  std::size_t offset = 0;
  // Walks k code points forward and stops at the end.
  for (; k > 0 && offset < text.size(); --k) offset = control_support::next_boundary(text, offset);
  return offset;
}

// What the secret form keeps in its plain working copy for each character of the secret.
constexpr char kSecretPlaceholder = '*';

// One placeholder byte per code point of the secret.
std::string placeholder_of(std::string_view secret) {
  std::string placeholder;
  // Because each character becomes one byte, an index into working_ is also a code-point index
  // into the secret.
  for (std::size_t i = 0; i < secret.size(); i = control_support::next_boundary(secret, i)) {
    placeholder += kSecretPlaceholder;
  }
  return placeholder;
}

// The selection covers a text that is not empty from end to end.
bool whole_selection(std::string_view text, std::size_t caret, std::size_t anchor) {
  return !text.empty() && std::min(caret, anchor) == 0 && std::max(caret, anchor) == text.size();
}

// The focused field under `root`, if it is a text field.
const TextInput* focused_field(const Widget& root) {
  // Searches depth-first and returns the first focused field it meets.
  if (const auto* field = dynamic_cast<const TextInput*>(&root); field && field->has_focus()) return field;
  for (const Widget* child : root.children()) {
    if (const TextInput* found = focused_field(*child)) return found;
  }
  return nullptr;
}

bool resume_under(Widget& root, const TextInput& dropped) {
  // Offers the dropped field's state to fields depth-first and stops at the first that takes it.
  if (auto* field = dynamic_cast<TextInput*>(&root); field && field->resume_from(dropped)) return true;
  for (Widget* child : root.children_mut()) {
    if (resume_under(*child, dropped)) return true;
  }
  return false;
}

// The byte offset in the secret of the code point at `index`.
std::size_t secret_offset(std::string_view secret, std::size_t index) {
  // Turns a placeholder index, which counts code points, into a byte offset in the secret.
  std::size_t offset = 0;
  for (std::size_t i = 0; i < index && offset < secret.size(); ++i) {
    offset = control_support::next_boundary(secret, offset);
  }
  return offset;
}
}  // namespace

TextInput TextInput::from_state(PublishedCell<std::string> cell) {
  TextInput input(std::move(cell));
  // Recording the current version means begin_editing reloads only for later changes, unless a
  // caret reset is pending.
  input.seen_version_ = input.cell_.version();
  return input;
}

TextInput TextInput::from_secret(std::shared_ptr<orvo_secret::SecretBuffer> buffer) {
  TextInput input(PublishedCell<std::string>{});
  input.kind_ = text_input_kind::kPassword;
  // The buffer's generation plays the part the cell version plays for plain fields.
  input.secret_.seen_generation = buffer->generation();
  input.secret_.buffer = std::move(buffer);
  return input;
}

TextInput TextInput::with_kind(std::uint8_t kind) && {
  kind_ = kind;
  return std::move(*this);
}
TextInput TextInput::with_id(std::string_view id) && {
  id_ = std::string(id);
  return std::move(*this);
}
TextInput TextInput::for_form(std::uint64_t form) && {
  form_ = form;
  return std::move(*this);
}
TextInput TextInput::with_placeholder(std::string_view placeholder) && {
  placeholder_ = std::string(placeholder);
  return std::move(*this);
}
TextInput TextInput::with_label(std::string_view label) && {
  label_ = std::string(label);
  return std::move(*this);
}
TextInput TextInput::size(float text_size) && {
  text_size_ = text_size;
  remeasure_ = true;
  return std::move(*this);
}
TextInput TextInput::disabled(bool disabled) && {
  disabled_ = disabled;
  return std::move(*this);
}
TextInput TextInput::with_max_bytes(std::size_t max_bytes) && {
  max_bytes_ = max_bytes;
  return std::move(*this);
}
TextInput TextInput::with_binding(ControlActionBinding binding) && {
  binding_.binding = std::move(binding);
  return std::move(*this);
}

std::string TextInput::shown_text() const {
  // A focused field shows its working copy, which for a secret is the '*' placeholder. An
  // unfocused secret builds that placeholder from the buffer.
  if (focused_) return working_;
  if (secret_.buffer) return secret_.buffer->with_text(placeholder_of);
  // The cell may be filled from elsewhere; what the field shows keeps to its own rules.
  std::string text = cell_.snapshot();
  return text_editing::clean(text, std::string::npos);
}

std::string TextInput::display_of(std::string_view text) const {
  if (!is_secret()) return std::string(text);
  std::string bullets;
  // One bullet per code point. A secret's working copy is single-byte '*', so this gives one
  // bullet per character of the secret.
  for (std::size_t i = 0; i < text.size(); i = control_support::next_boundary(text, i)) bullets += kBullet;
  return bullets;
}

void TextInput::set_interaction_environment(const InteractionEnvironment& environment) {
  environment_ = environment;
  if (environment.flags & InteractionEnvironment::kPointerReset) pointer_down_ = false;
}

void TextInput::refresh_control_action_availability(const ActionAvailability& availability) {
  if (binding_.binding) binding_.available = availability.is_available(*binding_.binding);
}

std::vector<ControlActionBinding> TextInput::control_action_bindings() const {
  // An explicit binding takes precedence over bindings derived from the accessibility node.
  if (binding_.binding) return {*binding_.binding};
  return semantic_action_bindings(accessibility());
}

void TextInput::begin_editing() {
  if (!focused_) return;
  if (secret_.buffer) return begin_secret_editing();
  const std::uint64_t version = cell_.version();
  // With the cell unchanged and no reset pending, the working copy and caret are kept, so edits in
  // progress survive repeated calls.
  if (!caret_reset_ && version == seen_version_) return;
  // A text changed from outside while the person had it all selected stays all selected: what they
  // type next still replaces it whole.
  const bool all_selected = !caret_reset_ && whole_selection(working_, caret_, anchor_);
  const std::string text = cell_.snapshot();
  working_ = text_editing::clean(text, std::string::npos);
  caret_ = anchor_ = working_.size();
  if (all_selected) anchor_ = 0;
  seen_version_ = version;
  caret_reset_ = false;
  // A click that gave the field focus was held until now. Its caret is placed on the fresh text
  // using the positions from the last draw.
  if (pending_click_x_) caret_ = anchor_ = caret_from_x(*pending_click_x_);
  pending_click_x_.reset();
}

void TextInput::replace_text(std::string text, std::size_t caret) {
  working_ = std::move(text);
  // Caret and anchor collapse together, dropping any selection.
  caret_ = anchor_ = caret;
  // A refused publication leaves the cell as it was; the field keeps showing what was typed and
  // picks the cell up again once it changes.
  if (auto version = cell_.publish(working_)) seen_version_ = *version;
}

void TextInput::begin_secret_editing() {
  const std::uint64_t generation = secret_.buffer->generation();
  // Mirrors begin_editing, with the buffer generation in place of the cell version.
  if (!caret_reset_ && generation == secret_.seen_generation) return;
  const bool all_selected = !caret_reset_ && whole_selection(working_, caret_, anchor_);
  secret_.working = secret_.buffer->copy();
  working_ = placeholder_of(secret_.working.view());
  caret_ = anchor_ = working_.size();
  if (all_selected) anchor_ = 0;
  secret_.seen_generation = generation;
  caret_reset_ = false;
  if (pending_click_x_) caret_ = anchor_ = caret_from_x(*pending_click_x_);
  pending_click_x_.reset();
}

void TextInput::replace_secret(orvo_secret::SecretString text, std::size_t caret) {
  secret_.working = std::move(text);
  working_ = placeholder_of(secret_.working.view());
  // The caret is capped at the placeholder length, which equals the secret's code-point count.
  caret_ = anchor_ = std::min(caret, working_.size());
  // The generation returned by assign is recorded so this write is not taken for an outside
  // change.
  secret_.seen_generation = secret_.buffer->assign(secret_.working.view());
}

bool TextInput::edit_secret(const Event& event, EventContext& context) {
  // The editing rules run on the placeholder copy (one byte per character of the secret); an edit
  // is then carried out on the secret at the same characters.
  const std::string_view secret = secret_.working.view();
  const text_editing::Rules rules{max_bytes_, true};
  const text_editing::Selection selection{anchor_, caret_};
  const std::size_t start = secret_offset(secret, selection.start());
  const std::size_t end = secret_offset(secret, selection.end());
  orvo_secret::SecretString text;
  if (auto* input = std::get_if<event::TextInput>(&event)) {
    // Room left under max_bytes_ once the selection is replaced. With a cap of 8, a 6-byte secret
    // and 2 selected bytes, kept is 4 and up to 4 bytes may be inserted; at or past the cap the
    // limit is 0.
    const std::size_t kept = secret.size() - (end - start);
    std::string insert = text_editing::clean(input->text, max_bytes_ > kept ? max_bytes_ - kept : 0);
    // Nothing insertable still counts as handled, and the secret stays unchanged.
    if (insert.empty()) return true;
    text.append(secret.substr(0, start));
    text.append(insert);
    text.append(secret.substr(end));
    // The caret lands after the inserted code points, counted through placeholder_of.
    const std::size_t caret = selection.start() + placeholder_of(insert).size();
    // The plain copy of the typed text is zeroed before it goes out of scope.
    std::fill(insert.begin(), insert.end(), '\0');
    replace_secret(std::move(text), caret);
    context.request_redraw();
    return true;
  }
  const auto* key = std::get_if<event::Key>(&event);
  if (!key) return false;
  // Keys resolve against the placeholder, so moves and deletions count whole characters of the
  // secret.
  text_editing::KeyOutcome outcome = text_editing::press(working_, selection, *key, rules);
  if (auto* moved = std::get_if<text_editing::Selection>(&outcome)) {
    anchor_ = moved->anchor;
    caret_ = moved->caret;
  } else if (auto* edit = std::get_if<text_editing::Edit>(&outcome)) {
    text.append(secret.substr(0, secret_offset(secret, edit->start)));
    text.append(secret.substr(secret_offset(secret, edit->end)));
    replace_secret(std::move(text), edit->after.caret);
  } else {
    // Every text or key event is reported handled, so the plain editing path in handle_event never
    // edits a secret.
    return true;
  }
  context.request_redraw();
  return true;
}

// Each sync adopts outside changes to the cell or buffer while the field is focused.
void TextInput::sync(SyncContext&) { begin_editing(); }

NodeId TextInput::build_layout(LayoutTree& tree, LayoutContext&, NodeMap& nodes) {
  Style style;
  style.min_width = Dimension::points(kMinWidth);
  style.flex_grow = 1;
  remeasure_ = false;
  return node_support::measured_leaf(tree, style, nodes, *this);
}

Size TextInput::measure(KnownSize known, AvailableSize, TextRenderer& text) {
  const float size = text.renderer_input_style(TextStyle{text_size_});
  // Height is one measured line plus the vertical padding above and below; width defaults to
  // kMinWidth.
  const Size line = text.measure("Mg", false, size, 0);
  return {known.width.value_or(static_cast<float>(kMinWidth)),
          known.height.value_or(line.height + static_cast<float>(2 * control_support::kFieldPaddingY))};
}

void TextInput::apply_layout(const LayoutTree& tree, NodeId node, double x, double y) {
  rect_ = node_support::laid_out_rect(tree, node, x, y);
  relayout_ = false;
}

bool TextInput::layout_needs_measure() const { return node_support::is_zero(rect_) || relayout_ || remeasure_; }

void TextInput::refresh_positions(TextRenderer& text, const std::string& display, float size) {
  // Positions are recomputed only when the displayed string or the text size changes.
  if (!positions_.empty() && size == positions_size_ && display == positions_display_) return;
  positions_ = text.caret_positions(display, size);
  positions_display_ = display;
  positions_size_ = size;
}

double TextInput::x_of(std::string_view value, std::size_t offset) const {
  if (positions_.empty()) return 0;
  // Byte offsets in the shown value map by code point onto positions of the displayed string.
  // Offsets past the last position use it.
  return positions_[std::min(boundary_index(value, offset), positions_.size() - 1)];
}

TextInput::Look TextInput::look() const {
  // Everything drawing depends on. The working copy counts only while focused, since it is cleared
  // on blur.
  return {rect_,
          focused_,
          !disabled_ && binding_.available,
          cell_.version(),
          secret_.buffer ? secret_.buffer->generation() : 0,
          focused_ ? working_ : std::string(),
          caret_,
          anchor_};
}

void TextInput::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PresenceContext&) {
  drawn_.drawing(look());
  const bool enabled = !disabled_ && binding_.available;
  const RoundedRect outline = RoundedRect::from_rect(rect_, control_support::kFieldRadius);
  scene.fill(outline, theme.background, transform);
  scene.stroke(edge_outline(rect_, control_support::kFieldRadius), focused_ ? theme.accent : theme.surface_border, transform);
  if (focused_) control_support::draw_focus_ring(scene, transform, rect_, theme, control_support::kFieldRadius);

  const float size = text.renderer_input_style(TextStyle{text_size_});
  const std::string value = shown_text();
  const std::string display = display_of(value);
  refresh_positions(text, display, size);
  const double line_height = text.measure("Mg", false, size, 0).height;
  const double top = rect_.y0 + (rect_.height() - line_height) / 2;
  const double left = rect_.x0 + control_support::kFieldPaddingX;
  const double room = std::max(0.0, rect_.width() - 2 * control_support::kFieldPaddingX);
  const auto width = static_cast<float>(room);

  // Scroll just enough to keep the caret in view, and no further than the text's end needs.
  const double caret_x = x_of(value, caret_);
  if (!focused_) {
    scroll_x_ = 0;
  } else {
    // With 100 of room, a caret at 130 and no scroll, the scroll becomes 31.5, so the caret's
    // right edge meets the edge. Moving the caret back to 20 then scrolls to 20.
    if (caret_x + kCaretWidth - scroll_x_ > room) scroll_x_ = caret_x + kCaretWidth - room;
    if (caret_x < scroll_x_) scroll_x_ = caret_x;
    // The upper bound stops scrolling beyond where the text's end plus the caret just fills the
    // room.
    scroll_x_ = std::clamp(scroll_x_, 0.0, std::max(0.0, positions_.back() + kCaretWidth - room));
  }
  const double origin = left - scroll_x_;

  // Clipping slightly inside the padding hides scrolled text at the field's edges.
  scene.push_clip(rect_.inset(control_support::kFieldPaddingX / 2, 1), transform);
  if (value.empty()) {
    // The placeholder shows only when the value is empty, limited to the room's width.
    if (!placeholder_.empty()) {
      text.draw_text(scene, placeholder_, false, size, width, theme.secondary_text,
                     transform * Affine::translate(left, top));
    }
  } else {
    // The selection is highlighted behind the text only when the field is focused and the
    // selection is non-empty.
    if (focused_ && caret_ != anchor_) {
      const double a = origin + x_of(value, std::min(caret_, anchor_));
      const double b = origin + x_of(value, std::max(caret_, anchor_));
      scene.fill(RoundedRect::from_rect(Rect{a, top, b, top + line_height}, 0), theme.accent.with_alpha(90), transform);
    }
    Color color = enabled ? theme.text : control_support::dimmed(theme.text);
    // The value is drawn with no width limit and shifted by the scroll, and the clip trims any
    // overflow.
    text.draw_text(scene, display, false, size, 0, color, transform * Affine::translate(origin, top));
  }
  if (focused_) {
    const double x = origin + caret_x;
    scene.fill(RoundedRect::from_rect(Rect{x, top, x + kCaretWidth, top + line_height}, 0), theme.text, transform);
  }
  scene.pop_clip();
}

std::size_t TextInput::caret_from_x(double x) const {
  if (positions_.empty()) return working_.size();
  // Converts to text coordinates by undoing padding and scroll, then picks the nearest caret
  // position; on a tie the earlier one wins.
  const double local = x - rect_.x0 - control_support::kFieldPaddingX + scroll_x_;
  std::size_t best = 0;
  for (std::size_t k = 1; k < positions_.size(); ++k) {
    if (std::abs(positions_[k] - local) < std::abs(positions_[best] - local)) best = k;
  }
  // The index found counts code points, so it is turned back into a byte offset of the working
  // copy.
  return boundary_offset(working_, best);
}

void TextInput::handle_event(const Event& event, EventContext& context) {
  if (auto* button = std::get_if<event::PointerButton>(&event)) {
    if (button->button != MouseButton::Primary) return;
    // Any release of the primary button ends the press, wherever it happens.
    if (!button->pressed) {
      pointer_down_ = false;
      pointer_capture_ = false;
      return;
    }
    auto position = node_support::pointer_position(event, context.scale_factor);
    if (!position || !rect_.contains(*position) || !is_focusable()) return;
    pointer_down_ = true;
    pointer_capture_ = true;
    // A focused field first catches up with outside changes, so the new caret offset refers to the
    // current text.
    if (focused_) {
      begin_editing();
      caret_ = anchor_ = caret_from_x(position->x);
    } else {
      // An unfocused field keeps the click's x and asks for focus. set_focus then places the caret
      // through begin_editing.
      pending_click_x_ = position->x;
      context.focus_request = context.node;
    }
    context.request_redraw();
    return;
  }
  // A field that rests keeps its focus but takes no keys until it is live again.
  if (!focused_ || !is_focusable()) return;
  // Outside changes are adopted before the event, so an edit applies to the current text.
  begin_editing();
  // A secret field takes text and keys through edit_secret; other events continue below.
  if (secret_.buffer && edit_secret(event, context)) return;
  const text_editing::Rules rules{max_bytes_, is_secret()};
  const text_editing::Selection selection{anchor_, caret_};
  text_editing::KeyOutcome outcome;
  if (auto* input = std::get_if<event::TextInput>(&event)) {
    if (auto edit = text_editing::type(working_, selection, input->text, rules)) outcome = std::move(*edit);
  } else if (const auto* key = std::get_if<event::Key>(&event)) {
    outcome = text_editing::press(working_, selection, *key, rules);
  }
  if (auto* moved = std::get_if<text_editing::Selection>(&outcome)) {
    anchor_ = moved->anchor;
    caret_ = moved->caret;
  } else if (auto* edit = std::get_if<text_editing::Edit>(&outcome)) {
    std::string text = working_;
    // The edit replaces the bytes from start to end with its insert, and replace_text publishes
    // the result.
    text.replace(edit->start, edit->end - edit->start, edit->insert);
    replace_text(std::move(text), edit->after.caret);
  } else {
    return;
  }
  context.request_redraw();
}

std::optional<CursorKind> TextInput::cursor_at(Point point) const {
  // The text cursor shows only over the field while it is not disabled and binding_.available
  // holds.
  if (disabled_ || !binding_.available) return std::nullopt;
  if (!rect_.contains(point)) return std::nullopt;
  return cursor::kText;
}

bool TextInput::is_focusable() const {
  if (disabled_) return false;
  return binding_.available;
}

void TextInput::set_focus(bool focused) {
  focused_ = focused;
  if (focused) {
    // A click places the caret itself.
    caret_reset_ = !std::exchange(resume_, false) || pending_click_x_.has_value();
    begin_editing();
  } else {
    // Blurring drops both working copies, including the plain copy of a secret, and resets the
    // scroll.
    resume_ = false;
    working_.clear();
    secret_.working.clear();
    caret_ = anchor_ = 0;
    scroll_x_ = 0;
    pending_click_x_.reset();
  }
}

std::optional<Rect> TextInput::ime_cursor_rect() const {
  if (!focused_) return std::nullopt;
  const double x = rect_.x0 + control_support::kFieldPaddingX - scroll_x_ + x_of(working_, caret_);
  // A one-point-wide rect at the caret, 4 points in from top and bottom, for an input method to
  // place its window.
  return Rect{x, rect_.y0 + 4, x + 1, rect_.y1 - 4};
}

std::optional<AccessibilityNode> TextInput::accessibility() const {
  AccessibilityNode node = AccessibilityNode{}.with_id(*widget_id());
  // The label falls back to the placeholder, which is also given as the description.
  if (!label_.empty()) node = std::move(node).with_label(label_);
  else if (!placeholder_.empty()) node = std::move(node).with_label(placeholder_);
  if (!placeholder_.empty()) node = std::move(node).with_description(placeholder_);
  // A secret field reports no value.
  if (!is_secret()) node = std::move(node).with_value(shown_text());
  node.focusable = is_focusable();
  node.focused = focused_;
  node.disabled = disabled_;
  return node;
}

bool TextInput::perform_action(const AccessibilityAction& action) {
  if (disabled_) return false;
  if (auto* set = std::get_if<a11y::SetValue>(&action)) {
    // A secret takes the value without cleaning or the byte cap. While focused it goes through
    // replace_secret with the caret at its end; otherwise it goes straight into the buffer, and
    // the new generation is picked up on the next focus.
    if (secret_.buffer) {
      if (focused_) {
        replace_secret(orvo_secret::SecretString(set->value), placeholder_of(set->value).size());
      } else {
        secret_.buffer->assign(set->value);
      }
      return true;
    }
    // A value the field could not hold (past its cap) is refused whole rather than cut.
    std::string value = text_editing::clean(set->value, std::string::npos);
    if (value.size() > max_bytes_) return false;
    const bool accepted = cell_.publish(value).has_value();
    // A focused field adopts the accepted value at once, with the caret at its end, and records
    // the version so begin_editing keeps it.
    if (accepted && focused_) {
      working_ = std::move(value);
      caret_ = anchor_ = working_.size();
      seen_version_ = cell_.version();
    }
    return accepted;
  }
  return false;
}

std::optional<std::string> TextInput::get_state() const {
  // No state is saved or restored for a secret.
  if (is_secret()) return std::nullopt;
  return shown_text();
}

void TextInput::set_state(std::string_view state) {
  if (disabled_ || is_secret()) return;
  perform_action(a11y::SetValue{std::string(state)});
}

bool TextInput::edits_same_text(const TextInput& other) const {
  // Fields edit the same text when they belong to the same form and share the same secret buffer
  // or, for plain fields, the same cell.
  if (form_ != other.form_) return false;
  if (secret_.buffer || other.secret_.buffer) return secret_.buffer == other.secret_.buffer;
  return cell_.shares_with(other.cell_);
}

bool TextInput::resume_from(const TextInput& dropped) {
  // Only an unfocused field takes over from a focused one that edits the same text.
  if (!dropped.focused_ || focused_ || !edits_same_text(dropped)) return false;
  working_ = dropped.working_;
  caret_ = dropped.caret_;
  anchor_ = dropped.anchor_;
  scroll_x_ = dropped.scroll_x_;
  seen_version_ = dropped.seen_version_;
  if (secret_.buffer) {
    secret_.working = orvo_secret::SecretString(dropped.secret_.working.view());
    secret_.seen_generation = dropped.secret_.seen_generation;
  }
  // resume_ tells the next set_focus(true) to keep the copied caret and selection.
  resume_ = true;
  return true;
}

void keep_editing(const Widget& dropped, Widget& built) {
  // The result is ignored, so a rebuilt tree with no matching field loses the editing state.
  if (const TextInput* field = focused_field(dropped)) (void)resume_under(built, *field);
}

std::optional<TextReview> TextInput::text_review() const {
  TextReview review;
  // The caret is reported only while focused, and a secret's text is left out.
  review.caret_byte = focused_ ? caret_ : 0;
  if (!is_secret()) review.text = shown_text();
  return review;
}

}  // namespace orvo_ui
