/*
 * Assembles the sidebar tree. With an empty trimmed query, each sidebar group appears under an
 * uppercase heading. Otherwise one results group holds the matching rows, or a single caption when
 * nothing matches. Once built, the rows are tied to one shared Tab stop, and the column is wrapped
 * in a scroll view inside a filling, centred container. The selected section and the selection
 * cell are passed in and fixed into the rows when they are made.
 */
#include "sidebar/sidebar_view.h"

#include <fmt/format.h>

#include "orvo_ui/text_case.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/scrollable.h"
#include "orvo_ui/widgets/text.h"
#include "widget_support/layout_helpers.h"

namespace settings::sidebar {

using orvo_ui::Column;
using sections::SettingsSection;
using sections::SIDEBAR_ORDER;

namespace {

// Walks depth first in tree order, so rows come out top to bottom.
void collect_rows(orvo_ui::Widget& widget, std::vector<SidebarRow*>& out) {
  if (auto* row = dynamic_cast<SidebarRow*>(&widget)) out.push_back(row);
  for (orvo_ui::Widget* child : widget.children_mut()) collect_rows(*child, out);
}

// The rows share one Tab stop, entered at the selected row (or the first).
void share_one_stop(orvo_ui::Widget& view) {
  std::vector<SidebarRow*> rows;
  collect_rows(view, rows);
  // With no rows, as in a search with no match whose only child is a caption, no stop is made.
  if (rows.empty()) return;
  auto stop = std::make_shared<SidebarRowStop>();
  // The entry defaults to the first row; the loop below moves it to a selected row when there is
  // one.
  stop->entry = rows.front();
  for (SidebarRow* row : rows) {
    if (row->selected()) stop->entry = row;
    row->share_stop(stop);
  }
}

}  // namespace

std::unique_ptr<orvo_ui::Widget> group_section(std::string_view title, WidgetList rows) {
  Column row_column = Column().with_gap(kRowGap);
  // The rows are moved into the column, which leaves `rows` holding empty pointers.
  for (auto& row : rows) row_column.push(std::move(row));

  orvo_ui::Text heading = orvo_ui::Text(orvo_ui::to_uppercase(title))
                              .with_size(kHeadingSize)
                              .with_tone(orvo_ui::TextTone::Secondary)
                              .with_wrap(false);
  // The heading gets the same horizontal indent as the no-match caption.
  Column heading_holder = Column().with_padding(kHeadingIndent, 0);
  heading_holder.push(std::move(heading));

  Column group = Column().with_gap(kHeadingGap);
  group.push(std::move(heading_holder));
  group.push(std::move(row_column));
  return std::make_unique<Column>(std::move(group));
}

std::unique_ptr<orvo_ui::Widget> sidebar_view(SettingsSection selected, std::string_view query,
                                              const SidebarSelectionCell& selection) {
  Column outer = Column().with_gap(kSidebarGroupGap).with_padding(kSidebarPadding, kSidebarPadding).with_cross_gap(
      kSidebarCrossGap);
  // A query of only whitespace counts as empty and shows the full grouped list. The trimmed text
  // is also what gets matched and quoted.
  const std::string_view trimmed = sections::trim_unicode_whitespace(query);
  if (trimmed.empty()) {
    for (sections::SidebarGroup group : sections::kSidebarGroups) {
      outer.push(group_section(sections::title(group), group_rows(SIDEBAR_ORDER, group, selected, selection)));
    }
  } else {
    WidgetList rows = search_rows(SIDEBAR_ORDER, trimmed, selected, selection);
    if (rows.empty()) {
      // One line under the RESULTS heading, at its indent; a long query ends in an ellipsis.
      auto caption = widget_support::caption_text(fmt::format("No settings match \u201c{}\u201d", trimmed));
      Column holder = Column().with_padding(kHeadingIndent, 0);
      holder.push(std::move(*caption).with_wrap(false));
      rows.push_back(std::make_unique<Column>(std::move(holder)));
    }
    outer.push(group_section(kResultsTitle, std::move(rows)));
  }
  // Runs after every row is in place, so the first row and the selected one are known when the
  // entry is chosen.
  share_one_stop(outer);
  auto scrollable = std::make_unique<orvo_ui::Scrollable>(std::make_unique<Column>(std::move(outer)));
  return std::make_unique<orvo_ui::Container>(
      orvo_ui::Container(std::move(scrollable)).with_fill(true).with_centered(true));
}

}  // namespace settings::sidebar
