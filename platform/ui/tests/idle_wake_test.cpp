// A wake of the loop with nothing changed records no frame; a change of what any control shows,
// made from outside the loop (a cell published by a worker, a text set by a pane), records one.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_ui/published_cell.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/dropdown.h"
#include "orvo_ui/widgets/icon_widget.h"
#include "orvo_ui/widgets/scrollable.h"
#include "orvo_ui/widgets/shortcut_recorder.h"
#include "orvo_ui/widgets/slider.h"
#include "orvo_ui/widgets/sparkline.h"
#include "orvo_ui/widgets/text.h"
#include "orvo_ui/widgets/text_input.h"
#include "orvo_ui/widgets/toggle.h"

namespace orvo_ui {
namespace {

// A page of every kind of control, with handles to change what each shows.
struct Page {
  // Each cell is bound to its control by from_state in the constructor; the second test publishes
  // into these to change what a control shows from outside the loop.
  PublishedCell<bool> toggle{false};
  PublishedCell<double> slider{0.25};
  PublishedCell<std::string> choice{"One"};
  PublishedCell<std::string> field{"hello"};
  PublishedCell<std::string> chord{"Ctrl+K"};
  // These point into widgets the root owns; each is taken before its unique_ptr is moved into the
  // column, and stays valid while this Page lives.
  Text* caption = nullptr;
  Sparkline* chart = nullptr;
  std::unique_ptr<Container> root;

  // The column is filled on the stack and then moved into a Scrollable held by the Container, so
  // root owns every control when the constructor returns.
  Page() {
    Column column;
    auto caption_widget = std::make_unique<Text>("Caption");
    caption = caption_widget.get();
    column.push(std::move(caption_widget));
    column.push(Toggle::from_state(toggle));
    column.push(Slider::from_state(slider));
    column.push(Dropdown::from_state(choice, {"One", "Two"}));
    column.push(TextInput::from_state(field));
    column.push(ShortcutRecorder::from_state("shortcut", chord));
    column.push(Button("go", "Go"));
    column.push(IconWidget(Icon::Settings));
    auto chart_widget = std::make_unique<Sparkline>(std::vector<double>{1, 2, 3});
    chart = chart_widget.get();
    column.push(std::move(chart_widget));
    root = std::make_unique<Container>(Scrollable(std::move(column)));
  }
};

// Members are constructed in declaration order, so page and backend exist before loop takes
// references to them, and they outlive it on destruction.
struct Loop {
  Page page;
  OffscreenBackend backend{400, 600};
  App app;
  FrameLoop loop{backend, *page.root, app, TextRenderer::Metrics::Fixed};
  // With no event queued, this is a wake that brings nothing new.
  void frame() { loop.frame(backend.take_events()); }
};

TEST(IdleWake, AWakeThatChangesNothingRecordsNothing) {
  Loop run;
  run.frame();
  // The first frame records because nothing has been drawn yet; the five idle frames after it must
  // leave both counts at one.
  ASSERT_EQ(run.loop.recorded(), 1u);
  for (int i = 0; i < 5; ++i) run.frame();
  EXPECT_EQ(run.loop.recorded(), 1u);
  EXPECT_EQ(run.loop.presented(), 1u);

  // Input records a frame, whether or not it changed anything.
  run.backend.push(event::PointerMoved{{390, 590}});
  // The pointer event was queued before this frame, so take_events hands it in and the count rises
  // to two.
  run.frame();
  EXPECT_EQ(run.loop.recorded(), 2u);
  run.frame();
  EXPECT_EQ(run.loop.recorded(), 2u);
}

TEST(IdleWake, AChangeMadeOutsideTheLoopIsRecordedAndPresented) {
  struct Case {
    const char* what;
    std::function<void(Page&)> change;
  };
  const Case cases[] = {
      {"a toggle's cell published by a worker",
       [](Page& p) { std::thread([&] { (void)p.toggle.publish(true); }).join(); }},
      {"a slider's cell", [](Page& p) { (void)p.slider.publish(0.75); }},
      {"a dropdown's cell", [](Page& p) { (void)p.choice.publish("Two"); }},
      {"a text field's cell", [](Page& p) { (void)p.field.publish("goodbye"); }},
      {"a shortcut's cell", [](Page& p) { (void)p.chord.publish("Ctrl+J"); }},
      {"a text", [](Page& p) { p.caption->set_text("Another caption"); }},
      {"a chart's values", [](Page& p) { p.chart->set_values({3, 2, 1}); }},
  };
  // A fresh Loop per case, so the counts start from zero and no change carries over into the next
  // case.
  for (const Case& c : cases) {
    Loop run;
    run.frame();
    // A second idle frame shows nothing was pending, so the later recording is due to the change
    // alone.
    run.frame();
    ASSERT_EQ(run.loop.recorded(), 1u) << c.what;
    c.change(run.page);
    run.frame();
    EXPECT_EQ(run.loop.recorded(), 2u) << c.what;
    EXPECT_EQ(run.loop.presented(), 2u) << c.what << ": the new picture reaches the window";
    run.frame();
    EXPECT_EQ(run.loop.recorded(), 2u) << c.what << ": and is then kept";
  }
}

}  // namespace
}  // namespace orvo_ui
