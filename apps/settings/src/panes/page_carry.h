#pragma once
// A page built again for the section it already shows (after a change the shell carried out
// itself) may take from the pane it replaces what the person still sees there: a row the person
// removed keeps its place, rested, until the section is opened anew.
#include <typeinfo>
#include <utility>

#include "orvo_ui/widget.h"

namespace settings::panes {

// A pane that takes something over from the pane of its section it replaces.
class TakesOverPage {
 public:
  virtual ~TakesOverPage() = default;
  // `replaced` is a pane of the same type, about to be dropped.
  virtual void take_over_from(const TakesOverPage& replaced) = 0;

 protected:
  TakesOverPage() = default;
  TakesOverPage(const TakesOverPage&) = default;
  TakesOverPage(TakesOverPage&&) = default;
  TakesOverPage& operator=(const TakesOverPage&) = default;
  TakesOverPage& operator=(TakesOverPage&&) = default;
};

namespace page_carry_detail {
inline const orvo_ui::Widget* first_taker(const orvo_ui::Widget& root) {
  if (dynamic_cast<const TakesOverPage*>(&root)) return &root;
  for (const orvo_ui::Widget* child : root.children()) {
    if (const auto* found = first_taker(*child)) return found;
  }
  return nullptr;
}
}  // namespace page_carry_detail

// Hands the first pane of `fresh` that takes over the first such pane of `replaced`, when both are
// of one type.
inline void carry_page(const orvo_ui::Widget& replaced, orvo_ui::Widget& fresh) {
  const orvo_ui::Widget* from = page_carry_detail::first_taker(replaced);
  // Found through the const walk; `fresh` itself is not const.
  auto* to = const_cast<orvo_ui::Widget*>(page_carry_detail::first_taker(std::as_const(fresh)));
  if (!from || !to || typeid(*from) != typeid(*to)) return;
  dynamic_cast<TakesOverPage&>(*to).take_over_from(dynamic_cast<const TakesOverPage&>(*from));
}

}  // namespace settings::panes
