#pragma once
// One window's frame loop. Each frame, in order: deliver input events and dispatch the control
// invocations they made (on the controls the person pressed, before the page may build them anew),
// note where the control in use is (see UsedControl), root sync, layout when the structure is dirty
// or the size or scale changed (keeping the control in use in its place, and a press still held on
// its control built anew), draw (with the window as clip), mark drawn, dispatch control invocations
// made since, answer the outside door's tree requests, poll in-flight operations. Between frames it sleeps until an event, a wake or the root's next deadline (while
// operations are in flight, at most kInFlightPollMillis; while a widget asks for idle syncs, at most
// kIdleSyncMillis); an idle window uses no CPU. After the action host has started, carried out or
// completed anything, one more frame runs at once, so that what it changed is drawn.
//
// The loop owns the application's settings document for the whole run: every sync gets it, the
// root's operations are started with it, and the action host carries setting actions out on it.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "orvo_doc/document.h"
#include "orvo_ui/action_door.h"
#include "orvo_ui/action_host.h"
#include "orvo_ui/app.h"
#include "orvo_ui/launch.h"
#include "orvo_ui/layout.h"
#include "orvo_ui/scene.h"
#include "orvo_ui/text.h"
#include "orvo_ui/theme.h"
#include "orvo_ui/widget.h"
#include "settle_guard.h"
#include "used_control.h"

namespace orvo_ui {

class OffscreenBackend;

class FrameLoop {
 public:
  FrameLoop(Backend& backend, Widget& root, App& app, TextRenderer::Metrics metrics);
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  void run_until_quit();
  // Runs the steps; a `wait` whose control never came ends the script with a sentence saying so.
  std::expected<void, std::string> run_script(const std::vector<launch::ScriptStep>& steps,
                                              OffscreenBackend& backend);

  // Runs one frame with these events.
  void frame(const BackendEvents& events);

  Widget& root() { return root_; }
  ActionHost& host() { return host_; }
  orvo_doc::Document& document() { return document_; }
  const Scene& scene() const { return scene_; }
  Widget* focused() const { return focused_; }
  std::uint64_t frames() const { return frames_; }
  // How many frames were recorded (the tree drawn into a scene), and how many of those were
  // presented (drawn to the window).
  std::uint64_t recorded() const { return recorded_; }
  std::uint64_t presented() const { return presented_; }

  void set_on_idle(std::function<void(std::uint64_t)> on_idle) { on_idle_ = std::move(on_idle); }
  void set_allow_close(std::function<bool()> allow_close) { allow_close_ = std::move(allow_close); }
  // The smallest layout size, in layout points: a smaller window (only offscreen, since the window
  // system keeps a real one at least this large) shows the top left of the layout.
  void set_minimum_size(Size minimum);

  // Opens the outside door at this socket path when the application accepts outside actions (and
  // does nothing otherwise). The door closes, and its socket goes, with the loop.
  std::expected<void, std::string> open_action_door(std::filesystem::path socket);
  const ActionDoor* door() const { return door_.get(); }

  static void request_quit();

  // Whether `widget` takes no press or Space/Enter yet, having just come under the pointer or been
  // given the focus by the page (see SettleGuard).
  bool settling(const Widget& widget);
  // As if the person had looked before pressing: every control takes presses again (tests).
  void let_controls_settle() { settle_.settle(); }

  // Pixels per layout point: the window's scale times the interface scale of the current theme.
  double pixel_scale() const;

