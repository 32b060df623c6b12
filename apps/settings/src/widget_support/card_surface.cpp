/*
 * Builds titled cards for the settings pages. Plain cards and cards with an accessory come
 * straight from the toolkit's `card::surface`. The answered form builds its own header row
 * instead: the title, then the answer widget, then the accessory if there is one. That row sits
 * above the body in a column that uses the toolkit's header gap.
 */
#include "widget_support/card_surface.h"

#include <string>

#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/text.h"

namespace settings::widget_support {

namespace {

// Between the answer and its neighbours in the header, as in a setting row.
constexpr float kAnswerGap = 12;

}  // namespace

orvo_ui::Card card_surface_with_accessory(std::string_view title, std::unique_ptr<orvo_ui::Widget> accessory,
                                          std::unique_ptr<orvo_ui::Widget> body) {
  return orvo_ui::card::surface(std::string(title), std::move(accessory), std::move(body));
}

orvo_ui::Card card_surface_with_answered_accessory(std::string_view title, std::unique_ptr<orvo_ui::Widget> answer,
                                                   std::unique_ptr<orvo_ui::Widget> accessory,
                                                   std::unique_ptr<orvo_ui::Widget> body) {
  // The header items are 12 points apart.
  orvo_ui::Row header = orvo_ui::Row().with_gap(kAnswerGap);
  // The title uses the toolkit's card title size, bold and wrapping.
  header.push(orvo_ui::Text(std::string(title)).with_size(orvo_ui::card::kTitleSize).with_bold(true).with_wrap(true));
  header.push(std::move(answer));
  // A null accessory is skipped, so the answer ends the header.
  if (accessory) header.push(std::move(accessory));
  orvo_ui::Column column = orvo_ui::Column().with_gap(orvo_ui::card::kHeaderGap);
  column.push(std::move(header));
  column.push(std::move(body));
  return orvo_ui::Card(std::make_unique<orvo_ui::Column>(std::move(column)));
}

orvo_ui::Card card_surface(std::string_view title, std::unique_ptr<orvo_ui::Widget> body) {
  // A null accessory leaves the header with the title alone.
  return orvo_ui::card::surface(std::string(title), nullptr, std::move(body));
}

}  // namespace settings::widget_support
