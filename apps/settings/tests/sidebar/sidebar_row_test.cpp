/*
 * Tests SidebarRow, the selectable sidebar row, inside a frame loop and on its own. The fixture
 * puts two rows in a Column driven by FrameLoop over an offscreen backend, so pointer and key
 * events pass through the toolkit's hit testing and focus handling, and selections show up as
 * publishes on the shared SidebarSelectionCell, counted by version(). The standalone tests lay out
 * one row with laid_out_row and call measure, draw, handle_event and the accessibility methods
 * directly to check geometry, scene commands and actions. A row's active or inactive state comes
 * from the current section given at construction, not from later publishes.
 */
#include <gtest/gtest.h>

#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_ui/widgets/column.h"
#include "sidebar/sidebar_row.h"

namespace settings::sidebar {
namespace {

using namespace orvo_ui;
using sections::SettingsSection;

// Two rows in a column, laid out and driven by the toolkit's frame loop in an offscreen window.
class RowsInALoop : public ::testing::Test {
 protected:
  // SidebarRow::make takes the current section first and the row's own section last; both rows get
  // Bluetooth as current, so only the second is active.
  RowsInALoop() {
    Column column;
    column.push(SidebarRow::make(SettingsSection::Bluetooth, cell_, SettingsSection::Network));
    column.push(SidebarRow::make(SettingsSection::Bluetooth, cell_, SettingsSection::Bluetooth));
    root_ = std::make_unique<Column>(std::move(column));
    // These pointers refer to children owned by root_ and stay valid as long as root_ lives.
    network_ = dynamic_cast<SidebarRow*>(root_->child(0));
    bluetooth_ = dynamic_cast<SidebarRow*>(root_->child(1));
    // loop_ is declared after backend_, root_ and app_, so it is destroyed before the objects it
    // was built from. The first frame runs here so rows are laid out before any test begins.
    loop_ = std::make_unique<FrameLoop>(backend_, *root_, app_, TextRenderer::Metrics::Fixed);
    loop_->frame(backend_.take_events());
  }

  // Each event is pushed and then drained into one frame, so a helper call is handled in full
  // before the test looks at state.
  void send(Event event) {
    backend_.push(std::move(event));
    loop_->frame(backend_.take_events());
  }
  void move(double x, double y) { send(event::PointerMoved{{x, y}}); }
  void button(bool pressed, double x, double y, MouseButton which = MouseButton::Primary) {
    send(event::PointerButton{which, pressed, {x, y}});
  }
  void key(NamedKey k, bool pressed = true) { send(event::Key{k, "", pressed, {}}); }
  std::optional<SettingsSection> published() const { return cell_.snapshot(); }

