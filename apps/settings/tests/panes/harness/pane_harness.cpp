/*
 * Builds the pieces a pane test drives. PaneHarness owns a temporary home and a SettingsApp whose
 * cells it hands to panes, and publishes operations as Running under their key. The free functions
 * walk a widget tree depth first through children_mut, looking up ids, shown texts and control
 * rectangles; PlacesBelow and answered_beside read rectangles from the last layout, so a frame
 * must run before them. PaneInALoop drives a FrameLoop on an offscreen backend and follows each
 * input event with one frame, while idles_until lets the loop run until a quit comes from the idle
 * callback or from a timer thread.
 */
#include "harness/pane_harness.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "orvo_ui/widgets/text.h"

namespace settings::panes {

// Dispatches on the alternative's members: one with a message prints as Failed or Succeeded, one
// with only a key as Running, anything else as Idle.
void PrintTo(const OperationStatus& status, std::ostream* out) {
  std::visit(
      [&](const auto& state) {
        if constexpr (requires { state.message; }) {
          *out << (std::is_same_v<std::decay_t<decltype(state)>, OperationStatus::Failed> ? "Failed{" : "Succeeded{")
               << state.key << ", " << state.message << "}";
        } else if constexpr (requires { state.key; }) {
          *out << "Running{" << state.key << "}";
        } else {
          *out << "Idle";
        }
      },
      static_cast<const OperationStatus::variant&>(status));
}

}  // namespace settings::panes

