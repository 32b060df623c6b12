/*
 * Builds the page for the app's selected section and rebuilds the shell around it.
 * build_section_pane puts the section header and the pane from kPaneTable into a padded column. It
 * limits the width for two sections and wraps the result in a scroll area inside a filling
 * container. pane_inputs gathers the root's cells that each builder receives, and the builder is
 * looked up by the section's index. select_section drives rebuild_shell, which swaps in a new
 * sidebar and page and carries page state over only for same-page rebuilds.
 */
#include "settings_app/pane_factory.h"

#include <algorithm>
#include <array>

#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/scrollable.h"
#include "panes/about/about_pane.h"
#include "panes/accessibility/accessibility_pane.h"
#include "panes/accounts/accounts_pane.h"
#include "panes/agent_models/agent_models_pane.h"
#include "panes/appearance/appearance_pane.h"
#include "panes/bluetooth/bluetooth_pane.h"
#include "panes/device_mesh/device_mesh_pane.h"
#include "panes/display/display_pane.h"
#include "panes/keyboard_shortcuts/shortcut_pane.h"
#include "panes/mouse_keyboard/mouse_keyboard_pane.h"
#include "panes/network/network_pane.h"
#include "panes/notifications/notifications_pane.h"
#include "panes/page_carry.h"
#include "panes/permissions/permissions_pane.h"
#include "panes/personal_apps/personal_apps_pane.h"
#include "panes/power/power_pane.h"
#include "panes/printers/printers_pane.h"
#include "panes/region/region_pane.h"
#include "panes/sound/audio_pane.h"
#include "panes/storage/storage_pane.h"
#include "panes/time_date/time_date_pane.h"
#include "panes/updates/updates_pane.h"
#include "panes/users/users_pane.h"
#include "settings_app/settings_app.h"
#include "sidebar/sidebar_keys.h"
#include "sidebar/sidebar_view.h"
#include "widget_support/layout_helpers.h"

