// A storage tool's sentence ("Opened Disks." or why it did not open) stands on its button's line:
// the next tool's button stays where the person saw it, so a quick second click meant for "Open
// Backups" still lands there.
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "storage_page.h"

namespace settings::panes::storage {
namespace {

using namespace testing;
using panes::testing::answered_beside;
using panes::testing::PlacesBelow;
using panes::testing::shows_text;

struct ToolCase {
  const char* name;
  const char* button;
  std::optional<std::string> error;
  const char* sentence;
};

void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.name; }

class StorageAnswerInPlace : public StoragePage, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(StorageAnswerInPlace, TheToolsSentenceMovesNoControlBelowIt) {
  const ToolCase& c = GetParam();
  tool_error = c.error;
  open();
  auto* button = find_widget(*pane, c.button);
  ASSERT_NE(button, nullptr);
  const orvo_ui::Rect pressed = button->get_rect();
  const PlacesBelow below(*pane, c.button);
  ASSERT_GT(below.size(), 0u);

  loop->click(*button);
  ASSERT_TRUE(loop->frames_until([&] {
    workers->run_all();
    return shows_text(*pane, c.sentence);
  }));
  loop->frame();
  EXPECT_TRUE(answered_beside(*pane, c.button, c.sentence));
  EXPECT_EQ(find_widget(*pane, c.button)->get_rect(), pressed);
  EXPECT_TRUE(below.unmoved(*pane));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, StorageAnswerInPlace,
    ::testing::Values(ToolCase{"DisksOpened", "storage.disks", std::nullopt, "Opened Disks."},
                      ToolCase{"DisksRefused", "storage.disks",
                               "Backups could not be opened: no application on this device handles backups.",
                               "Backups could not be opened: no application on this device handles backups."}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings::panes::storage