namespace settings::panes::testing {

using panes::OperationStatus;

// home_ is declared before app_, so the home exists when the app is given its config/orvo/accounts
// root.
PaneHarness::PaneHarness() : app_(std::make_unique<settings_app::SettingsApp>(home_.config() / "orvo/accounts")) {}

std::string PaneHarness::hand_over(panes::PaneOperation operation) const {
  // The key is taken before the operation is moved into the cell.
  std::string key = handed_operation_key(operation);
  (void)operation_cell().publish(std::move(operation));
  (void)status_cell().publish(OperationStatus::Running{key});
  return key;
}

void PaneHarness::mark_running(std::string key) const { (void)status_cell().publish(OperationStatus::Running{std::move(key)}); }

// One sync with a context whose only field set is the document, which is null unless a frame
// document is given.
void PaneHarness::pass(orvo_ui::Widget& pane, orvo_doc::Document* frame_document) {
  orvo_ui::SyncContext context;
  context.document = frame_document;
  pane.sync(context);
}

// Each try runs a pass before asking done, so when it returns true the last pass is the one after
// which done held.
bool PaneHarness::passes_until(orvo_ui::Widget& pane, const std::function<bool()>& done,
                               std::chrono::milliseconds limit) {
  return orvo_testing::wait_until(
      [&] {
        pass(pane);
        return done();
      },
      limit);
}

// Preorder: the root is checked before its children, and the first match wins.
orvo_ui::Widget* find_widget(orvo_ui::Widget& root, std::string_view id) {
  if (root.widget_id() == id) return &root;
  for (orvo_ui::Widget* child : root.children_mut()) {
    if (orvo_ui::Widget* found = find_widget(*child, id)) return found;
  }
  return nullptr;
}

// Collects every widget that dynamic_casts to Text, subclasses included, in preorder.
std::vector<std::string> texts_of(orvo_ui::Widget& root) {
  std::vector<std::string> texts;
  std::function<void(orvo_ui::Widget&)> walk = [&](orvo_ui::Widget& widget) {
    if (auto* text = dynamic_cast<orvo_ui::Text*>(&widget)) texts.push_back(text->text());
    for (orvo_ui::Widget* child : widget.children_mut()) walk(*child);
  };
  walk(root);
  return texts;
}

// Compares whole strings, so a text that only contains `text` does not count.
bool shows_text(orvo_ui::Widget& root, std::string_view text) {
  const auto texts = texts_of(root);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

namespace {

// The rectangle of each focusable widget with an id, the first of each id, in tree order.
std::vector<std::pair<std::string, orvo_ui::Rect>> control_places(orvo_ui::Widget& root) {
  std::vector<std::pair<std::string, orvo_ui::Rect>> places;
  std::function<void(orvo_ui::Widget&)> walk = [&](orvo_ui::Widget& widget) {
    if (widget.is_focusable()) {
      // Only the first rectangle of each id is kept; later widgets with the same id are skipped.
      if (auto id = widget.widget_id(); id && std::none_of(places.begin(), places.end(), [&](const auto& place) {
                                          return place.first == *id;
                                        })) {
        places.emplace_back(*id, widget.get_rect());
      }
    }
    for (orvo_ui::Widget* child : widget.children_mut()) walk(*child);
  };
  walk(root);
  return places;
}

}  // namespace

// If `id` is not found, places_ stays empty and unmoved always succeeds; size() shows this.
// Controls with the same id as the anchor are left out.
PlacesBelow::PlacesBelow(orvo_ui::Widget& root, std::string_view id) {
  const orvo_ui::Widget* control = find_widget(root, id);
  if (!control) return;
  const double bottom = control->get_rect().y1;
  for (auto& place : control_places(root)) {
    if (place.first != id && place.second.y0 >= bottom) places_.push_back(std::move(place));
  }
}

::testing::AssertionResult PlacesBelow::unmoved(orvo_ui::Widget& root) const {
  const auto now = control_places(root);
  std::string moved;
  // The whole rectangle is compared, though only y0 is printed; for example " save (120 -> 140)",
  // or " save (gone)".
  for (const auto& [id, rect] : places_) {
    const auto found = std::find_if(now.begin(), now.end(), [&](const auto& place) { return place.first == id; });
    if (found == now.end()) {
      moved += fmt::format(" {} (gone)", id);
    } else if (!(found->second == rect)) {
      moved += fmt::format(" {} ({} -> {})", id, rect.y0, found->second.y0);
    }
  }
  if (moved.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "moved:" << moved;
}

::testing::AssertionResult answered_beside(orvo_ui::Widget& root, std::string_view id, std::string_view sentence,
                                           double reach) {
  const orvo_ui::Widget* control = nullptr;
  const orvo_ui::Widget* control_card = nullptr;
  std::vector<std::pair<const orvo_ui::Text*, const orvo_ui::Widget*>> shown;
  std::vector<std::pair<const orvo_ui::Widget*, const orvo_ui::Widget*>> controls;
  // `card` is passed by value, so it names the nearest enclosing widget named "Card" and does not
  // carry over to siblings.
  std::function<void(orvo_ui::Widget&, const orvo_ui::Widget*)> walk = [&](orvo_ui::Widget& widget,
                                                                         const orvo_ui::Widget* card) {
    if (widget.name() == "Card") card = &widget;
    // Only the first widget with the id is the control; later ones are treated as ordinary
    // controls.
    if (!control && widget.widget_id() == id) {
      control = &widget;
      control_card = card;
    }
    if (widget.is_focusable()) controls.emplace_back(&widget, card);
    if (auto* text = dynamic_cast<orvo_ui::Text*>(&widget); text && text->text() == sentence) shown.emplace_back(text, card);
    for (orvo_ui::Widget* child : widget.children_mut()) walk(*child, card);
  };
  walk(root, nullptr);
  if (!control) return ::testing::AssertionFailure() << "no control " << id;
  if (shown.empty()) return ::testing::AssertionFailure() << "\"" << sentence << "\" is not shown";
  // Strict vertical overlap, and a text of zero height never counts; a text at 100–116 overlaps a
  // control at 110–130.
  const auto on_line_of = [](const orvo_ui::Rect& text, const orvo_ui::Rect& widget) {
    return text.height() > 0 && text.y0 < widget.y1 && text.y1 > widget.y0;
  };
  const orvo_ui::Rect at = control->get_rect();
  for (const auto& [text, card] : shown) {
    // Texts in another card are skipped; a control outside any card accepts only texts outside any
    // card.
    if (card != control_card) continue;
    const orvo_ui::Rect rect = text->get_rect();
    // The distance from the control's bottom to the text's top; a negative gap means the text
    // starts above that bottom.
    const double gap = rect.y0 - at.y1;
    // A sentence on another control's line is that control's answer, however close.
    const bool others = std::any_of(controls.begin(), controls.end(), [&](const auto& other) {
      // Example: control at 0–30, reach 48, text at 40–56, another button in the same card at
      // 36–60: the text is that button's, so it is not under the control.
      return other.first != control && other.second == card && other.first->get_rect().y0 >= at.y1 &&
             on_line_of(rect, other.first->get_rect());
    });
    const bool under = gap >= 0 && gap <= reach && !others;
    // A text on the control's own line succeeds even when another control shares that line.
    if (under || on_line_of(rect, at)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "\"" << sentence << "\" is not next to " << id;
}

// backend_ and app_ are declared before loop_, which uses both; the first frame gives the pane a
// layout before any input.
PaneInALoop::PaneInALoop(orvo_ui::Widget& pane, std::uint32_t width, std::uint32_t height)
    : backend_(width, height), loop_(backend_, pane, app_, orvo_ui::TextRenderer::Metrics::Fixed) {
  frame();
}

// Each event gets its own frame, so a press and its release are drawn in separate frames.
void PaneInALoop::send(orvo_ui::Event event) {
  backend_.push(std::move(event));
  frame();
}

void PaneInALoop::click(const orvo_ui::Widget& widget) {
  loop_.let_controls_settle();
  click_at(widget.get_rect().center());
}

void PaneInALoop::click_at(orvo_ui::Point point) {
  // Events arrive in window pixels; layout is in points.
  const double scale = loop_.pixel_scale();
  // Example: at scale 2, the point (10, 20) is sent as (20, 40).
  const orvo_ui::Point at{point.x * scale, point.y * scale};
  send(orvo_ui::event::PointerButton{orvo_ui::MouseButton::Primary, true, at});
  send(orvo_ui::event::PointerButton{orvo_ui::MouseButton::Primary, false, at});
}

void PaneInALoop::type(const std::string& text) { send(orvo_ui::event::TextInput{text}); }

void PaneInALoop::press(orvo_ui::NamedKey key) {
  loop_.let_controls_settle();
  press_at_once(key);
}

void PaneInALoop::press_at_once(orvo_ui::NamedKey key) {
  send(orvo_ui::event::Key{key, "", true, {}});
  send(orvo_ui::event::Key{key, "", false, {}});
}

// One frame about every 10 ms plus the frame's own time, until `time` has passed; no frame runs
// when `time` is zero.
void PaneInALoop::pass(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void PaneInALoop::point_at(orvo_ui::Point at) { send(orvo_ui::event::PointerMoved{at}); }

bool PaneInALoop::idles_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  bool held = false;
  // The idle callback ignores its argument and quits the loop only once `done` holds.
  loop_.set_on_idle([&](std::uint64_t) {
    if (!done()) return;
    held = true;
    orvo_ui::FrameLoop::request_quit();
  });
  // The loop may sleep with no deadline at all: only a quit from beside it ends the run at the limit.
  std::jthread limit_keeper([limit](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any ended;
    std::unique_lock lock(mutex);
    ended.wait_for(lock, stop, limit, [] { return false; });
    if (!stop.stop_requested()) orvo_ui::FrameLoop::request_quit();
  });
  loop_.run_until_quit();
  // Stopping the timer thread after the run means no quit from it can reach a later run.
  limit_keeper.request_stop();
  limit_keeper.join();
  // The callback captures `done` and `held` by reference, which end when this call returns.
  loop_.set_on_idle({});
  return held;
}

// Draws a frame before asking `done` each time, so on success the last frame is the one in which
// it held.
bool PaneInALoop::frames_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return orvo_testing::wait_until(
      [&] {
        frame();
        return done();
      },
      limit);
}

}  // namespace settings::panes::testing
