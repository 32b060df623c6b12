#pragma once
// What a pane test needs around its pane: a temporary home, the shell's cells handed over as the
// pane factory hands them (`PaneInputs::pane_operation` and `operation_status`), an
// operation published with Running under its key as the runner does, passes of `sync`, widgets
// found by id, and an offscreen frame loop for input.
//
// Each test starts from a fresh wake (see fresh_wake.cpp in this folder), since a frame loop that
// ends shuts the process's wake down and cells then refuse publications.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "frame_loop.h"
#include "harness/pane_home.h"
#include "offscreen_backend.h"
#include "orvo_testing/wait.h"
#include "orvo_ui/app.h"
#include "orvo_ui/widget.h"
#include "panes/taken_operation.h"
#include "settings_app/settings_app.h"

namespace settings::panes {
// How test failures print an operation status: "Idle", "Running{key}", "Succeeded{key, message}".
void PrintTo(const OperationStatus& status, std::ostream* out);
}  // namespace settings::panes

namespace settings::panes::testing {

// The root's cells, in a temporary home.
class PaneHarness {
 public:
  PaneHarness();

  const PaneHome& home() const { return home_; }
  settings_app::SettingsApp& app() { return *app_; }
  const panes::PaneOperationCell& operation_cell() const { return app_->pane_operation(); }
  const panes::OperationStatusCell& status_cell() const { return app_->operation_status(); }
  panes::OperationStatus status() const { return status_cell().snapshot(); }

  // Publishes the operation into the cell and Running with its key; answers the key.
  std::string hand_over(panes::PaneOperation operation) const;
  // Publishes Running under a key of the caller's choice (another operation's, say).
  void mark_running(std::string key) const;

  // One pass of the pane, with the frame's document when given.
  static void pass(orvo_ui::Widget& pane, orvo_doc::Document* frame_document = nullptr);
  // Passes, a few milliseconds apart, until `done` holds (true) or `limit` passes; the last pass
  // is the one after which it held.
  static bool passes_until(orvo_ui::Widget& pane, const std::function<bool()>& done,
                           std::chrono::milliseconds limit = orvo_testing::kPatience);

 private:
  PaneHome home_;
  std::unique_ptr<settings_app::SettingsApp> app_;
};

// The first widget (depth first) whose id is `id`; null when there is none.
orvo_ui::Widget* find_widget(orvo_ui::Widget& root, std::string_view id);
// The texts the widget and its descendants show, in tree order.
std::vector<std::string> texts_of(orvo_ui::Widget& root);
// Whether the widget or one of its descendants shows `text`, whole.
bool shows_text(orvo_ui::Widget& root, std::string_view text);
// Whether `sentence` is shown next to the control `id`: in the same card, on the control's own line
// or below it and at most `reach` points under it (as laid out by the last frame).
::testing::AssertionResult answered_beside(orvo_ui::Widget& root, std::string_view id, std::string_view sentence,
                                           double reach = 48);

// The places of the controls below the control `id` (every focusable widget with an id whose top is
// at or under its bottom), as laid out by the last frame: taken before an answer shows, and asked
// after whether showing it moved any of them (one that went counts as moved).
class PlacesBelow {
 public:
  PlacesBelow(orvo_ui::Widget& root, std::string_view id);
  ::testing::AssertionResult unmoved(orvo_ui::Widget& root) const;
  std::size_t size() const { return places_.size(); }

 private:
  std::vector<std::pair<std::string, orvo_ui::Rect>> places_;
};

// A widget run by the toolkit's frame loop on the offscreen backend (480x600 unless given).
class PaneInALoop {
 public:
  explicit PaneInALoop(orvo_ui::Widget& pane, std::uint32_t width = 480, std::uint32_t height = 600);

  void frame() { loop_.frame(backend_.take_events()); }
  // Frames, as the window draws them when woken, until `done` holds (true) or `limit` passes; the
  // last frame is the one in which it held.
  bool frames_until(const std::function<bool()>& done, std::chrono::milliseconds limit = orvo_testing::kPatience);
  // A click on the widget by a person who looked before pressing: a control that just came under the
  // pointer or took the focus has settled by then.
  void click(const orvo_ui::Widget& widget);
  // A press and release at a point (layout points), on whatever is there by then, at once: the
  // second click of a double-click.
  void click_at(orvo_ui::Point at);
  void type(const std::string& text);
  // A key pressed and released, with no modifier, by a person who looked first (see `click`).
  void press(orvo_ui::NamedKey key);
  // The same key at once: the second press of a key pressed twice.
  void press_at_once(orvo_ui::NamedKey key);
  // Frames, as the window draws them, for this long.
  void pass(std::chrono::milliseconds time);
  // Runs the loop as the window runs it, with no input: it sleeps until a wake or a deadline some
  // widget asks for, draws a frame, and so on, until `done` holds after a frame (true) or `limit`
  // passes (false). Once per loop: the run ends as a quit does.
  bool idles_until(const std::function<bool()>& done, std::chrono::milliseconds limit = orvo_testing::kPatience);
  // The pointer moved to a point (logical units at scale 1).
  void point_at(orvo_ui::Point at);
  // The widget with keyboard focus, if any.
  const orvo_ui::Widget* focused() const { return loop_.focused(); }
  // How many operations the page's controls or outside callers started are still out.
  std::size_t operations_in_flight() { return loop_.host().in_flight_count(); }

 private:
  void send(orvo_ui::Event event);
  orvo_ui::OffscreenBackend backend_;
  orvo_ui::App app_;
  orvo_ui::FrameLoop loop_;
};

}  // namespace settings::panes::testing