namespace settings::settings_app {

using orvo_ui::Column;
using orvo_ui::Container;
using orvo_ui::Widget;

namespace {

using PaneBuilder = std::unique_ptr<Widget> (*)(const panes::PaneInputs&);

// The accounts line's builder loads the pane from the accounts root. It then chains the request,
// the form, store-change and save-end links, and the account check, all from the same inputs,
// before boxing the pane as a Widget.
std::unique_ptr<Widget> accounts_pane(const panes::PaneInputs& inputs) {
  using settings::panes::accounts::AccountsPane;
  return std::make_unique<AccountsPane>(AccountsPane::load(inputs.accounts_root)
                                            .with_accounts_request(inputs.accounts_request)
                                            .with_account_links(inputs.account_forms, inputs.account_stores_changed,
                                                                inputs.account_saves_ended)
                                            .with_account_check(inputs.account_check));
}

// Pairs a section with its builder. `section` is read only by the compile-time order check, and
// `build` is a plain function pointer so the table can be constexpr.
struct PaneEntry {
  sections::SettingsSection section;
  PaneBuilder build;
};

// One line per section, in section index order. A pane's own builder takes its section's line; it
// receives the root's cells through `PaneInputs`.
constexpr std::array<PaneEntry, sections::SettingsSection::kCount> kPaneTable{{
    {sections::SettingsSection::Network, panes::network::network_pane},
    {sections::SettingsSection::Bluetooth, panes::bluetooth::bluetooth_pane},
    {sections::SettingsSection::DevicesSync, panes::device_mesh::device_mesh_pane},
    {sections::SettingsSection::Sound, panes::sound::audio_pane},
    {sections::SettingsSection::Displays, panes::display::display_pane},
    {sections::SettingsSection::MouseKeyboard, panes::mouse_keyboard::boxed_pane},
    {sections::SettingsSection::KeyboardShortcuts, panes::keyboard_shortcuts::boxed_pane},
    {sections::SettingsSection::TimeDate, panes::time_date::boxed_pane},
    {sections::SettingsSection::Users, panes::users::users_pane},
    {sections::SettingsSection::Printers, panes::printers::printers_pane},
    {sections::SettingsSection::Power, panes::power::power_pane},
    {sections::SettingsSection::Appearance, panes::appearance::boxed_pane},
    {sections::SettingsSection::Accessibility, panes::accessibility::boxed_pane},
    {sections::SettingsSection::Notifications, panes::notifications::boxed_pane},
    {sections::SettingsSection::DefaultApps, panes::personal_apps::boxed_pane},
    {sections::SettingsSection::Storage, panes::storage::storage_pane},
    {sections::SettingsSection::ExternalAccounts, accounts_pane},
    {sections::SettingsSection::AgentModels, panes::agent_models::agent_models_pane},
    {sections::SettingsSection::RegionFormats, panes::region::boxed_pane},
    {sections::SettingsSection::Permissions, panes::permissions::build_pane},
    {sections::SettingsSection::Updates, panes::updates::updates_pane},
    {sections::SettingsSection::About, panes::about::build_pane},
}};

// Checks at compile time that position i holds the section whose index is i. Since the table has
// exactly kCount lines, a missing, repeated or misplaced section fails the build.
constexpr bool table_in_index_order() {
  for (std::size_t i = 0; i < kPaneTable.size(); ++i) {
    if (kPaneTable[i].section.index() != i) return false;
  }
  return true;
}
static_assert(table_in_index_order(), "the pane table lists every section once, in index order");

}  // namespace

panes::PaneInputs pane_inputs(const SettingsApp& app, sections::SettingsSection section) {
  // The content_width callback captures `app` by reference and reads the width only when called.
  // These inputs must not outlive `app`, and each call sees the width as last laid out.
  return panes::PaneInputs{
      .section = section,
      .pane_operation = app.pane_operation(),
      .operation_status = app.operation_status(),
      .parked_operations = app.parked_operations(),
      .device_mesh_operation = app.device_mesh_operation(),
      .accounts_request = app.accounts_request(),
      .account_saves_ended = app.account_saves_ended(),
      .account_forms = app.account_forms(),
      .account_stores_changed = app.account_stores_changed(),
      .accounts_root = app.accounts_root(),
      .account_check = app.account_check(),
      .content_width = [&app] { return region_content_width(app); },
  };
}

std::unique_ptr<Widget> build_pane_widget(const SettingsApp& app, sections::SettingsSection section) {
  // Relies on section.index() being below kCount; the static_assert above makes the line at that
  // index the section's own.
  return kPaneTable[section.index()].build(pane_inputs(app, section));
}

std::optional<float> region_content_width(const SettingsApp& app) {
  const orvo_ui::AppShell* shell = app.shell();
  // The negated comparison rejects NaN as well as zero and negative widths. A missing shell or a
  // content area not yet laid out gives none.
  if (!shell || !(shell->content_width() > 0)) return std::nullopt;
  // For example, a width of 800 gives 728, and a width of 50 would give -22, which is clamped to
  // 0.
  return static_cast<float>(std::max(0.0, shell->content_width() - kRegionWidthReserve));
}

std::unique_ptr<Widget> build_section_pane(const SettingsApp& app) {
  const sections::SettingsSection section = app.section();
  Column column = Column()
                      .with_gap(kPageColumnGap)
                      .with_cross_gap(kPageColumnCrossGap)
                      .with_padding(kPagePadding, kPagePadding);
  column.push(widget_support::page_header(section.title(), section.description()));
  column.push(build_pane_widget(app, section));

  std::unique_ptr<Widget> body = std::make_unique<Column>(std::move(column));
  std::optional<float> max_width;
  // The two checks cannot both match, so at most one limit applies: Accounts gets 1040 points and
  // Region formats 720. Every other page takes the full width.
  if (section == sections::SettingsSection::ExternalAccounts) max_width = kAccountsPageMaxWidth;
  if (section == sections::SettingsSection::RegionFormats) max_width = kRegionPageMaxWidth;
  // Only width-limited pages get the centered Container between the page column and the scroll
  // area.
  if (max_width) {
    body = std::make_unique<Container>(Container(std::move(body)).with_max_width(*max_width).with_centered(true));
  }
  auto scroll = std::make_unique<orvo_ui::Scrollable>(std::move(body));
  return std::make_unique<Container>(Container(std::move(scroll)).with_fill(true));
}

// --- shell rebuild, on the root ---

std::unique_ptr<Widget> SettingsApp::build_section_pane() const { return settings_app::build_section_pane(*this); }

void SettingsApp::rebuild_shell(PageChange change) {
  // Both widgets are built before the shell check, so without a shell the work is discarded and
  // nothing else changes.
  auto nav = sidebar::sidebar_view(section_, search_query_, selection_);
  auto page = build_section_pane();
  if (!shell_) return;
  // The new sidebar keeps the old one's scroll position and then brings the selected row into view.
  if (shell_->nav()) sidebar::carry_scroll(*shell_->nav(), *nav);
  // A page rebuilt after a change stays where the user was reading.
  if (change == PageChange::SamePage && shell_->content()) {
    // Scroll and page state are read from the old content before set_content replaces it. A
    // NewPage change skips both, so a newly selected section starts from the fresh page's own
    // state.
    sidebar::carry_scroll(*shell_->content(), *page);
    panes::carry_page(*shell_->content(), *page);
  }
  reveal_selected_row_ = true;
  shell_->set_nav(std::move(nav));
  shell_->set_content(std::move(page));
}

void SettingsApp::select_section(sections::SettingsSection section) {
  // Re-selecting the current section does nothing: there is no rebuild and no notification, and no
  // waiting account requests are dropped.
  if (section == section_) return;
  // Read before section_ is overwritten. Waiting account requests are dropped only after the new
  // page is built, and only when leaving the accounts section.
  const bool left_accounts = section_ == sections::SettingsSection::ExternalAccounts;
  section_ = section;
  saved_theme_.reset();
  structure_dirty_ = true;
  rebuild_shell(PageChange::NewPage);
  if (left_accounts) drop_waiting_account_requests();
  // The shell hears of the change last, after both the rebuild and the request drop.
  if (shell_) shell_->notify_selection();
}

}  // namespace settings::settings_app
