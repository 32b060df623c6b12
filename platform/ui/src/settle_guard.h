#pragma once
// Presses the person did not aim. People double-click buttons and press keys twice; the second press
// of one intent must not land on what the first one brought. When the page changes by itself under a
// still pointer (a confirmation taking the place of the button that asked for it, the next row moving
// into a removed one's place), the control that came under the pointer takes no press for a moment
// longer than a double-click. Likewise a control the page gave the focus (a removed row's neighbour,
// a question's Cancel), rather than the person's Tab or click, takes no Space or Enter for that moment.
//
// Controls are known by their id, type and place among alike controls, since pages build their
// widgets anew; a widget is never read after the layout that laid it out. A button that says something
// else is another control to the person only when it answers their own press on it ("Forget…" turning
// into "Confirm forget"); the page relabelling it by itself ("Refresh" reading "Refreshing…", a
// countdown) leaves it the same control. A press that began on a control goes on on that control built
// anew, and a press held back is shown on its control for a moment, so the person sees it was not
// taken.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "orvo_ui/event.h"
#include "orvo_ui/geometry.h"
#include "orvo_ui/widget.h"

namespace orvo_ui {

// Longer than a double-click, short enough that a person who looked before pressing never meets it.
inline constexpr std::int64_t kSettleMillis = 600;

class SettleGuard {
 public:
  using Clock = std::chrono::steady_clock;

  // Notes which control is under the pointer (layout points; none: the pointer is outside), and
  // which has the focus, as the person sees them now, before the page may change.
  void see(Widget& root, const NodeMap& nodes, std::optional<Point> pointer, const Widget* focused);
  // After a layout in which the page changed by itself: a control that is now under the pointer in
  // place of another (or of none) settles.
  void after_change(Widget& root, const NodeMap& nodes, std::optional<Point> pointer);
  // After a layout: when the focused control is another than the one seen focused before (the page
  // moved the focus, or turned the focused button into another, "Forget…" into "Confirm forget"), it
  // settles. The same control built anew keeps what it had.
  void focus_given(Widget& root, const NodeMap& nodes, const Widget* focused);
  // The person moved the focus (Tab, a click): what they reached is theirs to press.
  void focus_taken() { focus_.reset(); }
  // An event that drops() let through, before the widgets of the last layout take it: a press of the
  // pointer or Space/Enter on the focused control is the person's press on that control, and the
  // pointer held down since a press is held on that control until it is let go.
  void took(const Event& event, Widget& root, const NodeMap& nodes, const Widget* focused, double scale);
  // The control the pointer is held on, as built in the last layout; none when the pointer is up or
  // the control is gone.
  Widget* held_control(Widget& root, const NodeMap& nodes) const;

  // Whether the event reaches no widget: a press of the pointer on the control that is settling
  // (and the release that ends it), or Space or Enter on a focused control that is settling.
  // `scale`: pixels per layout point.
  bool drops(const Event& event, Widget& root, const NodeMap& nodes, const Widget* focused, double scale);

  // Whether `widget` takes no press or key yet.
  bool settling(Widget& root, const NodeMap& nodes, const Widget& widget, const Widget* focused) const;
  // As if the person had waited: every control takes presses again.
  void settle();

  // The control a press was just held back on, in the last layout, while that is shown (somewhat
  // longer than the control settles, so that the sign can be seen).
  std::optional<Rect> held_back_at(Widget& root, const NodeMap& nodes) const;
  // When the sign of a held-back press goes; none while none shows.
  std::optional<Clock::time_point> held_back_until() const;

 private:
  // A button that says something else is another control to the person, whatever its id.
  struct Identity {
    std::string id;
    std::string type;
    std::size_t ordinal = 0;
    std::string label;
    friend bool operator==(const Identity&, const Identity&) = default;
    // The same control to the person, whatever it says now.
    bool same_control(const Identity& other) const {
      return id == other.id && type == other.type && ordinal == other.ordinal;
    }
  };
  struct Settling {
    Identity control;
    Clock::time_point until;
  };
  template <typename Visit>
  static void walk_controls(Widget& root, const NodeMap& nodes, Visit&& visit);
  static std::optional<Identity> control_at(Widget& root, const NodeMap& nodes, Point at);
  static std::optional<Identity> identity_of(Widget& root, const NodeMap& nodes, const Widget* widget);
  static bool is_on(const std::optional<Settling>& settling, const Identity& identity);
  template <typename Visit>
  static void find_control(Widget& root, const NodeMap& nodes, const Identity& identity, Visit&& visit);
  // Whether `now` is another control than `before` to the person (see above).
  bool another(const std::optional<Identity>& before, const Identity& now) const;
  // Once the control the person pressed says something else, that relabel was its answer: a later
  // one is the page's own.
  void forget_answered_press(Widget& root, const NodeMap& nodes);
  void hold_back(const Identity& control, Clock::time_point settles);

  std::optional<Identity> under_pointer_;
  std::optional<Identity> focused_;
  std::optional<Settling> pointer_;
  std::optional<Settling> focus_;
  // A press that was dropped: its release is dropped too, so that no control completes a click.
  bool dropping_press_ = false;
  // The person's last press, on the control as it was labelled then.
  std::optional<Identity> pressed_;
  // The control the pointer is held down on.
  std::optional<Identity> held_;
  // The control a press was held back on, and until when that shows.
  std::optional<Settling> held_back_;
};

}  // namespace orvo_ui
