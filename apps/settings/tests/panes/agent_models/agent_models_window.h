#pragma once
// The Agent Models page inside the application window: finding the page, waiting until it waits for
// nothing, and the script line that clicks a widget.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../../settings_app/root_support.h"
#include "panes/agent_models/agent_models_pane.h"

namespace settings::panes::agent_models::window {

inline AgentModelsPane* find_pane(orvo_ui::Widget& root) {
  if (auto* pane = dynamic_cast<AgentModelsPane*>(&root)) return pane;
  for (auto* child : root.children_mut()) {
    if (auto* found = find_pane(*child)) return found;
  }
  return nullptr;
}

// Frames until the page waits for nothing (its snapshot, the vault's answers), then one more for the
// last answer's rebuild: a click then lands where the page was laid out.
inline void settle(settings_app::testing::RootInALoop& ui) {
  for (int i = 0; i < 2000; ++i) {
    ui.frame();
    const AgentModelsPane* pane = find_pane(ui.root());
    if (pane && !pane->busy()) {
      ui.frame();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FAIL() << "the Agent Models page kept waiting";
}

inline std::string click_line(const orvo_ui::Widget& widget) {
  const auto c = widget.get_rect().center();
  return "click " + std::to_string(static_cast<int>(c.x)) + " " + std::to_string(static_cast<int>(c.y));
}

}  // namespace settings::panes::agent_models::window
