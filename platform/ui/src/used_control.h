#pragma once
// The control the person last used (pressed, typed into, or moved to with the keys), as the frame
// loop follows it. When the page lays itself out again (a re-read, a sentence cleared or added),
// the control stays where the person saw it on the screen: what grew or shrank above it is taken
// up by the offset of its scroll view. Once it was pressed or typed into, the first sentence that
// appears after it in its card is its answer, and the view scrolls just enough to show that
// sentence, never so far that the control itself leaves the view.
//
// It holds the page only while the person may still be looking at it for what they did: once its
// answer has come (its sentence shows while it is live, the operation it started ended, or it is
// live again after resting) or the person does anything else, a later change of the page (a
// Refresh from outside that restores the service's order) lays the page out as it comes.
#include <optional>
#include <string>
#include <vector>

#include "orvo_ui/geometry.h"
#include "orvo_ui/operations.h"
#include "orvo_ui/widget.h"

namespace orvo_ui {

class UsedControl {
 public:
  // The person reached `widget` (none: nothing); `acted`: pressed it or typed into it, so an answer
  // may follow.
  void use(const Widget* widget, bool acted);
  // The person acted on the control already in use again.
  void act();
  const Widget* widget() const { return widget_; }
  // Whether it still keeps its place when the page lays itself out again.
  bool holds() const { return widget_ && holding_; }
  // The person did something else (pressed elsewhere, scrolled, acted from outside): it no longer
  // holds the page.
  void let_go() { holding_ = false; }
  // The operation its last use started; once it is no longer in flight its answer has come.
  void awaits(const RequestId& request) { request_ = request; }
  const std::optional<RequestId>& awaited() const { return request_; }
  // The awaited operation ended: the page shows its outcome in the next layout, after which the
  // control lets go (see `frame_ended`).
  void operation_ended();
  // Called once a frame after its layout.
  void frame_ended();

  // Notes where the control is on the screen and the texts that follow it, as the person sees them
  // before the page changes. Only the address is compared until it is found under `root`.
  void see(Widget& root);
  // After a layout: finds the control again (the same widget, or the one laid out with its id and
  // type) and, with `keep_place`, puts it back where it was seen and shows a new answer.
  void after_layout(Widget& root, const NodeMap& nodes, bool keep_place);

 private:
  void keep_in_place(Widget& root);

  const Widget* widget_ = nullptr;
  std::string id_;
  std::string type_;
  bool awaiting_answer_ = false;
  bool holding_ = false;
  // Disabled since its use: it rests while its answer is awaited.
  bool rested_ = false;
  std::optional<RequestId> request_;
  // Frames left before it lets go after its operation ended (0: none counted).
  int closing_frames_ = 0;
  // As last seen: in a scroll view (at `view_`), partly in sight, its top at `top_`.
  bool seen_ = false;
  Rect view_;
  double top_ = 0;
  std::vector<std::string> texts_after_;
};

}  // namespace orvo_ui