 private:
  void deliver(const Event& event);
  // After a layout: a press the pointer still holds goes on on its control built anew (the same
  // control to the person, see SettleGuard), so that the release completes it there.
  void continue_press();
  // Carries out the control invocations waiting in the tree; `used_now`: the person acted on a
  // control in this frame, and what it starts is its answer.
  void dispatch_invocations(bool used_now);
  // Takes the root's theme for this frame and carries its text scale to the text renderer; true
  // when the text scale changed (the tree is laid out again).
  bool take_theme();
  // The size the tree is laid out in (window points over the interface scale, never below the
  // minimum).
  Size layout_size() const;
  // Lays the tree out; `keep_used_in_place`: the control the person uses keeps its place on the
  // screen (see UsedControl), as it does when only the page's content changed.
  void layout(bool keep_used_in_place);
  // Records the scene and presents it, unless it is the picture presented last (`whole`: always,
  // since the window lost its content or never had any).
  void draw(bool whole);
  // What gave focus: the keyboard (Tab, keys, or the program on the keyboard user's behalf) brings
  // the focused widget into view; a pointer press does not, since the release must land on what was
  // pressed.
  enum class FocusBy { Keyboard, Pointer };
  // Whether focus by the keyboard scrolls the widget into view: not for the successor of a rebuilt
  // control, which takes its place (see UsedControl).
  enum class Reveal { Yes, No };
  void set_focus(Widget* widget, FocusBy by, Reveal reveal = Reveal::Yes);
  // A press that focused a control (`focus_requested`: what the press asked focus for) or landed on
  // the focused one, or a key or text typed into it, uses it (answered true); any other press, key
  // or scroll lets the control used before go.
  bool note_use(const Event& event, const Widget* focus_requested);
  static bool is_focus_traversal(const Event& event);
  // Ctrl+Q and Ctrl+W (pressed, no other modifier) close the window as its close button does.
  static bool is_close_key(const Event& event);
  // Whether a close asked for (button or keys) may end the loop.
  bool close_allowed() const { return !allow_close_ || allow_close_(); }
  // Tab order: every Tab stop of the last layout in tree order, wrapping at both ends; a part of
  // the tree that is not laid out (the hidden side of a narrow window) has no stops.
  void move_focus(bool backwards);
  std::vector<std::pair<Widget*, std::uint8_t>> tab_stops() const;
  // Notes where the focused widget stands among the Tab stops, to find its neighbour if it goes.
  void remember_focus_place();
  // The focusable widget of the last layout with this id (and type, when given), when exactly one;
  // with Resting::Included a disabled widget that keeps focus while it rests counts too.
  enum class Resting { Excluded, Included };
  Widget* find_focusable(std::string_view id, std::string_view type, Resting resting = Resting::Excluded) const;
  // After a rebuild the focused widget may be gone: focus goes to its successor (the widget with
  // the same id and type at the same place among its alikes, also while it rests disabled), else to
  // the heir it named, else to what arrived in its place (a question's Cancel first), else to its
  // nearest neighbour among the Tab stops of the same part of the window (but a control that rested
  // hands it to none: it waits at its place), else to that part's first stop.
  void keep_focus_after_layout();
  struct FocusPlace;
  // When the focused button built anew turned into a question's confirming button, the question's
  // Cancel that arrived right after it (not among the stops `before`), which takes the focus.
  // The stop after (or before) the place where the focus waits, as it stands now.
  Widget* parked_neighbour(bool backwards) const;
  std::optional<Widget*> question_cancel_after(Widget& successor, const std::vector<FocusPlace>& before);
  void report_startup();
  // Where the pointer is, in layout points; none outside the window.
  std::optional<Point> pointer_in_points() const;
  std::optional<Deadline> next_deadline() const;

  Backend& backend_;
  Widget& root_;
  App& app_;
  TextRenderer text_;
  LayoutTree tree_;
  NodeMap nodes_;
  NodeId root_node_ = 0;
  Scene scene_;
  // What the window shows: the scene presented last, on its background, at its scales and size.
  Scene presented_scene_;
  Color presented_background_{};
  double presented_scale_ = 0;
  float presented_text_scale_ = 0;
  Size presented_size_{};
  // Before the host, which carries setting actions out on it.
  orvo_doc::Document document_;
  ActionHost host_;
  // After the host: the door's threads hand requests to it until the door is gone.
  std::unique_ptr<ActionDoor> door_;
  Widget* focused_ = nullptr;
  // Id and type of the focused widget, to find its successor after a rebuild.
  std::string focused_id_;
  std::string focused_type_;
  // The id of the control that takes focus when the focused one goes (see Widget::focus_heir).
  std::string focused_heir_;
  // The form's opening the focused text field belongs to (TextInput::for_form; 0: none).
  std::uint64_t focused_form_ = 0;
  // The focused button's label, to tell when the button built anew says something else.
  std::optional<std::string> focused_label_;
  // How the focused widget got focus; its successor after a rebuild gets it the same way.
  FocusBy focused_by_ = FocusBy::Keyboard;
  std::optional<std::string> pending_focus_id_;
  // The control the person last used, and whether where it is must be noted again before the next
  // sync (input, a layout or a focus change may have moved it).
  UsedControl used_;
  bool see_used_ = true;
  // Presses and keys that land on what the page just brought (see SettleGuard).
  SettleGuard settle_;
  // Whether the person scrolled in this frame: what came under the pointer, they brought.
  bool person_scrolled_ = false;
  // Whether the last recorded frame shows a held-back press.
  bool held_back_drawn_ = false;
  // The Tab stops around the focused widget as of the last focus change or layout.
  struct FocusPlace {
    std::string id;
    std::string type;
    std::size_t ordinal = 0;
    std::uint8_t region = 0;
  };
  std::vector<FocusPlace> focus_place_;
  std::size_t focus_place_index_ = 0;
  // Where the focus waits after its control went with no successor (the stops around it then, and
  // its index among them): Tab goes on from there.
  // Whether the focused control rested (disabled, keeping the focus) as of its place.
  bool focused_rested_ = false;
  std::vector<FocusPlace> parked_;
  std::size_t parked_at_ = 0;
  Size last_size_{};
  double last_scale_ = 0;
  // The root's theme of the current frame, and the one the last recorded frame was drawn in.
  Theme theme_ = Theme::dark();
  Theme recorded_theme_ = Theme::dark();
  Size minimum_{};
  bool first_ = true;
  bool update_wants_frame_ = false;
  bool host_acted_ = false;
  // How many operations were in flight at the last frame, and since when.
  std::size_t in_flight_seen_ = 0;
  std::chrono::steady_clock::time_point in_flight_since_{};
  bool close_requested_ = false;
  // Where the pointer was last seen (physical pixels), to refresh hover after the tree is rebuilt.
  std::optional<Point> pointer_;
  std::uint64_t frames_ = 0;
  std::uint64_t recorded_ = 0;
  std::uint64_t presented_ = 0;
  std::function<void(std::uint64_t)> on_idle_;
  std::function<bool()> allow_close_;
};

}  // namespace orvo_ui