  SidebarSelectionCell cell_;
  OffscreenBackend backend_{240, 200};
  App app_;
  std::unique_ptr<Column> root_;
  SidebarRow* network_ = nullptr;
  SidebarRow* bluetooth_ = nullptr;
  std::unique_ptr<FrameLoop> loop_;
};

TEST_F(RowsInALoop, RowsTakeTheWidthAndAtLeastFortyPoints) {
  // Rect holds left, top, right, bottom: each row spans the 240-wide window and is 40 high, the
  // second starting where the first ends.
  EXPECT_EQ(network_->get_rect(), (Rect{0, 0, 240, 40}));
  EXPECT_EQ(bluetooth_->get_rect(), (Rect{0, 40, 240, 80}));
}

TEST_F(RowsInALoop, AClickInsideSelectsOnceAndTakesFocus) {
  move(100, 20);
  EXPECT_TRUE(network_->hovered());
  button(true, 100, 20);
  EXPECT_TRUE(network_->pressed());
  EXPECT_TRUE(network_->has_focus()) << "a press asks for keyboard focus";
  EXPECT_EQ(cell_.version(), 0u) << "nothing is selected on press";
  button(false, 100, 20);
  EXPECT_FALSE(network_->pressed());
  // The selection is published on release inside the pressed row, once, and not on press.
  EXPECT_EQ(published(), SettingsSection(SettingsSection::Network));
  EXPECT_EQ(cell_.version(), 1u);
  EXPECT_EQ(network_->get_state(), "inactive") << "the mark given at construction stays";
}

TEST_F(RowsInALoop, APressMovedOutBeforeReleaseSelectsNothing) {
  button(true, 100, 20);
  move(100, 150);  // below both rows: the press stays until the next button event
  EXPECT_TRUE(network_->pressed());
  // Releasing outside ends the press without selecting.
  button(false, 100, 150);
  EXPECT_FALSE(network_->pressed());
  EXPECT_EQ(cell_.version(), 0u);

  // Press on one row, release on the other: neither selects.
  button(true, 100, 20);
  // y 60 lies in the Bluetooth row (40 to 80), so the release lands on a row other than the
  // pressed one.
  button(false, 100, 60);
  EXPECT_FALSE(network_->pressed());
  EXPECT_FALSE(bluetooth_->pressed());
  EXPECT_EQ(cell_.version(), 0u);
}

TEST_F(RowsInALoop, OnlyThePrimaryButtonAndOnlyAPressedRowCount) {
  // A release with no earlier press, and a secondary-button click, neither press the row nor
  // publish.
  button(false, 100, 20);  // release without a press
  button(true, 100, 20, MouseButton::Secondary);
  button(false, 100, 20, MouseButton::Secondary);
  EXPECT_FALSE(network_->pressed());
  EXPECT_EQ(cell_.version(), 0u);
}

TEST_F(RowsInALoop, EnterAndSpaceSelectOnlyTheFocusedRow) {
  key(NamedKey::Enter);
  EXPECT_EQ(cell_.version(), 0u) << "no row has focus yet";

  button(true, 100, 60);  // focus Bluetooth, then cancel the press outside
  button(false, 100, 150);
  // Focus survives the cancelled press, giving a focused row with nothing selected.
  ASSERT_TRUE(bluetooth_->has_focus());
  EXPECT_EQ(cell_.version(), 0u);

  // Tab moves focus in the loop without selecting; around the two rows it comes back to Bluetooth.
  key(NamedKey::Tab);
  EXPECT_TRUE(network_->has_focus());
  key(NamedKey::Tab);
  ASSERT_TRUE(bluetooth_->has_focus());
  key(NamedKey::Enter, false);
  // This space arrives as text with no named key, unlike the NamedKey::Space used below.
  send(event::Key{NamedKey::None, " ", true, {}});
  EXPECT_EQ(cell_.version(), 0u) << "Tab, key releases and text keys select nothing";

  key(NamedKey::Enter);
  EXPECT_EQ(published(), SettingsSection(SettingsSection::Bluetooth)) << "the current section still publishes";
  // Each activation publishes even when the value does not change, so Enter then Space bring the
  // version to 2 while neither row's state moves.
  key(NamedKey::Space);
  EXPECT_EQ(cell_.version(), 2u);
  EXPECT_EQ(network_->get_state(), "inactive");
  EXPECT_EQ(bluetooth_->get_state(), "active");
}

// A row laid out alone at (0, 0, 200, 40).
std::unique_ptr<SidebarRow> laid_out_row(SidebarSelectionCell& cell, TextRenderer& text,
                                         SettingsSection section = SettingsSection::Network, double width = 200) {
  // With nullopt as current section the row is drawn unselected.
  auto row = SidebarRow::make(std::nullopt, cell, section);
  LayoutTree tree;
  NodeMap nodes;
  // The available size given here and to compute is width by 40, so after apply_layout at 0, 0 the
  // row's rect is (0, 0, width, 40).
  LayoutContext context{1, 14, &text, {static_cast<float>(width), 40}};
  NodeId node = row->build_layout(tree, context, nodes);
  // build_layout records which widget owns each layout node; the row's own node must map back to
  // it.
  EXPECT_EQ(nodes.at(node), row.get());
  tree.compute(node, {static_cast<float>(width), 40}, text);
  row->apply_layout(tree, node, 0, 0);
  return row;
}

TEST(SidebarRow, HitTestsAreHalfOpenAndFollowTheScaleFactor) {
  SidebarSelectionCell cell;
  TextRenderer text(TextRenderer::Metrics::Fixed);
  auto row = laid_out_row(cell, text);
  ASSERT_EQ(row->get_rect(), (Rect{0, 0, 200, 40}));

  // Hit testing is half-open: x from 0 up to but not including 200, y from 0 up to but not
  // including 40.
  EXPECT_EQ(row->cursor_at({0, 0}), cursor::kPointer);
  EXPECT_EQ(row->cursor_at({199.99, 39.99}), cursor::kPointer);
  EXPECT_EQ(row->cursor_at({200, 10}), std::nullopt) << "right edge is outside";
  EXPECT_EQ(row->cursor_at({10, 40}), std::nullopt) << "bottom edge is outside";

  EventContext context;
  row->handle_event(event::PointerMoved{{10, 10}}, context);
  EXPECT_TRUE(row->hovered());
  // A change of hover requests a redraw through the event context.
  EXPECT_TRUE(context.redraw_requested);
  row->handle_event(event::PointerMoved{{200, 10}}, context);
  EXPECT_FALSE(row->hovered());
  row->handle_event(event::PointerMoved{{10, 40}}, context);
  EXPECT_FALSE(row->hovered());

  EventContext hidpi;
  hidpi.scale_factor = 2;
  // Positions arrive in physical pixels and are divided by scale_factor before the hit test.
  row->handle_event(event::PointerMoved{{398, 78}}, hidpi);  // (199, 39) in points
  EXPECT_TRUE(row->hovered());
  EventContext unchanged;
  unchanged.scale_factor = 2;
  // (300, 40) is (150, 20) in points, still inside, so hover stays the same.
  row->handle_event(event::PointerMoved{{300, 40}}, unchanged);
  EXPECT_FALSE(unchanged.redraw_requested) << "no redraw while hover stays the same";
}

TEST(SidebarRow, MeasuresTheTitleAgainstTheWidthLeftBesideTheIcon) {
  SidebarSelectionCell cell;
  TextRenderer text(TextRenderer::Metrics::Fixed);
  SidebarRow row(SettingsSection::Permissions, std::nullopt, cell);  // "Device Privacy & Security"
  // Measures the section's title at 14 points against a given width limit, as the row does.
  const auto title_height = [&](float max) { return text.measure(row.section().title(), true, 14, max).height; };

  // A definite width of 150 leaves 78 for the title, which then wraps.
  Size wrapped = row.measure({}, {AvailableSpace::definite(150), AvailableSpace::max_content()}, text);
  // The title limit is the width less 72 (150 - 72 = 78). With no known size the row reports width
  // 0, and its height is the wrapped title height plus 16.
  EXPECT_EQ(wrapped.width, 0);
  EXPECT_GT(title_height(78), title_height(184));
  EXPECT_FLOAT_EQ(wrapped.height, title_height(78) + 16);

  // Without a usable width the title gets 184 and fits on one line.
  Size unknown = row.measure({}, {AvailableSpace::max_content(), AvailableSpace::max_content()}, text);
  // Height never drops below 40, so a one-line title still gives a 40-high row; min-content width
  // is handled like max-content.
  EXPECT_EQ(unknown, (Size{0, 40}));
  Size min_content = row.measure({}, {AvailableSpace::min_content(), AvailableSpace::max_content()}, text);
  EXPECT_EQ(min_content, (Size{0, 40}));

  // A known size wins; a row narrower than 72 leaves the title a limit of 0.
  EXPECT_EQ(row.measure({150, 55}, {}, text), (Size{150, 55}));
  // For width 50, 50 - 72 is negative and is held at 0, and the 40 floor still applies.
  EXPECT_FLOAT_EQ(row.measure({50, std::nullopt}, {}, text).height, std::max(title_height(0) + 16, 40.0f));
}

// Collects strokes of one line width; in these tests width 2 picks out the focus ring and width 1
// the selection outline.
std::vector<draw::Stroke> strokes_of_width(const Scene& scene, double width) {
  std::vector<draw::Stroke> out;
  for (const auto& c : scene.commands()) {
    if (auto* s = std::get_if<draw::Stroke>(&c); s && s->style.width == width) out.push_back(*s);
  }
  return out;
}

TEST(SidebarRow, FocusRingOnlyWhenFocusedAndOnlyThePillScalesWhenPressed) {
  SidebarSelectionCell cell;
  TextRenderer text(TextRenderer::Metrics::Fixed);
  auto row = laid_out_row(cell, text);
  const Theme theme = Theme::dark();
  const Affine origin = Affine::translate(10, 20);

  Scene idle;
  row->draw(idle, origin, text, theme, {});
  EXPECT_TRUE(strokes_of_width(idle, 2).empty());
  // The title is the last command, so it is drawn over any pill.
  const auto* title = std::get_if<draw::Text>(&idle.commands().back());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "Network");
  EXPECT_EQ(title->color, theme.text);
  // 128 is the 200-wide row less 72, the same rule measure uses.
  EXPECT_EQ(title->max_width, 128);
  // Title at 8 + 12 + 20 + 12 = 52 from the row's left, centred vertically.
  EXPECT_EQ(title->transform.apply({0, 0}), (Point{10 + 52, 20 + (40 - 17.5) / 2}));
  // A pill is a Fill of a RoundedRect; an idle, unselected row draws none.
  EXPECT_FALSE(std::any_of(idle.commands().begin(), idle.commands().end(), [](const SceneCommand& c) {
    auto* fill = std::get_if<draw::Fill>(&c);
    return fill && std::holds_alternative<RoundedRect>(fill->shape);
  })) << "an idle, unselected row has no pill";

