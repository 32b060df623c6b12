#pragma once
// What a widget last drew from. A widget whose picture depends on a few of its fields (a value, a
// flag, its rectangle) gathers them in a small `Look` value with ==; `changed` then tells whether
// drawing it now could give another picture than the last one (see `Widget::picture_changed`).
//
// A look that reads a cell another thread publishes into is taken as drawing starts (`drawing`),
// with the cell's version read before its value, and marked as drawn from that (`mark`): a value
// published meanwhile then still counts as a change.
#include <optional>
#include <utility>

namespace orvo_ui {

template <typename Look>
class DrawnLook {
 public:
  // True until the first `mark`, and whenever `now` differs from the look marked last.
  bool changed(const Look& now) const { return !drawn_ || !(*drawn_ == now); }
  // The look the picture being drawn is drawn from.
  void drawing(Look now) { drawing_ = std::move(now); }
  // The frame is drawn: the look taken as drawing started, else (the widget lay outside the
  // visible part and was not drawn) `now`.
  void mark(Look now) {
    drawn_ = drawing_ ? std::move(*drawing_) : std::move(now);
    drawing_.reset();
  }

 private:
  std::optional<Look> drawn_;
  std::optional<Look> drawing_;
};

}  // namespace orvo_ui
