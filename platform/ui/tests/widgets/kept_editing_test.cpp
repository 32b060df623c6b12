// A page built anew while the person types (another program changed what it shows) keeps the
// focused field's editing: the caret and the selection stay where they were, so the next keys
// replace what the person selected instead of running on after the old text.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvo_secret/secret_buffer.h"
#include "orvo_ui/published_cell.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/text_input.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

event::Key kept_key(NamedKey named, Modifiers modifiers = {}, std::string text = {}) {
  event::Key k;
  k.key = named;
  k.text = std::move(text);
  k.modifiers = modifiers;
  return k;
}

const event::Key kSelectAll = kept_key(NamedKey::None, {.ctrl = true}, "a");

// A name field, a secret field and a note field, built anew on each rebuild around the same texts,
// carrying the editing over as a settings page does.
struct KeptForm {
  PublishedCell<std::string> name{std::string("Work")};
  std::shared_ptr<orvo_secret::SecretBuffer> key = orvo_secret::SecretBuffer::make();
  PublishedCell<std::string> note{std::string("note")};
  Harness* harness = nullptr;

  std::unique_ptr<Widget> build() {
    auto column = std::make_unique<Column>(Column().with_gap(8));
    column->push(std::make_unique<TextInput>(TextInput::from_state(name).with_id("name")));
    column->push(std::make_unique<TextInput>(TextInput::from_secret(key).with_id("key")));
    column->push(std::make_unique<TextInput>(TextInput::from_state(note).with_id("note")));
    if (harness) keep_editing(harness->page.body(), *column);
    return column;
  }
  TextInput& field(int at) { return *static_cast<TextInput*>(static_cast<Column&>(harness->page.body()).child(at)); }
  void rebuild() {
    harness->page.rebuild();
    harness->frame();
  }
  void click(int at) {
    const Point c = field(at).get_rect().center();
    harness->press(event::PointerButton{MouseButton::Primary, true, c});
    harness->press(event::PointerButton{MouseButton::Primary, false, c});
  }
};

struct KeptCase {
  const char* name;
  int field;
  // What the person does before the page is rebuilt, and what they type after.
  std::vector<Event> before;
  std::string typed;
  std::string expected;
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

class KeptEditing : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptEditing, ARebuildKeepsTheCaretAndTheSelection) {
  const KeptCase& c = GetParam();
  KeptForm form;
  form.key->assign("sk-old");
  Harness harness([&] { return form.build(); });
  form.harness = &harness;
  form.click(c.field);
  for (const Event& event : c.before) harness.press(event);
  const std::size_t caret = form.field(c.field).caret();
  const std::size_t anchor = form.field(c.field).anchor();

  form.rebuild();
  form.rebuild();
  ASSERT_TRUE(form.field(c.field).has_focus());
  EXPECT_EQ(form.field(c.field).caret(), caret);
  EXPECT_EQ(form.field(c.field).anchor(), anchor);
  for (char ch : c.typed) {
    harness.press(event::TextInput{std::string(1, ch)});
    form.rebuild();
  }
  const std::string text = c.field == 1 ? std::string(form.key->copy().view()) : form.name.snapshot();
  EXPECT_EQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, KeptEditing,
    ::testing::Values(KeptCase{"all_selected", 0, {kSelectAll}, "W1", "W1"},
                      KeptCase{"caret_inside", 0, {kept_key(NamedKey::Home), kept_key(NamedKey::Right)}, "x", "Wxork"},
                      KeptCase{"part_selected", 0,
                               {kept_key(NamedKey::Home), kept_key(NamedKey::Right, {.shift = true}),
                                kept_key(NamedKey::Right, {.shift = true})},
                               "Fo", "Fork"},
                      KeptCase{"secret_all_selected", 1, {kSelectAll}, "sk-new", "sk-new"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeptEditingOutside, AWholeSelectionStaysWholeWhenTheTextChangesFromOutside) {
  KeptForm form;
  Harness harness([&] { return form.build(); });
  form.harness = &harness;
  form.click(0);
  harness.press(kSelectAll);
  form.name.publish("Renamed elsewhere");
  form.rebuild();
  harness.press(event::TextInput{"Mine"});
  EXPECT_EQ(form.name.snapshot(), "Mine");

  // A caret without a selection goes to the end of the new text, as before.
  form.name.publish("Again");
  form.rebuild();
  harness.press(event::TextInput{"!"});
  EXPECT_EQ(form.name.snapshot(), "Again!");
}

TEST(KeptEditingOutside, OnlyTheFieldOnTheFocusedTextTakesItsEditingOver) {
  KeptForm form;
  Harness harness([&] { return form.build(); });
  form.harness = &harness;
  form.click(2);
  harness.press(kSelectAll);
  form.rebuild();
  EXPECT_FALSE(form.field(0).has_focus());
  EXPECT_EQ(form.field(0).anchor(), form.field(0).caret());
  harness.press(event::TextInput{"N"});
  EXPECT_EQ(form.note.snapshot(), "N");
  EXPECT_EQ(form.name.snapshot(), "Work");
}

}  // namespace
}  // namespace orvo_ui