  row->set_focus(true);
  EventContext context;
  // The press is given in row coordinates, (50, 20) inside the row, so it works without a frame
  // loop.
  row->handle_event(event::PointerButton{MouseButton::Primary, true, {50, 20}}, context);
  ASSERT_TRUE(row->pressed());
  Scene pressed;
  row->draw(pressed, origin, text, theme, {});
  auto rings = strokes_of_width(pressed, 2);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].color, theme.focus_ring);
  EXPECT_EQ(rings[0].transform, origin) << "the focus ring keeps its size";
  // The ring is inset 8 from the sides and 4 from top and bottom of the 200 by 40 row.
  EXPECT_EQ(std::get<RoundedRect>(rings[0].shape).rect, (Rect{8, 4, 192, 36}));

  // While pressed, the pill fill is the first command, drawn beneath the title.
  const auto* fill = std::get_if<draw::Fill>(&pressed.commands().front());
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->color, theme.pressed_fill);
  // The pill shrinks about its centre (100, 20).
  EXPECT_EQ(fill->transform.apply({100, 20}), (Point{110, 40}));
  // The corner (8, 4) is 92 left of the centre; scaled by 0.98 it lands at 100 - 92 * 0.98 from
  // the origin, so the pill shrinks by 2 percent.
  EXPECT_NEAR(fill->transform.apply({8, 4}).x, 10 + 100 - 92 * 0.98, 1e-9);
  // The title keeps its idle transform, so only the pill scales.
  EXPECT_EQ(std::get<draw::Text>(pressed.commands().back()).transform, title->transform);
}

