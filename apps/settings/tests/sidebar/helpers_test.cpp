/*
 * Checks the sidebar helpers: building row widgets for a group or a search, finding sections by id
 * or resource id, finding entries by key, a sort order and an id set, text forms for supply levels
 * and hashes, and parsing slash-separated index paths. Row lists take SIDEBAR_ORDER and one
 * SidebarSelectionCell, so every row they make publishes to that cell and rows follow the order of
 * the list passed in. All helpers take plain values, so no window or frame loop is needed.
 */
#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "sidebar/lookups.h"
#include "sidebar/row_lists.h"
#include "sidebar/text_forms.h"

namespace settings::sidebar {
namespace {

using sections::SettingsSection;
using sections::SIDEBAR_ORDER;
using sections::SidebarGroup;

std::vector<std::string_view> row_ids(const WidgetList& rows) {
  std::vector<std::string_view> ids;
  // The reference form of dynamic_cast throws std::bad_cast for a widget that is not a SidebarRow,
  // so a foreign widget in a row list fails loudly.
  for (const auto& w : rows) ids.push_back(dynamic_cast<const SidebarRow&>(*w).section().id());
  return ids;
}

TEST(RowLists, GroupAndSearchRowsKeepListOrderAndShareTheCell) {
  SidebarSelectionCell cell;
  // The third argument is the current section; nullopt leaves every row unselected, and a value
  // marks only the row whose section equals it.
  auto maintenance = group_rows(SIDEBAR_ORDER, SidebarGroup::Maintenance, std::nullopt, cell);
  EXPECT_EQ(row_ids(maintenance), (std::vector<std::string_view>{"updates", "about"}));
  auto accounts = group_rows(SIDEBAR_ORDER, SidebarGroup::AccountsAndPermissions, SettingsSection::AgentModels, cell);
  EXPECT_EQ(row_ids(accounts), (std::vector<std::string_view>{"external_accounts", "agent_models", "permissions"}));

  for (const auto& w : maintenance) EXPECT_FALSE(dynamic_cast<const SidebarRow&>(*w).selected());
  for (const auto& w : accounts) {
    const auto& row = dynamic_cast<const SidebarRow&>(*w);
    EXPECT_EQ(row.selected(), row.section() == SettingsSection::AgentModels);
    EXPECT_TRUE(row.selection().shares_with(cell));
    // Rows start with a 14-point title and an empty rect, since nothing has laid them out yet.
    EXPECT_EQ(row.text_size(), 14.0f);
    EXPECT_EQ(row.get_rect(), orvo_ui::Rect{});
  }

  // The query is trimmed before matching, so the spaces around power do not stop the match.
  auto results = search_rows(SIDEBAR_ORDER, "  power ", std::nullopt, cell);
  EXPECT_EQ(row_ids(results), (std::vector<std::string_view>{"power"}));
  // Results follow the list's order, not the index order: printers (index 9) before appearance (11)
  // and after keyboard_shortcuts, power (10) before time_date (7).
  auto all = search_rows(SIDEBAR_ORDER, "", std::nullopt, cell);
  // An empty query keeps every section, so positions follow SIDEBAR_ORDER: two connectivity rows,
  // devices_sync at 2 through printers at 7, then appearance at 8 up to power at 13 and time_date
  // at 14.
  EXPECT_EQ(row_ids(all).size(), 22u);
  EXPECT_EQ(row_ids(all)[7], "printers");
  EXPECT_EQ(row_ids(all)[13], "power");
  EXPECT_EQ(row_ids(all)[14], "time_date");
}

TEST(Lookups, SectionsByIdAndResourceId) {
  EXPECT_EQ(section_for_id(SIDEBAR_ORDER, "default-apps"), SettingsSection(SettingsSection::DefaultApps));
  EXPECT_EQ(section_for_id(SIDEBAR_ORDER, "apps"), std::nullopt);
  // Ids are compared exactly: a title or part of an id finds nothing, nor does an empty list.
  EXPECT_EQ(section_for_id(SIDEBAR_ORDER, "Network"), std::nullopt) << "titles are not ids";
  EXPECT_EQ(section_for_id({}, "network"), std::nullopt);
  // A resource id is the settings.section: prefix followed by exactly an id; a bare id or a
  // trailing space gives nullopt.
  EXPECT_EQ(section_for_resource_id(SIDEBAR_ORDER, "settings.section:about"), SettingsSection(SettingsSection::About));
  EXPECT_EQ(section_for_resource_id(SIDEBAR_ORDER, "about"), std::nullopt);
  EXPECT_EQ(section_for_resource_id(SIDEBAR_ORDER, "settings.section:about "), std::nullopt);
}

TEST(Lookups, FindByKeyTakesTheFirstOfEqualKeys) {
  std::vector<KeyboardLayoutEntry> layouts{{"us", "English (US)"}, {"de", "German"}, {"de-neo", "German"}};
  // Two layouts carry the label German; the first in the list, de, is returned.
  EXPECT_EQ(find_layout_by_label(layouts, "German"), (KeyboardLayoutEntry{"de", "German"}));
  EXPECT_EQ(find_layout_by_label(layouts, "german"), std::nullopt) << "compared byte for byte";
  EXPECT_EQ(find_layout_by_label({}, "German"), std::nullopt);

  struct Queue {
    std::string name;
    int jobs;
  };
  // The projection returns a reference into each element, and of the two lab queues the first,
  // with 2 jobs, wins.
  auto queue = find_by_key(std::vector<Queue>{{"office", 1}, {"lab", 2}, {"lab", 3}}, "lab",
                           [](const Queue& q) -> const std::string& { return q.name; });
  ASSERT_TRUE(queue);
  EXPECT_EQ(queue->jobs, 2);
}

TEST(Orderings, SecondTextThenFirstByteForByte) {
  using Entry = std::pair<std::string, std::string>;
  std::vector<Entry> entries{{"b", "beta"}, {"z", "Alpha"}, {"a", "beta"}, {"c", "alpha"}};
  std::sort(entries.begin(), entries.end(), entry_sorts_before);
  // Second texts compare byte for byte, so Alpha (0x41) precedes alpha (0x61); the two beta
  // entries then fall back to their first text, a before b.
  EXPECT_EQ(entries, (std::vector<Entry>{{"z", "Alpha"}, {"c", "alpha"}, {"a", "beta"}, {"b", "beta"}}));
  // Equal entries must not sort before each other, as std::sort requires of its comparison.
  EXPECT_FALSE(entry_sorts_before({"a", "x"}, {"a", "x"}));
  // Bytes above 0x7f sort after ASCII.
  EXPECT_TRUE(entry_sorts_before({"", "z"}, {"", "\u00e9"}));
}

TEST(Orderings, StreamIdSetCollapsesDuplicates) {
  struct Stream {
    std::uint32_t id;
  };
  std::array<Stream, 3> playback{{{4}, {7}, {4}}};
  std::array<Stream, 2> recording{{{7}, {9}}};
  // Ids from both arrays go into one set; 4 twice in playback and 7 in both arrays are each kept
  // once.
  EXPECT_EQ(stream_id_set<Stream>(playback, recording), (std::unordered_set<std::uint32_t>{4, 7, 9}));
  EXPECT_TRUE(stream_id_set<Stream>({}, {}).empty());
}

TEST(TextForms, SupplyLevelsAndHexPairs) {
  EXPECT_EQ(supply_level_label("Black", 42), "Black 42%");
  // The level is not capped at 100 and 0 prints as a number; only nullopt gives the not-reported
  // text.
  EXPECT_EQ(supply_level_label("Black", 180), "Black 180%");
  EXPECT_EQ(supply_level_label("Black", 0), "Black 0%");
  EXPECT_EQ(supply_level_label("Black", std::nullopt), "Black \u2014 level not reported");

  const std::array<std::uint8_t, 4> bytes{0x00, 0x0a, 0xbc, 0xff};
  // Each byte becomes two upper-case hex digits with its leading zero kept, as 0x0a gives 0A.
  EXPECT_EQ(hex_pairs(bytes), (std::vector<std::string>{"00", "0A", "BC", "FF"}));
  EXPECT_TRUE(hex_pairs({}).empty());

  orvo_doc::ChangeHash a;
  a.bytes[0] = 0xab;
  orvo_doc::ChangeHash b;
  b.bytes[31] = 0x01;
  auto texts = heads_to_text({a, b});
  ASSERT_EQ(texts.size(), 2u);
  // Hashes keep their input order and use their own to_hex, which writes lower-case digits, unlike
  // hex_pairs.
  EXPECT_EQ(texts[0], a.to_hex());
  EXPECT_EQ(texts[1], b.to_hex());
  EXPECT_TRUE(texts[0].starts_with("ab00"));
}

struct PathCase {
  std::string text;
  std::expected<std::vector<std::uint64_t>, IndexPathError> expected;
};

// Lets googletest print a case as its quoted input text.
void PrintTo(const PathCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class IndexPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(IndexPath, ParsesOrNamesTheFirstBadPiece) {
  auto parsed = parse_index_path(GetParam().text);
  // Success and failure must agree first; the value or the error is compared only when both sides
  // are of the same kind.
  EXPECT_EQ(parsed.has_value(), GetParam().expected.has_value()) << GetParam().text;
  if (parsed && GetParam().expected) {
    EXPECT_EQ(*parsed, *GetParam().expected) << GetParam().text;
  } else if (!parsed && !GetParam().expected) {
    EXPECT_EQ(parsed.error(), GetParam().expected.error()) << GetParam().text;
  }
}

using E = IndexParseError;
using Path = std::vector<std::uint64_t>;
// A leading plus and leading zeros are accepted and the largest 64-bit value fits. Any empty
// piece, from a double slash, an empty text or a trailing slash, reports Empty with empty text;
// other errors carry the failing piece. Parsing stops at the first bad piece, so the overflow is
// reported and the x never read.
INSTANTIATE_TEST_SUITE_P(
    Texts, IndexPath,
    ::testing::Values(PathCase{"0/3/12", Path{0, 3, 12}}, PathCase{"+4", Path{4}}, PathCase{"007", Path{7}},
                      PathCase{"18446744073709551615", Path{18446744073709551615ull}},
                      PathCase{"1//2", std::unexpected(IndexPathError{E::Empty, ""})},
                      PathCase{"", std::unexpected(IndexPathError{E::Empty, ""})},
                      PathCase{"3/", std::unexpected(IndexPathError{E::Empty, ""})},
                      PathCase{"4a", std::unexpected(IndexPathError{E::InvalidDigit, "4a"})},
                      PathCase{"1/-2", std::unexpected(IndexPathError{E::InvalidDigit, "-2"})},
                      PathCase{"+", std::unexpected(IndexPathError{E::InvalidDigit, "+"})},
                      PathCase{" 1", std::unexpected(IndexPathError{E::InvalidDigit, " 1"})},
                      PathCase{"18446744073709551616/x", std::unexpected(IndexPathError{E::Overflow,
                                                                                       "18446744073709551616"})}));

TEST(IndexPath, ErrorsReadAsTheNumberParserSaysThem) {
  // Each error kind has a fixed message text that these checks pin word for word.
  EXPECT_EQ(to_string(E::Empty), "cannot parse integer from empty string");
  EXPECT_EQ(to_string(E::InvalidDigit), "invalid digit found in string");
  EXPECT_EQ(to_string(E::Overflow), "number too large to fit in target type");
}

}  // namespace
}  // namespace settings::sidebar
