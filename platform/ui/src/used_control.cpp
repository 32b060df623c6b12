#include "used_control.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/card.h"
#include "orvo_ui/widgets/scrollable.h"
#include "orvo_ui/widgets/text.h"

namespace orvo_ui {
namespace {

// The widgets from `from` down to `target`, both included; false when `target` is not below `from`.
// `target` is compared by address only, so a widget that has gone is never read.
bool trail_to(Widget& from, const Widget* target, std::vector<Widget*>& trail) {
  trail.push_back(&from);
  if (&from == target) return true;
  for (Widget* child : from.children_mut()) {
    if (trail_to(*child, target, trail)) return true;
  }
  trail.pop_back();
  return false;
}

// Where a control sits: the innermost scroll view above it, and the part of that view its answers
// appear in (its card, else the whole content of the view).
struct Setting {
  Scrollable* view = nullptr;
  Widget* region = nullptr;
};

Setting setting_of(const std::vector<Widget*>& trail) {
  Setting setting;
  // The control itself does not count: a focused view is no control to keep in place.
  for (std::size_t i = trail.size() - 1; i-- > 0;) {
    if (!setting.region && dynamic_cast<Card*>(trail[i])) setting.region = trail[i];
    if (auto* view = dynamic_cast<Scrollable*>(trail[i])) {
      setting.view = view;
      if (!setting.region) setting.region = trail[i + 1];
      break;
    }
  }
  return setting;
}

// Whether `widget` is or holds a control: something that takes the focus, or keeps it while it rests.
bool holds_any_control(const Widget& widget) {
  if (widget.is_focusable() || widget.keeps_focus_while_disabled()) return true;
  const auto children = widget.children();
  return std::any_of(children.begin(), children.end(), [](const Widget* child) { return holds_any_control(*child); });
}

// Whether `target` is `widget` or below it (compared by address only).
bool holds_widget(const Widget& widget, const Widget* target) {
  if (&widget == target) return true;
  const auto children = widget.children();
  return std::any_of(children.begin(), children.end(),
                     [&](const Widget* child) { return holds_widget(*child, target); });
}

bool holds_question_cancel(const Widget& widget) {
  if (const auto* button = dynamic_cast<const Button*>(&widget); button && button->is_escape_cancel()) return true;
  const auto children = widget.children();
  return std::any_of(children.begin(), children.end(), [](const Widget* child) { return holds_question_cancel(*child); });
}

// The texts that come after `control` in `region`, in tree order (not those inside the control).
void collect_texts_after(const Widget& region, const Widget* control, bool& passed, std::vector<const Text*>& out) {
  if (&region == control) {
    passed = true;
    return;
  }
  if (const auto* text = dynamic_cast<const Text*>(&region); passed && text && !text->text().empty()) {
    out.push_back(text);
  }
  for (const Widget* child : region.children()) collect_texts_after(*child, control, passed, out);
}

std::vector<const Text*> texts_after(const Widget& region, const Widget* control) {
  std::vector<const Text*> texts;
  bool passed = false;
  collect_texts_after(region, control, passed, texts);
  return texts;
}

// The widgets from `from` down to `target`, both included; false when `target` is not below `from`.
bool trail_to(const Widget& from, const Widget* target, std::vector<const Widget*>& trail) {
  trail.push_back(&from);
  if (&from == target) return true;
  for (const Widget* child : from.children()) {
    if (trail_to(*child, target, trail)) return true;
  }
  trail.pop_back();
  return false;
}

// Whether a text that appeared after `control` in `region` can be its answer: one in the control's
// own row or group (the closest widget above the text that holds a control), or in a question that
// came in answer (one with a Cancel). A row of its own that arrived after it (a device found, a
// network come into range) is no answer, whatever it says.
bool may_answer_control(const Widget& region, const Text& text, const Widget* control) {
  std::vector<const Widget*> trail;
  if (!trail_to(region, &text, trail)) return false;
  trail.pop_back();
  const auto group = std::find_if(trail.rbegin(), trail.rend(), [](const Widget* w) { return holds_any_control(*w); });
  return group == trail.rend() || holds_widget(**group, control) || holds_question_cancel(**group);
}

}  // namespace

void UsedControl::use(const Widget* widget, bool acted) {
  widget_ = widget;
  id_ = widget ? widget->widget_id().value_or("") : "";
  type_ = widget ? std::string(widget->type_name()) : "";
  awaiting_answer_ = widget && acted;
  holding_ = widget != nullptr;
  rested_ = false;
  request_.reset();
  closing_frames_ = 0;
  seen_ = false;
  texts_after_.clear();
}

void UsedControl::act() {
  awaiting_answer_ = widget_ != nullptr;
  holding_ = widget_ != nullptr;
  rested_ = false;
  request_.reset();
  closing_frames_ = 0;
}

void UsedControl::operation_ended() {
  request_.reset();
  // This frame's layout came before the operation ended; the next one shows its outcome.
  closing_frames_ = 2;
}

void UsedControl::frame_ended() {
  if (closing_frames_ > 0 && --closing_frames_ == 0) holding_ = false;
}

void UsedControl::see(Widget& root) {
  seen_ = false;
  texts_after_.clear();
  if (!holds()) return;
  std::vector<Widget*> trail;
  if (!trail_to(root, widget_, trail)) return;
  const Setting setting = setting_of(trail);
  if (!setting.view) return;
  const Rect rect = trail.back()->get_rect();
  const Rect view = setting.view->get_rect();
  // Only a control in sight is held where it is: one scrolled away is not being aimed at.
  if (rect.y1 <= view.y0 || rect.y0 >= view.y1) return;
  seen_ = true;
  view_ = view;
  top_ = rect.y0;
  if (!awaiting_answer_) return;
  for (const Text* text : texts_after(*setting.region, widget_)) texts_after_.push_back(text->text());
}

void UsedControl::after_layout(Widget& root, const NodeMap& nodes, bool keep_place) {
  if (!widget_) return;
  // The same widget when it is still laid out as itself, else the one widget laid out with its id
  // and type (a page builds its controls anew).
  const auto is_alike = [&](const Widget& widget) {
    return widget.type_name() == type_ && widget.widget_id().value_or("") == id_;
  };
  const Widget* found = nullptr;
  for (const auto& [node, widget] : nodes) {
    if (widget == widget_ && is_alike(*widget)) found = widget;
  }
  if (!found && !id_.empty()) {
    std::unordered_set<const Widget*> alike;
    for (const auto& [node, widget] : nodes) {
      if (is_alike(*widget)) alike.insert(widget);
    }
    if (alike.size() == 1) found = *alike.begin();
  }
  if (!found) {
    use(nullptr, false);
    return;
  }
  widget_ = found;
  const bool live = found->is_enabled();
  if (keep_place && seen_ && holding_) keep_in_place(root);
  seen_ = false;
  // Live again after resting for its answer: the answer has come.
  if (!live && awaiting_answer_) rested_ = true;
  if (live && rested_) holding_ = false;
}

void UsedControl::keep_in_place(Widget& root) {
  std::vector<Widget*> trail;
  if (!trail_to(root, widget_, trail)) return;
  const Setting setting = setting_of(trail);
  // A view elsewhere on the screen is another place: nothing to keep.
  if (!setting.view || setting.view->get_rect() != view_) return;
  Scrollable& view = *setting.view;
  const Widget& control = *trail.back();
  view.scroll_to(view.offset() + (control.get_rect().y0 - top_));
  if (!awaiting_answer_) return;

  // The first text after the control that was not there before is its answer. Texts further down
  // that changed with it (the descriptions of the switches a master switch governs) are not: the
  // view scrolling to the lowest of them moved the pressed control away from the pointer and brought
  // another under it. Nor is a row that arrived meanwhile (a device found while the person pressed):
  // scrolled to, it moved the pressed row away and put another row's button under the pointer.
  std::vector<std::string> before = texts_after_;
  std::optional<double> bottom;
  for (const Text* text : texts_after(*setting.region, widget_)) {
    if (auto it = std::find(before.begin(), before.end(), text->text()); it != before.end()) {
      before.erase(it);
      continue;
    }
    if (!may_answer_control(*setting.region, *text, widget_)) continue;
    bottom = text->get_rect().y1;
    break;
  }
  if (!bottom) return;
  // An answer beside a live control ends its wait; one beside a control that rests (that it waits
  // for its service) is shown, and the control holds until it is live again.
  if (control.is_enabled() && !rested_) {
    awaiting_answer_ = false;
    holding_ = false;
  }
  // Just enough to show it with the margin a revealed control has, and never past the control's top.
  const double margin = Scrollable::kRevealMargin;
  const double wanted = *bottom + margin - view_.y1;
  const double room = control.get_rect().y0 - margin - view_.y0;
  const double step = std::min(wanted, room);
  if (step > 0) view.scroll_to(view.offset() + step);
}

}  // namespace orvo_ui
