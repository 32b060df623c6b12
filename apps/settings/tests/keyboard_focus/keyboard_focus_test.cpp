// The window from the keyboard: each key sequence, as script lines, and the focused widget,
// selected section, query and sidebar scroll position it leaves.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "focus_probes.h"
#include "orvo_ui/widgets/scrollable.h"
#include "root_support.h"
#include "settings_app/search_field.h"
#include "sidebar/sidebar_keys.h"

namespace settings::settings_app {
namespace {

using testing::RootInALoop;

// Returns null when there is no shell or no nav; otherwise the first Scrollable that
// sidebar::first_scrollable finds in the nav.
const orvo_ui::Scrollable* sidebar_scroll(const SettingsApp& root) {
  if (!root.shell() || !root.shell()->nav()) return nullptr;
  return sidebar::first_scrollable(*root.shell()->nav());
}

using testing::focused_id;

// A step is a script line, or "@row <section id>" / "@search" for a click on that row or field
// where it is at that moment.
void run_steps(RootInALoop& ui, const std::vector<std::string>& steps) {
  // "@search" and "@row <id>" become clicks at the target's position at that moment; any other
  // step is passed to ui.run as a script line.
  for (const std::string& step : steps) {
    if (step == "@search") {
      ui.run(ui.click_search_field());
    } else if (step.starts_with("@row ")) {
      // Matches on the section id, not the title, so "@row users" finds the Users row.
      std::optional<sections::SettingsSection> section;
      for (sections::SettingsSection s : sections::SIDEBAR_ORDER) {
        if (s.id() == step.substr(5)) section = s;
      }
      // ASSERT in this void helper returns only from run_steps. The caller goes on with its own
      // checks, which then fail against the unchanged state.
      ASSERT_TRUE(section) << step;
      ui.run(ui.click_row(*section));
    } else {
      ui.run(step);
    }
  }
}

// Any skips the scroll check; Top requires offset 0, and Scrolled any positive offset.
enum class Scroll { Top, Scrolled, Any };

// focused is a widget id: a row's id is its section title (such as "Network"), the field's is
// kSearchFieldId. section is the lowercase section id, and query is the expected search text.
struct KeyCase {
  const char* name;
  std::vector<std::string> steps;
  std::optional<std::string> focused;
  std::string section;
  std::string query;
  Scroll scroll = Scroll::Any;
};

class KeyboardFocus : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyboardFocus, KeysLeaveFocusSectionQueryAndScroll) {
  const KeyCase& c = GetParam();
  RootInALoop ui;
  // The first frame lays the window out, so clicks and keys in the steps have positions to land
  // on.
  ui.frame();
  run_steps(ui, c.steps);
  EXPECT_EQ(focused_id(ui), c.focused);
  EXPECT_EQ(ui.root().section().id(), c.section);
  // The query is checked in two places, the root's search text and the state's search_widget_text,
  // and both must equal the expected query.
  EXPECT_EQ(ui.root().search_text().snapshot(), c.query);
  EXPECT_EQ(ui.state()["search_widget_text"], c.query);
  const orvo_ui::Scrollable* scroll = sidebar_scroll(ui.root());
  ASSERT_NE(scroll, nullptr);
  if (c.scroll == Scroll::Top) {
    EXPECT_EQ(scroll->offset(), 0);
  } else if (c.scroll == Scroll::Scrolled) {
    EXPECT_GT(scroll->offset(), 0);
  }
  // Whatever has focus is on screen: inside the window and, for a row, inside the sidebar's view.
  if (const orvo_ui::Widget* w = ui.loop().focused()) {
    if (dynamic_cast<const sidebar::SidebarRow*>(w)) {
      EXPECT_GE(w->get_rect().y0, scroll->get_rect().y0) << *c.focused;
      EXPECT_LE(w->get_rect().y1, scroll->get_rect().y1) << *c.focused;
    }
  }
}

// Every case starts on the network section with an empty query. Two Tabs reach the first row
// because the first Tab stops on the search field. The test name is taken from each case's name
// field.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardFocus,
    ::testing::Values(
        KeyCase{"tab_after_the_search_field_is_the_first_row", {"key tab", "key tab"}, "Network", "network", ""},
        KeyCase{"down_skips_group_headings", {"key tab", "key tab", "key down", "key down"}, "Devices & Sync",
                "network", ""},
        KeyCase{"up_from_the_first_row_returns_to_the_field", {"key tab", "key tab", "key up"},
                std::string(kSearchFieldId), "network", ""},
        KeyCase{"end_goes_to_the_last_row", {"key tab", "key tab", "key end"}, "About", "network", "",
                Scroll::Scrolled},
        KeyCase{"home_goes_back_to_the_first", {"key tab", "key tab", "key end", "key home"}, "Network", "network",
                "", Scroll::Top},
        KeyCase{"page_down_moves_a_page", {"key tab", "key tab", "key pagedown"}, "Time & Date", "network", "",
                Scroll::Scrolled},
        KeyCase{"page_up_comes_back", {"key tab", "key tab", "key pagedown", "key pageup"}, "Network", "network", "",
                Scroll::Top},
        KeyCase{"enter_opens_and_focus_stays_on_the_row", {"key tab", "key tab", "key down", "key enter"},
                "Bluetooth", "bluetooth", ""},
        KeyCase{"space_opens_too", {"key tab", "key tab", "key end", "key space"}, "About", "about", "",
                Scroll::Scrolled},
        KeyCase{"search_enter_opens_the_first_match", {"@search", "text blue", "key enter"},
                std::string(kSearchFieldId), "bluetooth", "blue"},
        KeyCase{"search_enter_without_a_query_opens_nothing", {"@search", "key enter"}, std::string(kSearchFieldId),
                "network", ""},
        KeyCase{"search_down_focuses_the_results", {"@search", "text sound", "key down"}, "Sound", "network",
                "sound"},
        KeyCase{"search_escape_clears_the_query", {"@search", "text zzz", "key escape"}, std::string(kSearchFieldId),
                "network", ""},
        KeyCase{"search_second_escape_leaves_the_field", {"@search", "text zzz", "key escape", "key escape"},
                "Network", "network", ""},
        KeyCase{"ctrl_f_from_a_row", {"key tab", "key tab", "key down", "key ctrl+f"}, std::string(kSearchFieldId),
                "network", ""},
        KeyCase{"clicked_row_keeps_the_sidebar_scrolled", {"scroll 100 400 300", "@row users"}, "Users", "users", "",
                Scroll::Scrolled},
        KeyCase{"typing_in_a_row_changes_nothing", {"key tab", "key tab", "text x"}, "Network", "network", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// In a window narrower than 720 one side shows at a time.
struct NarrowCase {
  const char* name;
  std::vector<std::string> steps;
  // The sidebar_open value the state must report after the steps.
  bool sidebar_open;
  std::optional<std::string> focused;
  // Only where focus may be: anywhere on the page (or nowhere), never in the hidden list.
  bool page_only = false;
};

using testing::in_sidebar;

class NarrowKeys : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowKeys, BackKeysAndTabStayOnTheShownSide) {
  const NarrowCase& c = GetParam();
  // A 600-wide window is narrower than 720, so only one side is shown at a time.
  RootInALoop ui(600, 800);
  ui.frame();
  // Opening Sound closes the list, as asserted next, so every case starts on the page.
  run_steps(ui, {"@row sound"});
  ASSERT_FALSE(ui.state()["sidebar_open"].get<bool>());
  run_steps(ui, c.steps);
  EXPECT_EQ(ui.state()["sidebar_open"].get<bool>(), c.sidebar_open);
  if (c.page_only) {
    EXPECT_FALSE(in_sidebar(focused_id(ui))) << focused_id(ui).value_or("");
  } else {
    EXPECT_EQ(focused_id(ui), c.focused);
  }
  // Going back to the list or into the search field leaves the selected section at Sound.
  EXPECT_EQ(ui.root().section().id(), "sound");
}

// After thirty Tabs, only where focus ends is checked; the stops passed along the way are not.
INSTANTIATE_TEST_SUITE_P(Cases, NarrowKeys,
                         ::testing::Values(NarrowCase{"escape_goes_back_to_the_list", {"key escape"}, true, "Sound"},
                                           NarrowCase{"alt_left_goes_back_to_the_list", {"key alt+left"}, true, "Sound"},
                                           NarrowCase{"tab_never_enters_the_hidden_list",
                                                      std::vector<std::string>(30, "key tab"), false, std::nullopt, true},
                                           NarrowCase{"ctrl_f_brings_the_list_and_its_field", {"key ctrl+f"}, true,
                                                      std::string(kSearchFieldId)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SidebarHover, FollowsThePointerWhenTheSidebarScrollsUnderIt) {
  RootInALoop ui;
  ui.frame();
  const auto* network = ui.row(sections::SettingsSection::Network);
  ASSERT_NE(network, nullptr);
  // The pointer stays at this point for the rest of the test, including during the scroll.
  const auto at = network->get_rect().center();
  ui.run("move " + std::to_string(int(at.x)) + " " + std::to_string(int(at.y)));
  EXPECT_TRUE(ui.row(sections::SettingsSection::Network)->hovered());
  ui.run("scroll " + std::to_string(int(at.x)) + " " + std::to_string(int(at.y)) + " 200");
  EXPECT_FALSE(ui.row(sections::SettingsSection::Network)->hovered());
  // Each row is looked up again after the scroll. Exactly one may be hovered, and it must be the
  // row now under the fixed point, not the Network row that was there before.
  int hovered = 0;
  for (sections::SettingsSection s : sections::SIDEBAR_ORDER) {
    const auto* row = ui.row(s);
    if (row && row->hovered()) {
      ++hovered;
      EXPECT_TRUE(row->get_rect().contains(at)) << s.id();
    }
  }
  EXPECT_EQ(hovered, 1);
}

TEST(SidebarHover, ARebuiltSidebarShowsTheRowUnderThePointerHovered) {
  RootInALoop ui;
  ui.frame();
  ui.run(ui.click_row(sections::SettingsSection::Sound));
  ASSERT_EQ(ui.root().section(), sections::SettingsSection::Sound);
  // With the pointer still, in the frames the window draws by itself.
  EXPECT_TRUE(ui.frames_until([&] {
    const auto* sound = ui.row(sections::SettingsSection::Sound);
    return sound && sound->hovered();
  })) << "the new row under the pointer";
}

}  // namespace
}  // namespace settings::settings_app
