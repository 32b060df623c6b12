// The pages the pane factory builds: the page structure, the width limits, the generic panes and
// the region pane's content width.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>

#include <gtest/gtest.h>

#include "orvo_runtime/system_paths.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/scrollable.h"
#include "orvo_ui/widgets/text.h"
#include "root_support.h"
#include "settings_app/pane_factory.h"

namespace settings::settings_app {
namespace {

using namespace orvo_ui;

// The accounts page reads (and on its first open marks) the account stores of the user's
// configuration directory: every page here is built in a temporary one.
class TemporaryHome {
 public:
  // mkdtemp replaces the trailing XXXXXX of the writable local buffer with a unique name and
  // creates that directory; the returned pointer is into `pattern`, so it is copied into `root_`
  // before the buffer goes out of scope.
  TemporaryHome() {
    char pattern[] = "/tmp/orvo-factory-XXXXXX";
    root_ = ::mkdtemp(pattern);
    // The override is given the new directory and its config, runtime and data subdirectories, so
    // every page built while this object lives reads and writes under the temporary tree.
    paths_.emplace(root_, root_ / "config", root_ / "runtime", root_ / "data");
  }
  ~TemporaryHome() {
    // The override ends before the tree it points into is deleted, so nothing can still resolve
    // paths into a directory that no longer exists.
    paths_.reset();
    // The error_code overload of remove_all reports failure instead of throwing, which keeps the
    // destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::filesystem::path root_;
  // Held in an optional so it can be built once `root_` is known and ended explicitly, ahead of
  // the removal, in the destructor.
  std::optional<system_paths::ScopedOverride> paths_;
};

// Panes whose descriptor is their own rather than their section's, one per line.
std::optional<orvo_ui::PaneDescriptor> own_descriptor(sections::SettingsSection section) {
  // Sections answered here are compared with this exact descriptor; every other section gets
  // nullopt and is checked against panes::section_descriptor instead.
  if (section == sections::SettingsSection::TimeDate) {
    return orvo_ui::PaneDescriptor{"time-date", "Time & date", "Change time and date preferences"};
  }
  if (section == sections::SettingsSection::MouseKeyboard) {
    return orvo_ui::PaneDescriptor{"input", "Mouse & keyboard", "Change input preferences"};
  }
  if (section == sections::SettingsSection::KeyboardShortcuts) {
    return orvo_ui::PaneDescriptor{"keyboard-shortcuts", "Keyboard shortcuts", "Change keyboard shortcuts"};
  }
  if (section == sections::SettingsSection::Power) return orvo_ui::PaneDescriptor{"power", "Power", "Change power preferences"};
  if (section == sections::SettingsSection::DevicesSync) {
    return orvo_ui::PaneDescriptor{"devices-sync", "Devices & Sync", "Change device mesh settings"};
  }
  if (section == sections::SettingsSection::DefaultApps) {
    return orvo_ui::PaneDescriptor{"personal-apps", "Personal app defaults", "Change default apps"};
  }
  if (section == sections::SettingsSection::RegionFormats) {
    return orvo_ui::PaneDescriptor{"region", "Region & formats", "Change region preferences"};
  }
  return std::nullopt;
}

// The three levels a built page is expected to have; `limit` stays null when the scrollable holds
// the column directly.
struct PageParts {
  const Container* outer = nullptr;
  const Container* limit = nullptr;
  const Column* column = nullptr;
};

// Walks Container, then Scrollable, then an optional width-limiting Container, then Column, by
// dynamic_cast; a wrong level is recorded as a test failure rather than returned.
PageParts parts_of(const Widget& page) {
  PageParts parts;
  parts.outer = dynamic_cast<const Container*>(&page);
  EXPECT_NE(parts.outer, nullptr);
  auto* scroll = dynamic_cast<const Scrollable*>(parts.outer->child());
  EXPECT_NE(scroll, nullptr);
  parts.limit = dynamic_cast<const Container*>(scroll->child());
  // When the scrollable's child is not a Container, `limit` is null and the column is looked for
  // in the scrollable's child itself.
  parts.column = dynamic_cast<const Column*>(parts.limit ? parts.limit->child() : scroll->child());
  EXPECT_NE(parts.column, nullptr);
  return parts;
}

// The texts of a subtree, in tree order.
std::vector<std::string> texts_of(const Widget& widget) {
  // Pre-order: a node's own text comes before the texts of its children, gathered recursively
  // through for_each_child.
  std::vector<std::string> out;
  if (auto* text = dynamic_cast<const Text*>(&widget)) out.push_back(text->text());
  widget.for_each_child([&](const Widget& child) {
    auto more = texts_of(child);
    out.insert(out.end(), more.begin(), more.end());
  });
  return out;
}

TEST(PaneFactory, EverySectionGetsAPageUnderItsHeader) {
  TemporaryHome home;
  for (sections::SettingsSection section : sections::SIDEBAR_ORDER) {
    // A new root for each section, so no selection or shell from the previous section carries
    // over; publishing and then syncing makes the published section the root's current one.
    SettingsApp root(std::nullopt);
    root.selection().publish(section);
    SyncContext sync;
    root.sync(sync);
    auto page = root.build_section_pane();
    PageParts parts = parts_of(*page);
    EXPECT_TRUE(parts.outer->fill());
    EXPECT_FALSE(parts.outer->centered());
    EXPECT_EQ(parts.column->gap(), kPageColumnGap);
    EXPECT_EQ(parts.column->cross_gap(), kPageColumnCrossGap);
    // Two children, the header and the pane; with pre-order texts, the first three come from the
    // header: the "SETTINGS" label, the title and the description.
    ASSERT_EQ(parts.column->child_count(), 2u);

    const auto texts = texts_of(*parts.column);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "SETTINGS");
    EXPECT_EQ(texts[1], section.title());
    EXPECT_EQ(texts[2], section.description());
    // pane_descriptor is callable only on a mutable widget, hence the const_cast on the column's
    // second child.
    auto descriptor = const_cast<Widget*>(parts.column->child(1))->pane_descriptor();
    // The notifications and agent models panes describe themselves through the page header only.
    if (section == sections::SettingsSection::Notifications || section == sections::SettingsSection::AgentModels) {
      EXPECT_FALSE(descriptor);
      continue;
    }
    ASSERT_TRUE(descriptor);
    const std::string_view pane_type = parts.column->child(1)->type_name();
    // Sections with their own descriptor stop here; the rest must match the section's generic
    // descriptor and carry the section's id.
    if (auto own = own_descriptor(section)) {
      EXPECT_EQ(*descriptor, *own);
      continue;
    }
    if (section == sections::SettingsSection::Network) {
      EXPECT_EQ(pane_type, "settings::panes::network::NetworkPane");
    }
    EXPECT_EQ(*descriptor, panes::section_descriptor(section));
    EXPECT_EQ(descriptor->id, section.id());
  }
}

TEST(PaneFactory, OnlyAccountsAndRegionPagesAreWidthLimited) {
  TemporaryHome home;
  for (sections::SettingsSection section : sections::SIDEBAR_ORDER) {
    SettingsApp root(std::nullopt);
    root.selection().publish(section);
    SyncContext sync;
    root.sync(sync);
    auto page = root.build_section_pane();
    PageParts parts = parts_of(*page);
    // Only these two sections wrap their column in a centered limit: 1040 points for accounts and
    // 720 for region.
    if (section == sections::SettingsSection::ExternalAccounts || section == sections::SettingsSection::RegionFormats) {
      ASSERT_NE(parts.limit, nullptr) << section.id();
      EXPECT_EQ(parts.limit->max_width(), section == sections::SettingsSection::ExternalAccounts ? 1040.0f : 720.0f);
      EXPECT_TRUE(parts.limit->centered());
    } else {
      EXPECT_EQ(parts.limit, nullptr) << section.id();
    }
  }
}

TEST(PaneFactory, RegionWidthFollowsTheLaidOutContentArea) {
  SettingsApp alone(std::nullopt);
  // A root that has never been laid out has no content area, so no width.
  EXPECT_EQ(region_content_width(alone), std::nullopt);

  testing::RootInALoop wide;
  wide.frame();
  const double content = wide.root().shell()->content_width();
  ASSERT_GT(content, 72);
  // The region width is the shell's content width minus 72; for a content width of 1000 it would
  // be 928.
  EXPECT_EQ(region_content_width(wide.root()), static_cast<float>(content - 72));

  // A content area of 72 points or less gives 0.
  testing::RootInALoop tiny(60, 1600);
  tiny.frame();
  // The click opens the region page in a 60-point-wide window, whose content area is positive but
  // no wider than 72.
  tiny.run(tiny.click_row(sections::SettingsSection::RegionFormats));
  ASSERT_GT(tiny.root().shell()->content_width(), 0);
  EXPECT_EQ(region_content_width(tiny.root()), 0.0f);
}

}  // namespace
}  // namespace settings::settings_app
