/*
 * Builds the pieces every settings page is made from, using orvo_ui widgets. A few private helpers
 * do most of the work: `text` sets size, tone and wrapping on a Text, `label_spacer_control` and
 * `label_answer_control` lay out a setting line, and `text_block` stacks parts 4 points apart. The
 * `_fixed` variants first put the control in `fixed_width_slot`, a centred box 220 points wide,
 * and then use the same builders. The answered variants replace the flexible spacer with
 * `answer_slot`. Every public helper moves the widgets it receives into a newly allocated result.
 */
#include "widget_support/layout_helpers.h"

#include <string>

#include "orvo_ui/widgets/icon_widget.h"
#include "widget_support/card_surface.h"

namespace settings::widget_support {

using orvo_ui::Column;
using orvo_ui::Container;
using orvo_ui::Row;
using orvo_ui::Spacer;
using orvo_ui::Text;
using orvo_ui::TextTone;

namespace {

// Page texts wrap when squeezed; a row value stays on one line.
Text text(std::string_view content, float size, TextTone tone, bool wrap) {
  return Text(std::string(content)).with_size(size).with_tone(tone).with_wrap(wrap);
}

// Row labels are 13 points in the default tone and may wrap onto more lines.
Text row_label(std::string_view label) { return text(label, kRowTextSize, TextTone::Default, true); }

// With no gap given, the Row keeps its own default gap.
std::unique_ptr<Row> label_spacer_control(std::string_view label, WidgetBox control, std::optional<float> gap) {
  Row row;
  // `with_gap` is called on an rvalue, so its result must be assigned back to `row`.
  if (gap) row = std::move(row).with_gap(*gap);
  row.push(row_label(label));
  // The flexible spacer takes the free room and pushes the control to the right end.
  row.push(Spacer::flexible());
  row.push(std::move(control));
  return std::make_unique<Row>(std::move(row));
}

}  // namespace

// Without a width of its own the answer's box grows into the line's free room only: neither the
// label (which would wrap onto a second line) nor the control gives up width for it.
WidgetBox answer_slot(std::string_view answer) {
  // With no answer, the slot is a flexible spacer, so the line lays out exactly like a plain
  // setting row.
  if (answer.empty()) return std::make_unique<Spacer>(Spacer::flexible());
  return std::make_unique<Container>(
      Container(text(answer, kCaptionSize, TextTone::Secondary, false)).with_width(0).with_grow(true));
}

namespace {

std::unique_ptr<Row> label_answer_control(std::string_view label, WidgetBox control, std::string_view answer,
                                          std::optional<float> gap) {
  // An empty answer falls back to the plain label–spacer–control row.
  if (answer.empty()) return label_spacer_control(label, std::move(control), gap);
  // The label, the answer and the control are 12 points apart.
  Row row = Row().with_gap(kSectionGap);
  row.push(row_label(label));
  row.push(answer_slot(answer));
  row.push(std::move(control));
  return std::make_unique<Row>(std::move(row));
}

std::unique_ptr<Column> text_block(std::vector<WidgetBox> parts) {
  return std::make_unique<Column>(stack_column(std::move(parts), kTextBlockGap));
}

}  // namespace

std::unique_ptr<Row> setting_row(std::string_view label, WidgetBox control) {
  return label_spacer_control(label, std::move(control), std::nullopt);
}

std::unique_ptr<Row> setting_row_fixed(std::string_view label, WidgetBox control) {
  // The control is first put in a slot 220 points wide, and the items are 4 points apart.
  return label_spacer_control(label, fixed_width_slot(std::move(control)), kFixedRowGap);
}

std::unique_ptr<Row> value_row(std::string_view label, std::string_view value) {
  // The value text does not wrap, so it stays on the row's single line.
  return setting_row(label, std::make_unique<Text>(text(value, kRowTextSize, TextTone::Default, false)));
}

// The label is stacked above the control, 4 points apart.
std::unique_ptr<Column> stacked_setting_row(std::string_view label, WidgetBox control) {
  std::vector<WidgetBox> parts;
  parts.push_back(std::make_unique<Text>(row_label(label)));
  parts.push_back(std::move(control));
  return text_block(std::move(parts));
}

std::unique_ptr<Column> described_setting_row(std::string_view label, std::string_view help, WidgetBox control) {
  std::vector<WidgetBox> parts;
  parts.push_back(setting_row(label, std::move(control)));
  // The help text is 12 points in the secondary tone and wraps.
  parts.push_back(std::make_unique<Text>(text(help, kHelpTextSize, TextTone::Secondary, true)));
  return text_block(std::move(parts));
}

std::unique_ptr<Column> described_setting_row_fixed(std::string_view label, std::string_view help,
                                                    WidgetBox control) {
  return described_setting_row(label, help, fixed_width_slot(std::move(control)));
}

std::unique_ptr<Row> answered_setting_row(std::string_view label, WidgetBox control, std::string_view answer) {
  return label_answer_control(label, std::move(control), answer, std::nullopt);
}

std::unique_ptr<Row> answered_setting_row_fixed(std::string_view label, WidgetBox control, std::string_view answer) {
  // This gets the same 220-point slot and 4-point gap as `setting_row_fixed`.
  return label_answer_control(label, fixed_width_slot(std::move(control)), answer, kFixedRowGap);
}

std::unique_ptr<Column> answered_described_setting_row(std::string_view label, std::string_view help,
                                                       WidgetBox control, std::string_view answer) {
  std::vector<WidgetBox> parts;
  parts.push_back(answered_setting_row(label, std::move(control), answer));
  parts.push_back(std::make_unique<Text>(text(help, kHelpTextSize, TextTone::Secondary, true)));
  return text_block(std::move(parts));
}

std::unique_ptr<Column> answered_described_setting_row(std::string_view label, std::string_view help,
                                                       WidgetBox control, std::string_view answer,
                                                       std::vector<std::string> help_states) {
  std::vector<WidgetBox> parts;
  parts.push_back(answered_setting_row(label, std::move(control), answer));
  // `with_room_for` gets every help text the setting may show.
  parts.push_back(
      std::make_unique<Text>(text(help, kHelpTextSize, TextTone::Secondary, true).with_room_for(std::move(help_states))));
  return text_block(std::move(parts));
}

std::unique_ptr<Column> answered_described_setting_row_fixed(std::string_view label, std::string_view help,
                                                             WidgetBox control, std::string_view answer) {
  return answered_described_setting_row(label, help, fixed_width_slot(std::move(control)), answer);
}

std::unique_ptr<Row> answered_controls(std::vector<WidgetBox> controls, std::string_view answer, float gap) {
  Row row = Row().with_gap(gap);
  for (auto& control : controls) row.push(std::move(control));
  // The answer comes last, so when the answer is empty the spacer only fills the line's end.
  row.push(answer_slot(answer));
  return std::make_unique<Row>(std::move(row));
}

std::unique_ptr<Text> caption_text(std::string_view content) {
  return std::make_unique<Text>(text(content, kCaptionSize, TextTone::Secondary, true));
}

std::unique_ptr<Column> page_header(std::string_view title, std::string_view subtitle) {
  std::vector<WidgetBox> parts;
  // The eyebrow is the constant kPageEyebrow at 12 points, above a 24-point title and a 13-point
  // subtitle.
  parts.push_back(std::make_unique<Text>(text(kPageEyebrow, kEyebrowSize, TextTone::Secondary, true)));
  parts.push_back(std::make_unique<Text>(text(title, kPageTitleSize, TextTone::Default, true)));
  parts.push_back(std::make_unique<Text>(text(subtitle, kPageSubtitleSize, TextTone::Secondary, true)));
  return text_block(std::move(parts));
}

std::unique_ptr<orvo_ui::Card> titled_card(std::string_view title, WidgetBox body) {
  return std::make_unique<orvo_ui::Card>(card_surface(title, std::move(body)));
}

std::unique_ptr<orvo_ui::Card> titled_card_with_accessory(std::string_view title, WidgetBox accessory,
                                                          WidgetBox body) {
  return std::make_unique<orvo_ui::Card>(card_surface_with_accessory(title, std::move(accessory), std::move(body)));
}

std::unique_ptr<orvo_ui::Card> titled_card_with_answered_accessory(std::string_view title, WidgetBox accessory,
                                                                   std::string_view answer, WidgetBox body) {
  // With no answer, the simpler card is picked by whether an accessory was given. With an answer,
  // a null accessory is passed on, and `card_surface_with_answered_accessory` skips it.
  if (answer.empty()) {
    if (!accessory) return titled_card(title, std::move(body));
    return titled_card_with_accessory(title, std::move(accessory), std::move(body));
  }
  return std::make_unique<orvo_ui::Card>(
      card_surface_with_answered_accessory(title, answer_slot(answer), std::move(accessory), std::move(body)));
}

std::unique_ptr<orvo_ui::Card> hero_card(orvo_ui::Icon icon, std::string_view title, std::string_view subtitle) {
  std::vector<WidgetBox> lines;
  lines.push_back(std::make_unique<Text>(text(title, kHeroTitleSize, TextTone::Default, true)));
  lines.push_back(std::make_unique<Text>(text(subtitle, kHeroSubtitleSize, TextTone::Secondary, true)));
  // The icon comes first, then the text block, which is centred and grows into the rest of the
  // row.
  Row row = Row().with_spacing(true);
  row.push(orvo_ui::IconWidget(icon).with_size(kHeroIconSize).with_stroke_width(kHeroIconStroke));
  row.push(Container(text_block(std::move(lines))).with_centered(true).with_grow(true));
  return std::make_unique<orvo_ui::Card>(std::make_unique<Row>(std::move(row)));
}

std::unique_ptr<orvo_ui::Badge> colored_badge(std::string_view content, orvo_ui::Color color) {
  return std::make_unique<orvo_ui::Badge>(orvo_ui::Badge::colored(content, color));
}

std::unique_ptr<orvo_ui::Badge> tone_badge(std::string_view content, std::uint8_t tone) {
  return std::make_unique<orvo_ui::Badge>(orvo_ui::Badge::toned(content, tone));
}

std::unique_ptr<Spacer> fixed_spacer(std::uint8_t step) { return std::make_unique<Spacer>(Spacer::fixed(step)); }

std::unique_ptr<Container> fixed_box(float width) {
  // The box has a width but no child, and is centred with a height of 1.0.
  return std::make_unique<Container>(Container().with_width(width).with_centered(true).with_height(1.0f));
}

std::unique_ptr<Container> sized_container(WidgetBox widget, float width) {
  return std::make_unique<Container>(Container(std::move(widget)).with_width(width).with_centered(true));
}

std::unique_ptr<Container> fixed_width_slot(WidgetBox widget) {
  return sized_container(std::move(widget), kFixedSlotWidth);
}

// Unlike the other helpers, this returns the column by value so callers can box it or embed it
// themselves.
Column stack_column(std::vector<WidgetBox> widgets, float gap) {
  Column column = Column().with_gap(gap);
  for (auto& widget : widgets) column.push(std::move(widget));
  return column;
}

std::unique_ptr<Column> section_stack(std::vector<WidgetBox> widgets) {
  // Sections are spaced 12 points apart and pages 24 points apart.
  return std::make_unique<Column>(stack_column(std::move(widgets), kSectionGap));
}

std::unique_ptr<Column> page_stack(std::vector<WidgetBox> widgets) {
  return std::make_unique<Column>(stack_column(std::move(widgets), kPageGap));
}

}  // namespace settings::widget_support
