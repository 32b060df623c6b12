#pragma once
// A choice among texts, bound to a text cell that holds the chosen entry. A click (or Space/Enter
// while focused) opens a popup list drawn above the page, with the current entry highlighted and in
// view; clicking an entry, or moving the highlight with Up/Down, Page Up/Down, Home/End and pressing
// Enter, publishes that entry and closes the popup. Escape or a click elsewhere closes it unchanged.
// Typing while focused opens the list at the first entry that starts with the letters typed (else
// one with a word starting so, else one containing them); letters typed within a second add up.
// The popup stays inside the window: it opens downwards when the list fits below, else upwards
// when it fits above, else on the roomier side, and a list longer than its room scrolls (wheel).
// While closed and focused, Up/Down choose the neighbouring entry directly. The placeholder shows
// while the cell holds no entry; a label too long for the box is shortened in the middle.
#include <chrono>
#include <string>
#include <vector>

#include "orvo_ui/published_cell.h"
#include "orvo_ui/widgets/control.h"

namespace orvo_ui {

class Dropdown final : public ControlBuilder<Dropdown, std::string> {
 public:
  static constexpr double kMinWidth = 180;
  // The least height of a popup entry; larger text makes entries taller.
  static constexpr double kEntryHeight = 28;
  // The margin kept between the popup and the window's edges.
  static constexpr double kWindowMargin = 8;
  // Letters typed within this time add up to one search.
  static constexpr std::chrono::milliseconds kTypeAheadPause{1000};

  static Dropdown from_state(PublishedCell<std::string> cell, std::vector<std::string> choices) {
    return Dropdown(std::move(cell), std::move(choices));
  }
  [[nodiscard]] Dropdown with_placeholder(std::string_view placeholder) &&;
  // Choosing the entry already chosen publishes it again, for a page where choosing it means "keep
  // this one" (after a change away from it was refused).
  [[nodiscard]] Dropdown with_repeated_choice(bool repeated) &&;

  const std::vector<std::string>& choices() const { return choices_; }
  bool is_open() const { return open_; }
  std::optional<Rect> popup_rect() const { return open_ ? std::optional(popup_) : std::nullopt; }
  // The rectangle of entry `index` in the open popup (outside the popup when scrolled out of view).
  Rect entry_rect(std::size_t index) const;
  // The highlighted entry and the first entry in view of the open popup.
  std::size_t highlighted() const { return highlight_; }
  std::size_t first_visible() const { return first_; }
  const PublishedCell<std::string>& cell() const { return cell_; }

  std::string_view type_name() const override { return "orvo_ui::widget::dropdown::Dropdown"; }
  std::string_view name() const override { return "Dropdown"; }
  std::optional<std::string> widget_id() const override {
    return id_ && !id_->empty() ? *id_ : std::string("dropdown");
  }
  std::optional<std::uint8_t> input_kind() const override { return 0; }
  std::optional<Rect> ime_cursor_rect() const override { return popup_rect(); }
  bool wants_pointer_capture() const override { return open_; }
  void set_focus(bool focused) override;

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) override;
  Size measure(KnownSize known, AvailableSize available, TextRenderer& text) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
            const PresenceContext& presence) override;
  void draw_overlay(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
                    const PresenceContext& presence) override;
  void handle_event(const Event& event, EventContext& context) override;
  std::optional<AccessibilityNode> accessibility() const override;
  bool perform_action(const AccessibilityAction& action) override;
  bool picture_changed() const override { return drawn_.changed(look()); }
  void mark_drawn() override { drawn_.mark(look()); }

 private:
  Dropdown(PublishedCell<std::string> cell, std::vector<std::string> choices)
      : cell_(std::move(cell)), choices_(std::move(choices)) {}
  std::optional<std::size_t> chosen_index() const;
  void open();
  void close() {
    open_ = false;
    typed_.clear();
  }
  void choose(std::size_t index);
  double entry_height() const { return entry_height_; }
  std::size_t visible_count() const;
  // Scrolls the open popup so the highlighted entry is in view.
  void reveal_highlight();
  std::optional<std::size_t> entry_at(Point point) const;
  // Letters typed while focused: answers whether they found an entry.
  bool type_ahead(std::string_view text);

  // The popup is drawn over the window (`draw_overlay`) from the same fields.
  struct Look {
    ControlLook control;
    std::uint64_t value_version = 0;
    bool open = false;
    std::size_t highlight = 0;
    std::size_t first = 0;
    Rect popup;
    bool operator==(const Look&) const = default;
  };
  Look look() const { return {control_look(), cell_.version(), open_, highlight_, first_, popup_}; }

  PublishedCell<std::string> cell_;
  DrawnLook<Look> drawn_;
  std::vector<std::string> choices_;
  std::string placeholder_;
  bool repeated_choice_ = false;
  bool open_ = false;
  std::size_t highlight_ = 0;
  // First entry in view of the open popup.
  std::size_t first_ = 0;
  Rect popup_;
  // The window's size at the last layout, and the widest entry and entry height last measured.
  Size viewport_{};
  double widest_entry_ = 0;
  double entry_height_ = kEntryHeight;
  std::string typed_;
  std::chrono::steady_clock::time_point typed_at_{};
};

}  // namespace orvo_ui
