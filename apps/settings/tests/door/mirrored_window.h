#pragma once
// Where the controls stand in the window of the application started offscreen (OffscreenApp): the
// same root, in a window of the same size with the same fonts, laid out in this process in the
// application's home, shows them. The application's own script then clicks there with real timing,
// so that a test presses as a person does, without a harness that lets the page settle first.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "../settings_app/root_support.h"
#include "harness/pane_harness.h"
#include "offscreen_app.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_testing/scoped_env.h"

namespace settings::door_tests {

class MirroredWindow {
 public:
  MirroredWindow(const OffscreenApp& app, std::uint32_t width, std::uint32_t height)
      : runtime_("XDG_RUNTIME_DIR", app.runtime().native()),
        config_("XDG_CONFIG_HOME", app.config().native()),
        state_("XDG_STATE_HOME", (app.home() / "state").native()),
        home_("HOME", app.home().native()),
        paths_(app.home(), app.config(), app.runtime()),
        window_(width, height, orvo_ui::TextRenderer::Metrics::Fonts) {
    window_.frame();
  }

  // Script lines, each acted once the page has settled (see RootInALoop::run).
  void run(const std::string& script) { window_.run(script); }
  // Frames until the control with `id` is laid out (at most 20 s).
  bool shows(std::string_view id) {
    return window_.frames_until([&] { return panes::testing::find_widget(window_.root(), id) != nullptr; },
                                std::chrono::seconds(20));
  }
  bool frames_until(const std::function<bool()>& done) { return window_.frames_until(done, std::chrono::seconds(20)); }
  settings_app::SettingsApp& root() { return window_.root(); }

  // The script line that clicks the middle of the control with `id`, as laid out now.
  std::string click(std::string_view id) {
    orvo_ui::Widget* widget = panes::testing::find_widget(window_.root(), id);
    EXPECT_NE(widget, nullptr) << id;
    if (!widget) return "frames 1";
    const auto at = widget->get_rect().center();
    return "click " + std::to_string(static_cast<int>(at.x)) + " " + std::to_string(static_cast<int>(at.y));
  }

 private:
  orvo_testing::ScopedEnv runtime_;
  orvo_testing::ScopedEnv config_;
  orvo_testing::ScopedEnv state_;
  orvo_testing::ScopedEnv home_;
  system_paths::ScopedOverride paths_;
  settings_app::testing::RootInALoop window_;
};

}  // namespace settings::door_tests
