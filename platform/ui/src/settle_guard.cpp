/*
 * Tells a press the person aimed at a control apart from one that lands on whatever the page just
 * put under the pointer or into the focus, and drops the latter. Every question re-walks the last
 * layout from the root and names each control by id, type, ordinal among alikes and button label,
 * so no widget pointer is kept between layouts. The host calls see() before the page may change,
 * then focus_given() and after_change() on the new layout, which start the 600 ms settling
 * windows; drops() decides each event, and took() records the events it lets through.
 */
#include "settle_guard.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "orvo_ui/widgets/button.h"
#include "widgets/control_support.h"

namespace orvo_ui {
namespace {

// A control is anything that can take the focus, including a disabled one that keeps it.
bool is_control(const Widget& widget) { return widget.is_focusable() || widget.keeps_focus_while_disabled(); }

}  // namespace

// Every control of the last layout in tree order, with its place among the controls of its id and
// type; `visit` answers true to stop the walk.
template <typename Visit>
void SettleGuard::walk_controls(Widget& root, const NodeMap& nodes, Visit&& visit) {
  // Only widgets placed by the last layout count; a widget left in the tree but not laid out is
  // skipped, though its children are still walked.
  std::unordered_set<const Widget*> laid_out;
  laid_out.reserve(nodes.size());
  for (const auto& [node, widget] : nodes) laid_out.insert(widget);
  std::map<std::pair<std::string, std::string>, std::size_t> seen;
  bool stop = false;
  auto walk = [&](auto&& self, Widget& widget) -> void {
    if (stop) return;
    if (laid_out.contains(&widget) && is_control(widget)) {
      std::string id = widget.widget_id().value_or("");
      std::string type(widget.type_name());
      // Alike controls share one counter, so the third "Button" with id "row" gets ordinal 2;
      // every control without an id shares the "" counter of its type.
      const std::size_t ordinal = seen[{id, type}]++;
      std::string label;
      // Only buttons carry a label, so any other control's identity has an empty label.
      if (const auto* button = dynamic_cast<const Button*>(&widget)) label = button->label();
      if (visit(widget, Identity{std::move(id), std::move(type), ordinal, std::move(label)})) {
        stop = true;
        return;
      }
    }
    // Children are walked whether or not the parent is a control, in pre-order, so inner controls
    // come after their containers.
    for (Widget* child : widget.children_mut()) self(self, *child);
  };
  walk(walk, root);
}

namespace {

SettleGuard::Clock::time_point settled_at() {
  // Now plus kSettleMillis, e.g. 600 ms from this call.
  return SettleGuard::Clock::now() + std::chrono::milliseconds(kSettleMillis);
}

// How long a held-back press shows at least: long enough to be seen when the press came at the end
// of the moment.
constexpr auto kHeldBackShown = std::chrono::milliseconds(400);

}  // namespace

template <typename Visit>
void SettleGuard::find_control(Widget& root, const NodeMap& nodes, const Identity& identity, Visit&& visit) {
  walk_controls(root, nodes, [&](Widget& widget, const Identity& seen) {
    // The match ignores the label, so a relabelled button is still found; the walk stops at the
    // first match.
    if (!seen.same_control(identity)) return false;
    visit(widget);
    return true;
  });
}

bool SettleGuard::another(const std::optional<Identity>& before, const Identity& now) const {
  // No earlier control, or a different id, type or ordinal, always counts as another.
  if (!before || !before->same_control(now)) return true;
  // Same control, same label: the same control built anew.
  if (before->label == now.label) return false;
  // Relabelled: another only when the person's own press was on it with the earlier label, e.g.
  // pressed_ "Forget…" and now "Confirm forget".
  return pressed_ && *pressed_ == *before;
}

void SettleGuard::forget_answered_press(Widget& root, const NodeMap& nodes) {
  if (!pressed_) return;
  bool relabelled = false;
  walk_controls(root, nodes, [&](Widget&, const Identity& seen) {
    if (!seen.same_control(*pressed_)) return false;
    // When the pressed control is not found, relabelled stays false and pressed_ is kept.
    relabelled = seen.label != pressed_->label;
    return true;
  });
  // Clearing makes any later relabel of that control count as the page's own in another().
  if (relabelled) pressed_.reset();
}

void SettleGuard::hold_back(const Identity& control, Clock::time_point settles) {
  // The sign outlasts a short settle: a window ending 100 ms from now still shows for 400 ms.
  held_back_ = Settling{control, std::max(settles, Clock::now() + kHeldBackShown)};
}

std::optional<SettleGuard::Identity> SettleGuard::control_at(Widget& root, const NodeMap& nodes, Point at) {
  // The innermost (last in tree order) control whose rectangle holds the point.
  std::optional<Identity> found;
  walk_controls(root, nodes, [&](Widget& widget, Identity identity) {
    // No early stop, so a later (inner) match overwrites an outer one.
    if (widget.get_rect().contains(at)) found = std::move(identity);
    return false;
  });
  return found;
}

std::optional<SettleGuard::Identity> SettleGuard::identity_of(Widget& root, const NodeMap& nodes,
                                                              const Widget* target) {
  if (!target) return std::nullopt;
  std::optional<Identity> found;
  walk_controls(root, nodes, [&](Widget& widget, Identity identity) {
    // Matched by address, valid only for widgets of the same layout.
    if (&widget != target) return false;
    found = std::move(identity);
    return true;
  });
  return found;
}

bool SettleGuard::is_on(const std::optional<Settling>& settling, const Identity& identity) {
  // An empty window, a different control or a past deadline all mean not settling.
  return settling && settling->control.same_control(identity) && Clock::now() < settling->until;
}

void SettleGuard::see(Widget& root, const NodeMap& nodes, std::optional<Point> pointer, const Widget* focused) {
  // A pointer outside the window clears the control under the pointer.
  under_pointer_ = pointer ? control_at(root, nodes, *pointer) : std::nullopt;
  focused_ = identity_of(root, nodes, focused);
  forget_answered_press(root, nodes);
}

// The host calls this after focus_given for the same layout: forget_answered_press may clear
// pressed_, which another() in focus_given needs to see a button relabelled by the person's press
// as a new control.
void SettleGuard::after_change(Widget& root, const NodeMap& nodes, std::optional<Point> pointer) {
  std::optional<Identity> now = pointer ? control_at(root, nodes, *pointer) : std::nullopt;
  // Only a newly arrived control restarts the window; a pointer now over nothing leaves any
  // running window as it was.
  if (now && another(under_pointer_, *now)) pointer_ = Settling{*now, settled_at()};
  under_pointer_ = std::move(now);
  // After focus_given, which looks at the same layout.
  forget_answered_press(root, nodes);
}

void SettleGuard::focus_given(Widget& root, const NodeMap& nodes, const Widget* focused) {
  std::optional<Identity> now = identity_of(root, nodes, focused);
  // A focus lost leaves focus_ as it was; only a newly focused control starts a window.
  if (now && another(focused_, *now)) focus_ = Settling{*now, settled_at()};
  focused_ = std::move(now);
}

void SettleGuard::took(const Event& event, Widget& root, const NodeMap& nodes, const Widget* focused, double scale) {
  if (const auto* button = std::get_if<event::PointerButton>(&event)) {
    if (!button->pressed) {
      // Any button's release ends the hold.
      held_.reset();
      return;
    }
    // Other buttons neither hold nor count as the person's press.
    if (button->button != MouseButton::Primary) return;
    // A zero or negative scale reads as 1; at scale 2 a press at pixel (300, 150) looks up point
    // (150, 75).
    const double factor = scale > 0 ? scale : 1.0;
    held_ = control_at(root, nodes, Point{button->position.x / factor, button->position.y / factor});
    // A press on no control keeps the earlier pressed_.
    if (held_) pressed_ = held_;
    return;
  }
  const auto* key = std::get_if<event::Key>(&event);
  // Only Space/Enter-style activation of a focused control counts as a press.
  if (!key || !focused || !control_support::is_activation_key(*key)) return;
  if (auto identity = identity_of(root, nodes, focused)) pressed_ = std::move(identity);
}

Widget* SettleGuard::held_control(Widget& root, const NodeMap& nodes) const {
  // A control known by no id could be any of its alikes once the page is built anew.
  if (!held_ || held_->id.empty()) return nullptr;
  Widget* found = nullptr;
  find_control(root, nodes, *held_, [&](Widget& widget) { found = &widget; });
  return found;
}

std::optional<Rect> SettleGuard::held_back_at(Widget& root, const NodeMap& nodes) const {
  // An expired sign yields nothing even though held_back_ is kept until settle().
  if (!held_back_ || Clock::now() >= held_back_->until) return std::nullopt;
  std::optional<Rect> rect;
  find_control(root, nodes, held_back_->control, [&](Widget& widget) { rect = widget.get_rect(); });
  return rect;
}

std::optional<SettleGuard::Clock::time_point> SettleGuard::held_back_until() const {
  if (!held_back_ || Clock::now() >= held_back_->until) return std::nullopt;
  return held_back_->until;
}

bool SettleGuard::drops(const Event& event, Widget& root, const NodeMap& nodes, const Widget* focused, double scale) {
  if (const auto* button = std::get_if<event::PointerButton>(&event)) {
    // A release is dropped exactly when its press was, and the flag is cleared either way.
    if (!button->pressed) return std::exchange(dropping_press_, false);
    dropping_press_ = false;
    // Outside a pointer window every press passes.
    if (!pointer_ || Clock::now() >= pointer_->until) return false;
    const double factor = scale > 0 ? scale : 1.0;
    const std::optional<Identity> at =
        control_at(root, nodes, Point{button->position.x / factor, button->position.y / factor});
    // Only a press on the settling control itself is dropped; presses elsewhere pass at once.
    dropping_press_ = at && is_on(pointer_, *at);
    if (dropping_press_) hold_back(*at, pointer_->until);
    return dropping_press_;
  }
  const auto* key = std::get_if<event::Key>(&event);
  // Keys other than activation keys, or with nothing focused, always pass.
  if (!key || !focused || !focus_ || !control_support::is_activation_key(*key)) return false;
  const std::optional<Identity> identity = identity_of(root, nodes, focused);
  if (!identity || !is_on(focus_, *identity)) return false;
  hold_back(*identity, focus_->until);
  return true;
}

bool SettleGuard::settling(Widget& root, const NodeMap& nodes, const Widget& widget, const Widget* focused) const {
  const std::optional<Identity> identity = identity_of(root, nodes, &widget);
  if (!identity) return false;
  // The focus window applies only while that widget still holds the focus; the pointer window
  // applies regardless.
  return is_on(pointer_, *identity) || (&widget == focused && is_on(focus_, *identity));
}

void SettleGuard::settle() {
  // pressed_, held_ and dropping_press_ are kept, so a press already under way still completes or
  // stays dropped.
  pointer_.reset();
  focus_.reset();
  held_back_.reset();
}

}  // namespace orvo_ui
