// Remove on the cache clean-up pressed twice (two clicks, Space twice, Enter twice) removes the
// entries the page listed once: a second press while the clean-up runs reaches nothing, and an
// entry an application writes meanwhile, which the page never listed, stays. The entries removed
// keep their rows, saying so, with Remove at rest and the focus on it, until the page is opened
// again.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage_page.h"

namespace settings::panes::storage {
namespace {

using namespace testing;

enum class Press { TwoClicks, SpaceTwice, EnterTwice };
// When the second press comes: while the clean-up runs, or once it has run.
enum class When { DuringCleanup, AfterCleanup };

struct CleanupCase {
  const char* name;
  Press press;
  When when;
};

void PrintTo(const CleanupCase& c, std::ostream* out) { *out << c.name; }

class StorageOnePress : public StoragePage, public ::testing::WithParamInterface<CleanupCase> {
 protected:
  void cache_entry(const std::string& name) {
    fs::create_directories(harness.home().cache() / name);
    std::ofstream(harness.home().cache() / name / "blob") << std::string(2000, 'x');
  }
  std::optional<std::string> focused_id() const {
    const orvo_ui::Widget* focused = loop->focused();
    return focused ? focused->widget_id() : std::nullopt;
  }
  // The clean-up rows, each "name: listed" or "name: removed".
  std::vector<std::string> listed() const {
    std::vector<std::string> rows;
    for (const auto& shown : pane->listed_entries()) {
      rows.push_back(shown.entry.path.filename().string() + (shown.removed ? ": removed" : ": listed"));
    }
    return rows;
  }
  bool remove_enabled() {
    auto* widget = find_widget(*pane, "storage.clean");
    return widget && widget->is_enabled();
  }
};

TEST_P(StorageOnePress, RemovesWhatThePageListedOnce) {
  const CleanupCase& c = GetParam();
  cache_entry("thumbnails");
  cache_entry("fonts");
  open();
  auto* remove = find_widget(*pane, "storage.clean");
  ASSERT_NE(remove, nullptr);
  ASSERT_TRUE(remove_enabled());
  const orvo_ui::Point at = remove->get_rect().center();
  const auto press = [&] {
    switch (c.press) {
      case Press::TwoClicks: loop->click_at(at); break;
      case Press::SpaceTwice: loop->press(orvo_ui::NamedKey::Space); break;
      case Press::EnterTwice: loop->press(orvo_ui::NamedKey::Enter); break;
    }
  };
  if (c.press != Press::TwoClicks) {
    for (int i = 0; i < 60 && focused_id() != "storage.clean"; ++i) loop->press(orvo_ui::NamedKey::Tab);
    ASSERT_EQ(focused_id(), std::string("storage.clean"));
  }

  press();
  loop->frame();
  ASSERT_TRUE(pane->cleaning());
  EXPECT_FALSE(remove_enabled()) << "Remove rests while the clean-up runs";
  // An application writes a new cache entry while the clean-up runs.
  cache_entry("browser");
  if (c.when == When::AfterCleanup) settle();
  press();
  settle();

  EXPECT_FALSE(fs::exists(harness.home().cache() / "thumbnails"));
  EXPECT_FALSE(fs::exists(harness.home().cache() / "fonts"));
  EXPECT_TRUE(fs::exists(harness.home().cache() / "browser")) << "an entry the page never listed stays";
  EXPECT_FALSE(pane->measuring()) << "no second clean-up";
  EXPECT_EQ(listed(), (std::vector<std::string>{"fonts: removed", "thumbnails: removed"}))
      << "the entries removed keep their rows, and the one the page never listed is not offered";
  EXPECT_TRUE(shows("Removed"));
  ASSERT_NE(find_widget(*pane, "storage.clean"), nullptr);
  EXPECT_FALSE(remove_enabled()) << "nothing listed is left to remove";
  EXPECT_TRUE(find_widget(*pane, "storage.clean")->get_rect().contains(at)) << "Remove is still under the pointer";
  if (c.press != Press::TwoClicks) {
    EXPECT_EQ(focused_id(), std::string("storage.clean"));
  }

  // Opened again, the page lists what is there now.
  loop.reset();
  pane.reset();
  open();
  EXPECT_EQ(listed(), std::vector<std::string>{"browser: listed"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StorageOnePress,
    ::testing::Values(CleanupCase{"TwoClicksDuringCleanup", Press::TwoClicks, When::DuringCleanup},
                      CleanupCase{"TwoClicksAfterCleanup", Press::TwoClicks, When::AfterCleanup},
                      CleanupCase{"SpaceTwiceDuringCleanup", Press::SpaceTwice, When::DuringCleanup},
                      CleanupCase{"SpaceTwiceAfterCleanup", Press::SpaceTwice, When::AfterCleanup},
                      CleanupCase{"EnterTwiceDuringCleanup", Press::EnterTwice, When::DuringCleanup}),
    [](const ::testing::TestParamInfo<CleanupCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings::panes::storage
