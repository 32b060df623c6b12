// Focus that the user can see and use: a control Tab moves to is scrolled into view whole, with
// room for its ring and the sentence under it, and a form that opens takes focus in its first field
// and closes on Escape.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_ui/published_cell.h"
#include "orvo_ui/widgets/app_shell.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/form.h"
#include "orvo_ui/widgets/scrollable.h"
#include "orvo_ui/widgets/text.h"
#include "orvo_ui/widgets/text_input.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

event::Key named_key(NamedKey named, bool shift = false) {
  event::Key k;
  k.key = named;
  k.modifiers.shift = shift;
  return k;
}

// A page of setting rows in a 300-high scroll view; the rows named in `with_sentence` have a
// wrapped three-line sentence under their button, in the row's own column, as a refusal has.
std::unique_ptr<Widget> rows_page(int count, int with_sentence) {
  auto list = std::make_unique<Column>(Column().with_gap(12));
  for (int i = 0; i < count; ++i) {
    auto row = std::make_unique<Column>(Column().with_gap(4));
    row->push(Button("row" + std::to_string(i), "Row " + std::to_string(i)));
    if (i == with_sentence) {
      row->push(Text("This shortcut is already used by another action; choose a different one, or clear the "
                     "other first. The change was not saved.")
                    .with_size(12)
                    .with_wrap(true)
                    .with_id("sentence"));
    }
    list->push(std::move(row));
  }
  return std::make_unique<Container>(Container(Scrollable(std::move(list))).with_height(300));
}

const Scrollable& view_of(Harness& h) {
  return *static_cast<const Scrollable*>(static_cast<Container&>(h.page.body()).child());
}

// Whether `inner` lies inside `outer` with `margin` to spare above and below (or as near as the
// ends of the content allow: its first and last rows sit at the ends of the view).
::testing::AssertionResult inside_with_margin(const Rect& inner, const Rect& outer, double margin) {
  if (inner.y0 - margin >= outer.y0 - 1e-9 && inner.y1 + margin <= outer.y1 + 1e-9) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "y " << inner.y0 << ".." << inner.y1 << " not inside " << outer.y0 << ".."
                                       << outer.y1 << " with margin " << margin;
}

TEST(FocusInView, EveryControlTabReachesIsWholeWithItsMargin) {
  Harness h([] { return rows_page(20, -1); }, 300, 300);
  const Scrollable& view = view_of(h);
  // Down through every row, then back up: each focused button is inside the viewport with room
  // for its ring, wherever it lies (the first and last rows go to the ends of the content).
  for (int step = 0; step < 39; ++step) {
    h.press(named_key(NamedKey::Tab, step >= 20));
    ASSERT_NE(h.loop.focused(), nullptr);
    const Rect focused = h.loop.focused()->get_rect();
    const Rect shown = view.get_rect();
    const bool at_an_end = (view.offset() == 0 && focused.y0 >= shown.y0 && focused.y0 < shown.y0 + 16) ||
                           (view.offset() == view.max_offset() && focused.y1 <= shown.y1 && focused.y1 > shown.y1 - 16);
    if (!at_an_end) {
      EXPECT_TRUE(inside_with_margin(focused, shown, Scrollable::kRevealMargin)) << h.focused_id();
    }
    EXPECT_TRUE(focused.y0 >= shown.y0 && focused.y1 <= shown.y1) << h.focused_id();
  }
  EXPECT_EQ(h.focused_id(), "row0");
  EXPECT_EQ(view.offset(), 0);
}

TEST(FocusInView, TheSentenceUnderAControlComesWithIt) {
  Harness h([] { return rows_page(20, 9); }, 300, 300);
  for (int step = 0; step < 10; ++step) h.press(named_key(NamedKey::Tab));
  ASSERT_EQ(h.focused_id(), "row9");
  const Scrollable& view = view_of(h);
  const auto* list = static_cast<const Column*>(view.child());
  const auto* row = static_cast<const Column*>(list->child(9));
  const Rect sentence = row->child(1)->get_rect();
  ASSERT_GT(sentence.height(), 20) << "the sentence wraps";
  EXPECT_TRUE(inside_with_margin(h.loop.focused()->get_rect(), view.get_rect(), Scrollable::kRevealMargin));
  EXPECT_TRUE(inside_with_margin(sentence, view.get_rect(), Scrollable::kRevealMargin));
}

TEST(FocusInView, AControlTallerThanTheViewShowsItsTop) {
  Harness h(
      [] {
        auto list = std::make_unique<Column>();
        list->push(Container(Text("Intro")).with_height(400));
        list->push(Button("tall", "Tall").with_min_size(80, 500));
        list->push(Container(Text("Outro")).with_height(400));
        return std::make_unique<Container>(Container(Scrollable(std::move(list))).with_height(300));
      },
      300, 300);
  h.press(named_key(NamedKey::Tab));
  ASSERT_EQ(h.focused_id(), "tall");
  EXPECT_DOUBLE_EQ(h.loop.focused()->get_rect().y0, view_of(h).get_rect().y0 + Scrollable::kRevealMargin);
}

