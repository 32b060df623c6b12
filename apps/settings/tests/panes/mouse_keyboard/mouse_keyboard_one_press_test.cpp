// An input source's Remove clicked twice or pressed twice with a key removes its own source once:
// the removed source keeps its row in its place, saying so, its buttons rested and the focus on
// them, so the second press never reaches the next source, which would slide into its place.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/pane_harness.h"
#include "orvo_ui/event.h"
#include "sections/sections.h"

namespace settings::panes::mouse_keyboard {
namespace one_press {

using namespace std::chrono_literals;
using testing::find_widget;
using testing::PaneHarness;
using testing::PaneInALoop;
using testing::shows_text;

constexpr std::string_view kSettings = "config/orvo/settings.json";

std::vector<std::string> saved_sources(const PaneHarness& harness) {
  const auto saved = nlohmann::json::parse(harness.home().read(kSettings).value_or("{}"));
  return saved.value("input", nlohmann::json::object()).value("keyboard_layouts", std::vector<std::string>{});
}

void frames_for(PaneInALoop& loop, std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    loop.frame();
    std::this_thread::sleep_for(5ms);
  }
}

enum class Gesture { Clicks, Space, Enter };

TEST(MouseKeyboardOnePress, RemovePressedTwiceRemovesItsOwnSourceOnceAndNoOther) {
  const struct {
    const char* name;
    Gesture gesture;
    std::chrono::milliseconds apart;
  } cases[] = {
      {"a double-click", Gesture::Clicks, 150ms},
      {"two clicks 300 ms apart", Gesture::Clicks, 300ms},
      {"Space twice", Gesture::Space, 150ms},
      {"Enter twice", Gesture::Enter, 150ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaneHarness harness;
    harness.home().write(kSettings, R"({"input": {"keyboard_layout": "us", "keyboard_layouts": ["us", "de", "fr"]}})");
    auto& app = harness.app();
    PaneInALoop loop(app, 1280, 1600);
    app.select_section(sections::SettingsSection::MouseKeyboard);
    const auto remove_of = [&](int row) { return find_widget(app, "input.source." + std::to_string(row) + ".remove"); };
    ASSERT_TRUE(loop.frames_until([&] { return remove_of(2) && remove_of(2)->is_enabled(); }));
    const orvo_ui::Rect aimed = remove_of(1)->get_rect();
    const orvo_ui::Rect next = remove_of(2)->get_rect();

    if (c.gesture == Gesture::Clicks) {
      loop.click(*remove_of(1));
      frames_for(loop, c.apart);
      loop.click_at(aimed.center());
    } else {
      for (int stops = 0; stops < 80 && !remove_of(1)->has_focus(); ++stops) loop.press(orvo_ui::NamedKey::Tab);
      ASSERT_TRUE(remove_of(1)->has_focus());
      const auto key = c.gesture == Gesture::Space ? orvo_ui::NamedKey::Space : orvo_ui::NamedKey::Enter;
      loop.press(key);
      frames_for(loop, c.apart);
      loop.press(key);
    }
    // A press starts its removal in the frame that takes it. Once German's removal has answered
    // and nothing the presses started is still out, a second removal would have been saved.
    ASSERT_TRUE(loop.frames_until([&] { return shows_text(app, "Removed German.") && loop.operations_in_flight() == 0; }));
    EXPECT_EQ(saved_sources(harness), (std::vector<std::string>{"us", "fr"})) << "German goes, French stays";

    // German's row stays where it was, says so and rests; the focus stays on it.
    ASSERT_NE(remove_of(1), nullptr);
    EXPECT_EQ(remove_of(1)->get_rect(), aimed);
    EXPECT_FALSE(remove_of(1)->is_enabled());
    EXPECT_FALSE(find_widget(app, "input.source.1.up")->is_enabled());
    ASSERT_NE(remove_of(2), nullptr);
    EXPECT_EQ(remove_of(2)->get_rect(), next);
    EXPECT_TRUE(remove_of(2)->is_enabled());
    if (c.gesture != Gesture::Clicks) {
      EXPECT_TRUE(remove_of(1)->has_focus());
      EXPECT_FALSE(remove_of(2)->has_focus());
    }

    // Opened anew, the page lists what is saved.
    app.select_section(sections::SettingsSection::KeyboardShortcuts);
    app.select_section(sections::SettingsSection::MouseKeyboard);
    ASSERT_TRUE(loop.frames_until([&] { return remove_of(1) && remove_of(1)->is_enabled(); }));
    EXPECT_FALSE(shows_text(app, "Removed German."));
    EXPECT_EQ(remove_of(2), nullptr);
  }
}

}  // namespace one_press
}  // namespace settings::panes::mouse_keyboard
