#pragma once
// A group of fields that opens in place on a page (an account form, an editor). Built to open, it
// asks the loop once for focus in its first field, so what the user types next lands there; Escape
// closes it through its Cancel button (a Button marked `cancels_on_escape`). A page that builds the
// form again on every change opens it only on the first build after the user opened it, so a later
// rebuild leaves focus where the user put it.
#include <memory>

#include "orvo_ui/widgets/single_child.h"

namespace orvo_ui {

class Form final : public SingleChild {
 public:
  // `opening`: this build shows the form for the first time.
  Form(std::unique_ptr<Widget> body, bool opening) : SingleChild(std::move(body)), opening_(opening) {}

  std::string_view type_name() const override { return "orvo_ui::widget::form::Form"; }
  std::string_view name() const override { return "Form"; }

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double x, double y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
            const PresenceContext& presence) override;
  // While opening: its first enabled Tab stop, once (the loop asks after each layout).
  Widget* take_opening_focus();

 private:
  bool opening_ = false;
};

}  // namespace orvo_ui
