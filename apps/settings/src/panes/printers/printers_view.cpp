// The Printers page, built afresh from the pane's state at every layout.
#include <string>
#include <utility>
#include <vector>

#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/text.h"
#include "panes/printers/printer_keys.h"
#include "panes/printers/printer_rows.h"
#include "panes/printers/printers_pane.h"
#include "panes/service_presence.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::printers {
namespace {

using namespace widget_support;

// The card's answer (empty: none) stands beside its accessory, where it moves none of the rows.
WidgetBox card(std::string_view title, std::vector<RowBox> rows, std::string_view empty_caption,
               WidgetBox accessory = nullptr, std::string_view answer = {}) {
  if (rows.empty() && !empty_caption.empty()) rows.push_back(caption_text(empty_caption));
  auto body = section_stack(std::move(rows));
  if (accessory) return titled_card_with_answered_accessory(title, std::move(accessory), answer, std::move(body));
  return titled_card(title, std::move(body));
}

void add_sentence(std::string& sentences, const std::optional<std::string>& sentence) {
  if (!sentence) return;
  if (!sentences.empty()) sentences += " · ";
  sentences += *sentence;
}

}  // namespace

std::unique_ptr<orvo_ui::Widget> PrintersPane::build_view() {
  // While the print service is missing the page says so first; only Refresh stays live.
  controls_.set_live(!presence_.missing(), {std::string(kRefreshKey)});
  std::vector<WidgetBox> cards;
  if (presence_.missing()) cards.push_back(service_missing_card(presence_));
  if (notice_) {
    std::vector<WidgetBox> lines;
    lines.push_back(std::make_unique<orvo_ui::Text>(orvo_ui::Text(*notice_).with_size(kRowTextSize).with_wrap(true)));
    cards.push_back(titled_card("Printer needs attention", section_stack(std::move(lines))));
  }
  auto refresh = std::make_unique<orvo_ui::Button>(
      controls_.press_button(std::string(kRefreshKey), refreshing_ ? "Refreshing…" : "Refresh", kRefreshKey));
  // A change that went through says so on the row it was made on, beside the button pressed; one
  // that failed is in the notice above. What the last reading could not read, and what a pressed
  // Refresh found, stand beside Refresh, which reads again. None of them moves a row.
  const auto row_answer = [&](ChangedRow::Kind kind) {
    return action_success_ && action_row_.kind == kind ? RowAnswer{action_row_.name, *action_success_} : RowAnswer{};
  };
  std::vector<RowBox> queue_rows =
      printer_queue_rows(queues_, pending_removal_, queue_rests_, controls_, kRefreshKey, row_answer(ChangedRow::Kind::Queue));
  std::string beside_refresh;
  add_sentence(beside_refresh, refresh_answer_);
  add_sentence(beside_refresh, reading_problems_);
  if (action_row_.kind == ChangedRow::Kind::None) add_sentence(beside_refresh, action_success_);
  cards.push_back(card("Printers", std::move(queue_rows), presence_.missing() ? "" : kNoQueuesCaption, std::move(refresh),
                       beside_refresh));
  auto discover = std::make_unique<orvo_ui::Button>(
      controls_.press_button(std::string(kDiscoverKey), discovering_ ? "Searching…" : "Find printers", kDiscoverKey));
  std::vector<RowBox> nearby = driverless_printer_rows(driverless_, controls_);
  if (discovery_failure_) nearby.insert(nearby.begin(), caption_text(*discovery_failure_));
  cards.push_back(card("Nearby", std::move(nearby), discovering_ ? kSearchingCaption : kNoDriverlessCaption,
                       std::move(discover)));
  // Without the print service there is no list of jobs to call empty.
  cards.push_back(card("Current activity",
                       print_job_rows(jobs_, job_rests_, controls_, kRefreshKey, row_answer(ChangedRow::Kind::Job)),
                       presence_.missing() ? "" : kNoJobsCaption));
  cards.push_back(card("Scanners", scanner_rows(scanners_), kNoScannersCaption));
  return page_stack(std::move(cards));
}

}  // namespace settings::panes::printers
