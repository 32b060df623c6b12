/*
 * Exercises the frame loop both through launch::run with an offscreen backend and directly through
 * FrameLoop. Wakes from another thread coalesce into one more frame, publishing during a frame
 * schedules none, and a frame syncs, lays out, draws and takes queued invocations. A picture that
 * did not change is not presented again. The tests also check the script parser's step expansion,
 * defaults and error messages, and that a wait step runs frames until its control can take focus.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_ui/launch.h"
#include "orvo_ui/wake.h"
#include "test_widget.h"

namespace orvo_ui {
namespace {

using namespace std::chrono_literals;

// A root that publishes through a WakeHandle on every sync, as a pane that republishes its cells does.
class PublishingRoot : public testing::TestWidget {
 public:
  // Calls the base sync, then publishes as a pane would;
  // PublishingDuringAFrameDoesNotScheduleAnother expects this to wake nothing.
  void sync(SyncContext& context) override {
    TestWidget::sync(context);
    WakeHandle{}.authorize_publication();
  }
};

// idles holds the frame count passed to each on_idle call; syncs is the root's sync count as of
// the last idle.
struct LoopRun {
  std::vector<std::uint64_t> idles;
  int syncs = 0;
};

// Runs the whole app through launch::run with the offscreen backend, passing on_idle the number of
// idles so far; the callback decides when to quit by calling launch::request_quit.
LoopRun run_idle_loop(std::unique_ptr<testing::TestWidget> root_widget,
                      std::function<void(std::size_t idle_count)> on_idle) {
  LoopRun result;
  // The raw pointer is kept before build_root moves the widget out, so on_idle can still read its
  // sync count.
  testing::TestWidget* root = root_widget.get();
  AppDescriptor descriptor;
  descriptor.app_id = "test.loop";
  descriptor.build_root = [&]() -> std::unique_ptr<Widget> { return std::move(root_widget); };
  launch::Options options;
  options.backend = launch::Options::Backend::Offscreen;
  options.metrics = TextRenderer::Metrics::Fixed;
  options.on_idle = [&](std::uint64_t frames) {
    result.idles.push_back(frames);
    result.syncs = root->syncs;
    on_idle(result.idles.size());
  };
  EXPECT_EQ(launch::run(descriptor, options), 0);
  return result;
}

TEST(FrameLoop, WakeFromAWorkerRunsExactlyOneMoreFrame) {
  std::jthread worker;
  auto run = run_idle_loop(testing::make(), [&](std::size_t idle) {
    // At the first idle, a worker wakes the loop twice after 20 ms. At the second idle the loop
    // quits, and that idle must come exactly one frame after the first.
    if (idle == 1) {
      worker = std::jthread([] {
        std::this_thread::sleep_for(20ms);
        WakeHandle{}.authorize_publication();
        WakeHandle{}.authorize_publication();  // coalesced with the first
      });
    } else {
      launch::request_quit();
    }
  });
  ASSERT_EQ(run.idles.size(), 2u);
  EXPECT_EQ(run.idles[1], run.idles[0] + 1);
}

TEST(FrameLoop, PublishingDuringAFrameDoesNotScheduleAnother) {
  std::jthread stopper;
  // Only the first idle acts: a worker quits after 150 ms, so a frame scheduled by the root's
  // publish would show up as a second idle.
  auto run = run_idle_loop(std::make_unique<PublishingRoot>(), [&](std::size_t idle) {
    if (idle == 1) {
      stopper = std::jthread([] {
        std::this_thread::sleep_for(150ms);
        launch::request_quit();
      });
    }
  });
  EXPECT_EQ(run.idles.size(), 1u) << "the loop stayed asleep until the quit";
  EXPECT_EQ(run.syncs, 1);
}

TEST(FrameLoop, OrderOfFrameWorkDrawsAndDispatches) {
  OffscreenBackend backend(200, 100);
  testing::TestWidget root;
  auto& child = root.add(testing::make("child"));
  // A queued invocation on the child, which the frame must take.
  child.pending = orvo_actions::ControlInvocation{"r", "a", "{}"};
  App app;
  FrameLoop loop(backend, root, app, TextRenderer::Metrics::Fixed);
  loop.frame(backend.take_events());
  EXPECT_EQ(root.syncs, 1);
  EXPECT_EQ(root.rect, (Rect{0, 0, 200, 100}));  // a root of automatic size fills the window
  EXPECT_EQ(root.draws, 1);
  EXPECT_FALSE(child.pending) << "queued invocations are taken every frame";
}

TEST(FrameLoop, AFrameThatChangesNothingOnTheScreenPresentsNothing) {
  OffscreenBackend backend(200, 100);
  testing::TestWidget root;  // a leaf: it asks to be drawn on every frame
  App app;
  FrameLoop loop(backend, root, app, TextRenderer::Metrics::Fixed);
  loop.frame(backend.take_events());
  ASSERT_EQ(loop.presented(), 1u);
  for (int i = 0; i < 3; ++i) loop.frame(backend.take_events());
  // draws counts recordings; presented stays at one because the recorded picture matches what the
  // window shows.
  EXPECT_EQ(root.draws, 4) << "each frame records the picture";
  EXPECT_EQ(loop.presented(), 1u) << "the window already shows it";

  root.rect = Rect::from_origin_size(10, 10, 50, 20);
  loop.frame(backend.take_events());
  EXPECT_EQ(loop.presented(), 2u) << "a changed picture is presented";
  loop.frame(BackendEvents{{}, false, true});
  EXPECT_EQ(loop.presented(), 3u) << "a window that lost its content gets it again";
}

TEST(Wake, WithoutALoopPublicationsAreAuthorised) {
  wake::install(nullptr);  // no loop, even when another test of this program ran one
  EXPECT_TRUE(WakeHandle{}.authorize_publication());
}

TEST(Script, ParsesEveryCommand) {
  auto steps = launch::parse_script(
      "# a comment\n\nmove 1 2\nclick 3.5 4\nscroll 5 6 -40\nkey ctrl+a\nkey tab\ntext hello world\nresize 600 800\n"
      "frames 3\nwait page.ready 5\nwait page.other\nsleep 250\n");
  ASSERT_TRUE(steps) << steps.error();
  // move, click = move+press+release, scroll, two keys = press+release each, text, resize, frames,
  // two waits, sleep
  EXPECT_EQ(steps->size(), 1u + 3u + 1u + 4u + 1u + 1u + 1u + 2u + 1u);
  // Indices follow the expansion: move is 0, click 1 to 3, scroll 4, ctrl+a 5 and 6, tab 7 and 8,
  // text 9, resize 10, frames 11, the two waits 12 and 13, and sleep 14.
  const auto* wait = std::get_if<launch::step::WaitFor>(&(*steps)[12]);
  ASSERT_TRUE(wait);
  EXPECT_EQ(wait->id, "page.ready");
  EXPECT_EQ(wait->seconds, 5u);
  // The second wait names no seconds and gets 30.
  EXPECT_EQ(std::get<launch::step::WaitFor>((*steps)[13]).seconds, 30u);
  EXPECT_EQ(std::get<launch::step::Sleep>((*steps)[14]).millis, 250u);
  auto* text = std::get_if<launch::step::Deliver>(&(*steps)[9]);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::get<event::TextInput>(text->event).text, "hello world");
  auto* key = std::get_if<launch::step::Deliver>(&(*steps)[5]);
  ASSERT_TRUE(key);
  const auto& ctrl_a = std::get<event::Key>(key->event);
  EXPECT_TRUE(ctrl_a.modifiers.ctrl);
  EXPECT_EQ(ctrl_a.text, "a");
}

// A control that can take focus once a worker has read what it shows.
class ReadyLater : public testing::TestWidget {
 public:
  using TestWidget::TestWidget;
  bool is_focusable() const override { return ready.load(); }
  // Atomic because a worker thread sets it while the loop reads it through is_focusable.
  std::atomic<bool> ready = false;
};

TEST(Script, WaitRunsTheLoopUntilItsControlIsReadyOrSaysItNeverWas) {
  OffscreenBackend backend(200, 100);
  testing::TestWidget root;
  auto later = std::make_unique<ReadyLater>("page.ready");
  ReadyLater& ready = *later;
  root.add(std::move(later));
  App app;
  FrameLoop loop(backend, root, app, TextRenderer::Metrics::Fixed);
  std::jthread worker([&] {
    std::this_thread::sleep_for(100ms);
    ready.ready = true;
  });
  // The wait runs frames until the worker makes the control focusable; the 60 s limit only bounds
  // a failure.
  const auto ran = loop.run_script(*launch::parse_script("wait page.ready 60\n"), backend);
  EXPECT_TRUE(ran) << ran.error();
  EXPECT_TRUE(ready.ready);

  // No control has this id, so the wait runs out its 1 s and returns an error naming the control.
  const auto missing = loop.run_script(*launch::parse_script("wait page.nowhere 1\n"), backend);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the control page.nowhere was not ready within 1 s");
}

TEST(Script, MalformedLinesNameTheLine) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"frames 1\nbogus 1", "malformed script line 2: bogus 1"},
      {"move 1", "malformed script line 1: move 1"},
      {"click x 2", "malformed script line 1: click x 2"},
      {"key hyper+a", "malformed script line 1: key hyper+a"},
      {"key ab", "malformed script line 1: key ab"},
      {"resize 0 10", "malformed script line 1: resize 0 10"},
      {"frames -1", "malformed script line 1: frames -1"},
      {"text", "malformed script line 1: text"},
      {"wait", "malformed script line 1: wait"},
      {"wait page.ready 0", "malformed script line 1: wait page.ready 0"},
      {"sleep soon", "malformed script line 1: sleep soon"},
  };
  // Every case must fail, with lines counted from one, as the first case's error on its second
  // line shows.
  for (const auto& [script, message] : cases) {
    auto steps = launch::parse_script(script);
    ASSERT_FALSE(steps) << script;
    EXPECT_EQ(steps.error(), message);
  }
}

}  // namespace
}  // namespace orvo_ui
