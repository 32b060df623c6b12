// The root's frame operations: sync, layout, drawing, events and the structure flag.
#include <cstring>
#include <utility>

#include "orvo_ui/layout_rect.h"
#include "settings_app/search_field.h"
#include "settings_app/settings_app.h"
#include "sidebar/sidebar_keys.h"
#include "sidebar/sidebar_view.h"

namespace settings::settings_app {

using namespace orvo_ui;

namespace {

// The 17 operation kinds the root declares, in the order it answers them.
constexpr std::array<std::string_view, 17> kDeclaredOperationKinds{
    "settings.open-pane",
    "settings.account-operation",
    "settings.update-operation",
    "settings.keyboard-source-operation",
    "settings.input-operation",
    "settings.time-date-operation",
    "settings.power-operation",
    "settings.network-operation",
    "settings.bluetooth-operation",
    "settings.storage-operation",
    "settings.audio-operation",
    "settings.display-operation",
    "settings.printer-operation",
    "settings.user-operation",
    "settings.agent-model-operation",
    "settings.device-mesh-operation",
    "settings.agent-provider-operation",
};

// Comparing bit patterns rather than using == lets a NaN scale match itself, so a NaN scale does
// not rebuild the shell on every layout, while 0.0 and -0.0 count as different scales.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// The sidebar comes from the same sidebar_view call that sync uses when the query changes, so a
// new shell and a refreshed nav show the same rows.
AppShell SettingsApp::make_shell() const {
  return AppShell(sidebar::sidebar_view(section_, search_query_, selection_), build_section_pane())
      .with_search(make_search_field(search_text_))
      .with_breakpoint(kShellBreakpoint)
      .with_nav_width(kShellNavWidth)
      .with_narrow_screen(true);
}

// The document is stored first so that a shell rebuilt in build_layout can be given a sync pass
// with it. The device-local check runs last, after the page has had this pass to take a handed
// operation.
void SettingsApp::sync(SyncContext& context) {
  if (context.document) settings_document_ = context.document;
  settle_given_up_account_removal();
  settle_given_up_provider_removal();
  if (std::optional<sections::SettingsSection> requested = selection_.snapshot()) {
    (void)selection_.publish(std::nullopt);
    select_section(*requested);
  }
  std::string text = search_text_.snapshot();
  // Only a changed query rebuilds the sidebar and flags the structure. For example, typing "blu"
  // after "bl" replaces the nav while the page stays as it is.
  if (text != search_query_) {
    search_query_ = std::move(text);
    structure_dirty_ = true;
    auto nav = sidebar::sidebar_view(section_, search_query_, selection_);
    if (shell_) shell_->set_nav(std::move(nav));
  }
  if (shell_) shell_->sync(context);
  // If the page's sync pass just above left a handed pane operation in its cell, the operation is
  // withdrawn and marked Failed with kPageCannot, so its request can end.
  fail_operation_left_in_cell();
}

NodeId SettingsApp::build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) {
  // The shell is made on the first layout and again whenever the scale factor changes bits, for
  // example from 1.0 to 2.0.
  if (!shell_ || !same_bits(scale_, context.scale_factor)) {
    const bool rebuilt = shell_.has_value();
    scale_ = context.scale_factor;
    // The old shell is destroyed before the new one is built in the same storage.
    shell_.reset();
    shell_.emplace(make_shell());
    // A shell made again for a new scale comes after this frame's pass: its page gets that pass
    // now, before it builds its view, so its controls show the document's values in this very
    // frame (nothing may wake the window for another one).
    if (rebuilt && settings_document_) {
      SyncContext pass{settings_document_};
      shell_->sync(pass);
    }
  }
  const NodeId shell_node = shell_->build_layout(tree, context, nodes);
  Style style;
  style.width = Dimension::percent(1.0f);
  style.height = Dimension::percent(1.0f);
  const NodeId only[] = {shell_node};
  // The wrapper fills its parent and holds the shell as its only child. If the tree cannot make
  // the node, the shell's own node is used instead, and that node is then mapped to the root.
  const NodeId node = tree.new_with_children(style, only).value_or(shell_node);
  nodes[node] = this;
  return node;
}

void SettingsApp::apply_layout(const LayoutTree& tree, NodeId node, double x, double y) {
  rect_ = orvo_ui::laid_out_rect(tree, node, x, y);
  auto kids = tree.children(node);
  if (kids && !kids->empty() && shell_) shell_->apply_layout(tree, kids->front(), rect_.x0, rect_.y0);
  // std::exchange consumes the reveal request, so it scrolls to the selected row once and only
  // when a nav exists.
  if (shell_ && shell_->nav() && std::exchange(reveal_selected_row_, false)) {
    for (const sidebar::SidebarRow* row : sidebar::rows_of(*shell_->nav())) {
      if (row->selected()) shell_->reveal_descendant(row);
    }
  }
}

void SettingsApp::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
                       const PresenceContext& presence) {
  if (shell_) shell_->draw(scene, transform, text, theme, presence);
}

void SettingsApp::draw_with_presence(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
                                     const PresenceContext& presence) {
  if (shell_) shell_->draw_with_presence(scene, transform, text, theme, presence);
}

void SettingsApp::handle_event(const Event& event, EventContext& context) {
  if (!shell_ || !context.tree) return;
  auto kids = context.tree->children(context.node);
  if (!kids || kids->empty()) return;
  // The root's own key handling comes first. A key it takes never reaches the shell.
  if (const auto* key = std::get_if<event::Key>(&event); key && handle_shell_key(*key, context)) return;
  const bool showed_content = shell_->is_narrow() && shell_->showing_content();
  const NodeId own = context.node;
  // The shell expects its own node in the context, so the node is swapped for the call and
  // restored afterwards for the caller.
  context.node = kids->front();
  shell_->handle_event(event, context);
  context.node = own;
  // Back from a page to the list in a narrow window: focus goes to the row of the page just left.
  if (showed_content && !shell_->showing_content()) context.focus_request_id = std::string(section_.title());
}

std::vector<const Widget*> SettingsApp::children() const {
  if (!shell_) return {};
  return {&*shell_};
}

std::vector<Widget*> SettingsApp::children_mut() {
  if (!shell_) return {};
  return {&*shell_};
}

// Copies the 17 declared kinds in their declared order.
std::vector<std::string> SettingsApp::operation_kinds() const {
  return {kDeclaredOperationKinds.begin(), kDeclaredOperationKinds.end()};
}

std::optional<AccessibilityNode> SettingsApp::accessibility() const {
  return AccessibilityNode{}.with_label("Settings").with_id("settings.app");
}

// This and the next three answer false while no shell exists.
bool SettingsApp::needs_idle_sync() const { return shell_ && shell_->needs_idle_sync(); }
bool SettingsApp::update() { return shell_ && shell_->update(); }
bool SettingsApp::needs_animation_frame() const { return shell_ && shell_->needs_animation_frame(); }
bool SettingsApp::layout_needs_measure() const { return shell_ && shell_->layout_needs_measure(); }

bool SettingsApp::take_structure_dirty() {
  const bool own = std::exchange(structure_dirty_, false);
  // Both flags are taken on every call, since the root's flag is cleared by std::exchange. A
  // structure change in the shell while the external accounts section is showing reloads the
  // accounts.
  const bool shell_changed = shell_ && shell_->take_structure_dirty();
  if (shell_changed && section_ == sections::SettingsSection::ExternalAccounts) reload_accounts();
  return own || shell_changed;
}

}  // namespace settings::settings_app
