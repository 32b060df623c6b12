// Moving through the window: the sidebar's rows are one Tab stop on the way into the page, and a
// page rebuilt after a change stays where the user was reading.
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
using testing::focused_id;
using testing::in_sidebar;

const orvo_ui::Scrollable* page_scroll(const SettingsApp& root) {
  if (!root.shell() || !root.shell()->content()) return nullptr;
  return sidebar::first_scrollable(*root.shell()->content());
}

// From whichever row has focus one Tab goes into the page, and Shift+Tab from the page comes back
// to the selected row.
TEST(SidebarTabStop, OneTabGoesFromTheRowsIntoThePage) {
  RootInALoop ui;
  ui.frame();
  ui.run(ui.click_row(sections::SettingsSection::Appearance));
  ASSERT_EQ(focused_id(ui), "Appearance");
  const orvo_ui::Rect page = ui.root().shell()->content_rect();
  auto in_page = [&] {
    const orvo_ui::Widget* w = ui.loop().focused();
    return w && !in_sidebar(w->widget_id()) && w->get_rect().x0 >= page.x0;
  };
  ui.run("key tab");
  EXPECT_TRUE(in_page()) << focused_id(ui).value_or("(none)");
  const std::optional<std::string> first_control = focused_id(ui);
  ui.run("key shift+tab");
  EXPECT_EQ(focused_id(ui), "Appearance");
  // Moved down the list without opening anything: the same one Tab.
  ui.run("key down");
  ui.run("key down");
  ASSERT_EQ(focused_id(ui), "Notifications");
  ui.run("key tab");
  EXPECT_EQ(focused_id(ui), first_control);
  EXPECT_EQ(ui.root().section().id(), "appearance");
}

TEST(PageScroll, ARebuiltPageKeepsItsPlaceAndAnotherPageStartsAtTheTop) {
  RootInALoop ui;
  ui.frame();
  // The page's readings come from its workers: it is scrolled once it is taller than the window.
  ASSERT_TRUE(ui.frames_until([&] {
    const orvo_ui::Scrollable* scroll = page_scroll(ui.root());
    return scroll && scroll->max_offset() > 0;
  }));
  ui.run("scroll 800 400 240");
  const orvo_ui::Scrollable* before = page_scroll(ui.root());
  ASSERT_NE(before, nullptr);
  const double offset = before->offset();
  ASSERT_GT(offset, 0);
  // What a finished change does: the page is built again for the same section. Its content may
  // fill in over the next frames; the place is kept until it can be taken, also when a second change
  // builds the page again before the first was laid out.
  ui.root().rebuild_shell();
  ui.root().rebuild_shell();
  const orvo_ui::Scrollable* rebuilt = page_scroll(ui.root());
  ASSERT_NE(rebuilt, nullptr);
  // A view built anew: until it is laid out it holds the place to take, not an offset.
  ASSERT_EQ(rebuilt->offset(), 0);
  EXPECT_EQ(rebuilt->kept_offset(), offset);
  // Frames run until the page's readings let it take its place.
  const orvo_ui::Scrollable* after = nullptr;
  EXPECT_TRUE(ui.frames_until([&] {
    after = page_scroll(ui.root());
    return after && after->offset() == offset;
  }));
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->offset(), offset);
  ui.run(ui.click_row(sections::SettingsSection::Bluetooth));
  ASSERT_EQ(ui.root().section().id(), "bluetooth");
  EXPECT_EQ(page_scroll(ui.root())->offset(), 0);
}

}  // namespace
}  // namespace settings::settings_app