TEST(SidebarRow, TheSelectedRowHasAFilledOutlinedPill) {
  SidebarSelectionCell cell;
  TextRenderer text(TextRenderer::Metrics::Fixed);
  SidebarRow row(SettingsSection::Sound, SettingsSection::Sound, cell);
  const Theme theme = Theme::light();
  Scene scene;
  row.draw(scene, Affine::identity(), text, theme, {});
  ASSERT_GE(scene.size(), 3u);
  // A selected row draws its fill first and a 1-wide outline second, coloured by selection_tier
  // for the theme.
  EXPECT_EQ(std::get<draw::Fill>(scene.commands()[0]).color, theme.selected_fill);
  const auto& outline = std::get<draw::Stroke>(scene.commands()[1]);
  EXPECT_EQ(outline.style.width, 1);
  EXPECT_EQ(outline.color, *selection_tier(theme, true, false, false).outline);
  EXPECT_EQ(row.get_state(), "active");
}

TEST(SidebarRow, AccessibilityNamesTheSectionAndItsOpenAction) {
  SidebarSelectionCell cell;
  SidebarRow row(SettingsSection::DefaultApps, SettingsSection::DefaultApps, cell);
  auto node = row.accessibility();
  ASSERT_TRUE(node);
  EXPECT_EQ(node->role, role::kListItem);
  EXPECT_EQ(node->label, "Apps & Files");
  // The activation address joins the resource id settings.section:<id> with #open, and the node id
  // reuses it.
  EXPECT_EQ(node->activation_address, "settings.section:default-apps#open");
  EXPECT_EQ(node->id, node->activation_address);
  EXPECT_TRUE(node->focusable);
  EXPECT_FALSE(node->focused);
  EXPECT_TRUE(node->selected);
  // The first tri-state slot carries selection as True or False; the other two stay Unset.
  EXPECT_EQ(node->tri_state,
            (std::array<TriState, 3>{TriState::True, TriState::Unset, TriState::Unset}));

  // Users is not the current section, so its node is unselected with False in the first slot,
  // while focus set on the widget shows as focused in the node.
  SidebarRow other(SettingsSection::Users, SettingsSection::DefaultApps, cell);
  other.set_focus(true);
  EXPECT_TRUE(other.accessibility()->focused);
  EXPECT_EQ(other.accessibility()->tri_state[0], TriState::False);
  // widget_id and the single control action binding share the same name.
  EXPECT_EQ(other.widget_id(), "Users");

  auto bindings = other.control_action_bindings();
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_EQ(bindings[0].name, "Users");
}

