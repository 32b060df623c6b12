#pragma once
// Rows a page reads again by itself keep their places, so that a press lands on the row it was
// aimed at; the service's own order is taken when the page opens and on the person's Refresh.
#include <cstddef>
#include <utility>
#include <vector>

namespace settings::panes {

// The order a fresh list is shown in. The service's order holds when the page opens and on the
// person's own Refresh; a list the page reads again by itself (a device arrived or left, a join
// came back) keeps the rows shown where they are, so a press lands on the row it was aimed at.
enum class RowOrder {
  Service,
  Kept,
};

// Who asked for a Refresh.
enum class RefreshBy {
  // The person, with the page's own button: the service's order is settled.
  Person,
  // Another program, through the outside door: the person may be aiming at a row meanwhile. The
  // page reads the service as it does by itself: the rows shown keep their places and those the
  // service no longer lists stay, rested, saying so, so that no row closes up under a resting
  // pointer and the focus on a row that went stays there. They leave on the person's own Refresh or
  // a reopening.
  Outside,
};

constexpr RowOrder refresh_order(RefreshBy by) { return by == RefreshBy::Person ? RowOrder::Service : RowOrder::Kept; }

namespace detail {
template <typename Row, typename Key, typename Gone>
std::vector<Row> place_rows(const std::vector<Row>& shown, std::vector<Row> fresh, Key key, bool keep_gone, Gone gone) {
  std::vector<bool> placed(fresh.size(), false);
  std::vector<Row> rows;
  rows.reserve(shown.size() + fresh.size());
  for (const Row& row : shown) {
    bool found = false;
    for (std::size_t i = 0; i < fresh.size() && !found; ++i) {
      if (placed[i] || key(fresh[i]) != key(row)) continue;
      placed[i] = true;
      rows.push_back(std::move(fresh[i]));
      found = true;
    }
    if (!found && keep_gone) {
      rows.push_back(row);
      gone(rows.back());
    }
  }
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    if (!placed[i]) rows.push_back(std::move(fresh[i]));
  }
  return rows;
}
}  // namespace detail

// `fresh` in the places of `shown`: each row still there stays at its place among the others (with
// what was read of it now), and newcomers follow in the service's order. A row that is no longer
// read keeps its place as it was last shown and is handed to `gone` (the page shows it as no longer
// available, its actions rested), so that nothing below it moves; it leaves with the service's
// order (the person's Refresh, a reopening).
template <typename Row, typename Key, typename Gone>
std::vector<Row> keep_places(const std::vector<Row>& shown, std::vector<Row> fresh, Key key, Gone gone) {
  return detail::place_rows(shown, std::move(fresh), key, true, gone);
}

// As above, for a list whose rows that go simply leave.
template <typename Row, typename Key>
std::vector<Row> keep_places(const std::vector<Row>& shown, std::vector<Row> fresh, Key key) {
  return detail::place_rows(shown, std::move(fresh), key, false, [](Row&) {});
}

}  // namespace settings::panes
