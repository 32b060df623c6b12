#pragma once
// A pane in the frame loop driven by offscreen script lines ("press 40 120", "sleep 100",
// "release 40 120") as the window runs them, at the person's pace: nothing settles first, unlike
// PaneInALoop's clicks by a person who looked before pressing.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_testing/wait.h"
#include "orvo_ui/app.h"
#include "orvo_ui/launch.h"
#include "orvo_ui/widget.h"

namespace settings::panes::testing {

class ScriptLoop {
 public:
  explicit ScriptLoop(orvo_ui::Widget& pane, std::uint32_t width = 1280, std::uint32_t height = 800)
      : backend_(width, height), loop_(backend_, pane, app_, orvo_ui::TextRenderer::Metrics::Fixed) {
    frame();
  }

  void frame() { loop_.frame(backend_.take_events()); }
  // Frames, as the window draws them when woken, until `done` holds (true) or `limit` passes.
  bool frames_until(const std::function<bool()>& done, std::chrono::milliseconds limit = orvo_testing::kPatience) {
    return orvo_testing::wait_until(
        [&] {
          frame();
          return done();
        },
        limit);
  }
  // The lines must parse and the run end well.
  void run(const std::string& script) {
    const auto steps = orvo_ui::launch::parse_script(script);
    ASSERT_TRUE(steps.has_value()) << steps.error();
    const auto ran = loop_.run_script(*steps, backend_);
    ASSERT_TRUE(ran.has_value()) << ran.error();
  }
  // The script's way of naming a widget's middle ("640 212"), in window pixels.
  std::string at(const orvo_ui::Widget& widget) const {
    const orvo_ui::Point c = widget.get_rect().center();
    const double scale = loop_.pixel_scale();
    return std::to_string(static_cast<int>(c.x * scale)) + " " + std::to_string(static_cast<int>(c.y * scale));
  }

 private:
  orvo_ui::OffscreenBackend backend_;
  orvo_ui::App app_;
  orvo_ui::FrameLoop loop_;
};

}  // namespace settings::panes::testing