TEST(SidebarRow, OnlyTheActivationSelects) {
  SidebarSelectionCell cell;
  SidebarRow row(SettingsSection::Updates, std::nullopt, cell);
  // Only Activate is handled; Focus and SetValue return false and publish nothing.
  EXPECT_FALSE(row.perform_action(a11y::Focus{}));
  EXPECT_FALSE(row.perform_action(a11y::SetValue{"x"}));
  EXPECT_EQ(cell.version(), 0u);
  EXPECT_TRUE(row.perform_action(a11y::Activate{}));
  EXPECT_EQ(cell.snapshot(), SettingsSection(SettingsSection::Updates));

  // The key action must match the address text exactly; the /x suffix is refused, so the second
  // publish comes from the first call only.
  EXPECT_TRUE(row.perform_key_action("orvo.key-action:activate:0", a11y::Activate{}));
  EXPECT_FALSE(row.perform_key_action("orvo.key-action:activate:0/x", a11y::Activate{}));
  EXPECT_EQ(cell.version(), 2u);
  // Activation this way publishes without entering the pressed state, and the state stays inactive
  // because the current section is nullopt.
  EXPECT_FALSE(row.pressed());
  EXPECT_EQ(row.get_state(), "inactive");
}

TEST(SidebarRow, ALeafThatAlwaysReportsItsRectangle) {
  SidebarSelectionCell cell;
  TextRenderer text(TextRenderer::Metrics::Fixed);
  auto row = laid_out_row(cell, text);
  EXPECT_EQ(row->type_name(), "settings::sidebar::SidebarRow");
  EXPECT_TRUE(row->children().empty());
  // A freshly laid-out row still reports a pending redraw and a dirty layout.
  EXPECT_TRUE(row->needs_redraw());
  EXPECT_TRUE(row->is_layout_dirty());
  row->mark_drawn();
  std::vector<Rect> damage;
  // Even after mark_drawn the row reports its whole rect as damage.
  row->collect_damage(damage);
  EXPECT_EQ(damage, (std::vector<Rect>{{0, 0, 200, 40}}));
}

}  // namespace
}  // namespace settings::sidebar
