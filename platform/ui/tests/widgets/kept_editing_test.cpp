// A page built anew while the person types (another program changed what it shows) keeps the
// focused field's editing: the caret and the selection stay where they were, so the next keys
// replace what the person selected instead of running on after the old text.
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../controls/control_harness.h"
#include "orvo_secret/secret_buffer.h"
#include "orvo_ui/published_cell.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/single_child.h"
#include "orvo_ui/widgets/text_input.h"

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

// A root that builds its form anew on demand and carries the editing over, as a settings page does.
class KeptFormRoot final : public SingleChild {
 public:
  explicit KeptFormRoot(std::function<std::unique_ptr<Widget>()> build) : SingleChild(build()), build_(std::move(build)) {}
  std::string_view type_name() const override { return "KeptFormRoot"; }
  std::string_view name() const override { return "KeptFormRoot"; }
  void rebuild() {
    auto built = build_();
    keep_editing(*child_, *built);
    child_ = std::move(built);
    dirty_ = true;
  }
  Column& form() { return static_cast<Column&>(*child_); }
  bool take_structure_dirty() override {
    const bool child = SingleChild::take_structure_dirty();
    return std::exchange(dirty_, false) || child;
  }
  NodeId build_layout(LayoutTree& tree, LayoutContext& context, NodeMap& nodes) override {
    Style style;
    style.direction = FlexDirection::Column;
    style.align_items = Align::Stretch;
    return build_with_style(style, tree, context, nodes);
  }
  void apply_layout(const LayoutTree& tree, NodeId node, double x, double y) override { apply_with_child(tree, node, x, y); }
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
            const PresenceContext& presence) override {
    child_->draw_with_presence(scene, transform, text, theme, presence);
  }

 private:
  std::function<std::unique_ptr<Widget>()> build_;
  bool dirty_ = false;
};

// A name field, a secret field and a note field, built anew on each rebuild around the same texts.
struct KeptForm {
  PublishedCell<std::string> name{std::string("Work")};
  std::shared_ptr<orvo_secret::SecretBuffer> key = orvo_secret::SecretBuffer::make();
  PublishedCell<std::string> note{std::string("note")};
  KeptFormRoot* root = nullptr;
  std::optional<testing::ControlHarness> ui;

  KeptForm() {
    auto made = std::make_unique<KeptFormRoot>([this] { return build(); });
    root = made.get();
    ui.emplace(std::move(made));
  }
  std::unique_ptr<Widget> build() {
    auto column = std::make_unique<Column>(Column().with_gap(8));
    column->push(std::make_unique<TextInput>(TextInput::from_state(name).with_id("name")));
    column->push(std::make_unique<TextInput>(TextInput::from_secret(key).with_id("key")));
    column->push(std::make_unique<TextInput>(TextInput::from_state(note).with_id("note")));
    return column;
  }
  TextInput& field(int at) { return *static_cast<TextInput*>(root->form().child(at)); }
  void rebuild() {
    root->rebuild();
    ui->loop.frame(ui->backend.take_events());
  }
  void press(const event::Key& key) {
    ui->send(key);
    event::Key released = key;
    released.pressed = false;
    ui->send(released);
  }
  void type(const std::string& text) { ui->type(text); }
};

struct KeptCase {
  const char* name;
  int field;
  // What the person does before the page is rebuilt, and what they type after.
  std::vector<event::Key> before;
  std::string typed;
  std::string expected;
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

class KeptEditing : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptEditing, ARebuildKeepsTheCaretAndTheSelection) {
  const KeptCase& c = GetParam();
  KeptForm form;
  form.key->assign("sk-old");
  form.ui->click(form.field(c.field));
  for (const event::Key& key : c.before) form.press(key);
  const std::size_t caret = form.field(c.field).caret();
  const std::size_t anchor = form.field(c.field).anchor();

  form.rebuild();
  form.rebuild();
  ASSERT_TRUE(form.field(c.field).has_focus());
  EXPECT_EQ(form.field(c.field).caret(), caret);
  EXPECT_EQ(form.field(c.field).anchor(), anchor);
  for (char ch : c.typed) {
    form.type(std::string(1, ch));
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
  form.ui->click(form.field(0));
  form.press(kSelectAll);
  form.name.publish("Renamed elsewhere");
  form.rebuild();
  form.type("Mine");
  EXPECT_EQ(form.name.snapshot(), "Mine");

  // A caret without a selection goes to the end of the new text, as before.
  form.name.publish("Again");
  form.rebuild();
  form.type("!");
  EXPECT_EQ(form.name.snapshot(), "Again!");
}

TEST(KeptEditingOutside, OnlyTheFieldOnTheFocusedTextTakesItsEditingOver) {
  KeptForm form;
  form.ui->click(form.field(2));
  form.press(kSelectAll);
  form.rebuild();
  EXPECT_FALSE(form.field(0).has_focus());
  EXPECT_EQ(form.field(0).anchor(), form.field(0).caret());
  form.type("N");
  EXPECT_EQ(form.note.snapshot(), "N");
  EXPECT_EQ(form.name.snapshot(), "Work");
}

}  // namespace
}  // namespace orvo_ui