// A page with an "Add" button that opens a form of two fields with Save and Cancel, as a settings
// page does: a press only records what was asked, and the page is built again after it.
struct FormPage {
  bool open = false;
  bool opening = false;
  bool rebuild = false;
  int cancels = 0;
  PublishedCell<std::string> name{std::string()};
  PublishedCell<std::string> address{std::string()};

  std::unique_ptr<Widget> build() {
    auto page = std::make_unique<Column>(Column().with_gap(8));
    page->push(Button("add", "Add account").on_press([this] { open = opening = rebuild = true; }));
    if (open) {
      auto fields = std::make_unique<Column>(Column().with_gap(8));
      fields->push(Text("Add account").with_size(16));
      fields->push(TextInput::from_state(name).with_id("name"));
      fields->push(TextInput::from_state(address).with_id("address"));
      fields->push(Button("save", "Save"));
      fields->push(Button("cancel", "Cancel").cancels_on_escape().on_press([this] {
        ++cancels;
        open = false;
        rebuild = true;
      }));
      page->push(std::make_unique<Form>(std::move(fields), std::exchange(opening, false)));
    }
    page->push(Button("other", "Other"));
    return page;
  }
};

void press_on_form(Harness& h, FormPage& form, Event event) {
  h.press(std::move(event));
  if (!std::exchange(form.rebuild, false)) return;
  h.page.rebuild();
  h.frame();
}

TEST(OpeningForm, TakesFocusInItsFirstFieldAndEscapeClosesIt) {
  FormPage form;
  Harness h([&form] { return form.build(); });
  press_on_form(h, form, named_key(NamedKey::Tab));
  ASSERT_EQ(h.focused_id(), "add");
  press_on_form(h, form, named_key(NamedKey::Space));
  ASSERT_TRUE(form.open);
  EXPECT_EQ(h.focused_id(), "name");
  // What the user types right away lands in the field.
  press_on_form(h, form, event::TextInput{"Work mail"});
  EXPECT_EQ(form.name.snapshot(), "Work mail");
  // Later builds of the open form leave focus where the user put it.
  press_on_form(h, form, named_key(NamedKey::Tab));
  ASSERT_EQ(h.focused_id(), "address");
  h.page.rebuild();
  h.frame();
  EXPECT_EQ(h.focused_id(), "address");

  press_on_form(h, form, named_key(NamedKey::Escape));
  EXPECT_EQ(form.cancels, 1);
  EXPECT_FALSE(form.open);
  EXPECT_NE(h.loop.focused(), nullptr);
  EXPECT_NE(h.focused_id(), "address");
}

int focused_widgets(Widget& widget) {
  int count = widget.has_focus() ? 1 : 0;
  for (Widget* child : widget.children_mut()) count += focused_widgets(*child);
  return count;
}

TEST(OneFocusRing, GoingBetweenTheListAndThePageOfANarrowWindow) {
  AppShell* shell = nullptr;
  auto nav = std::make_unique<Column>();
  for (const char* id : {"row-a", "row-b"}) nav->push(Button(id, id).on_press([&shell] { shell->notify_selection(); }));
  auto page = std::make_unique<Column>();
  for (const char* id : {"page-1", "page-2"}) page->push(Button(id, id));
  AppShell root = AppShell(std::move(nav), std::move(page)).with_narrow_screen(true);
  shell = &root;
  OffscreenBackend backend(500, 400);
  App app;
  FrameLoop loop(backend, root, app, TextRenderer::Metrics::Fixed);
  loop.frame(backend.take_events());

  event::Key back = named_key(NamedKey::Left);
  back.modifiers.alt = true;
  const auto step = [&](Event event, std::string_view focused) {
    backend.push(std::move(event));
    loop.frame(backend.take_events());
    loop.frame(backend.take_events());
    EXPECT_EQ(loop.focused() ? loop.focused()->widget_id().value_or("") : "(none)", focused);
    EXPECT_LE(focused_widgets(root), 1) << "after reaching " << focused;
  };
  step(named_key(NamedKey::Tab), "row-a");
  step(named_key(NamedKey::Space), "(none)");
  ASSERT_TRUE(root.showing_content());
  step(named_key(NamedKey::Tab), "page-1");
  step(back, "(none)");
  ASSERT_FALSE(root.showing_content());
  step(named_key(NamedKey::Tab), "row-a");
  step(named_key(NamedKey::Space), "(none)");
  step(named_key(NamedKey::Tab), "page-1");
}

}  // namespace
}  // namespace orvo_ui
