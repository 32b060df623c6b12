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

// `fresh` in the places of `shown`: each row still there stays at its place among the others (with
// what was read of it now), a row gone leaves the rest in their order, and newcomers follow in the
// service's order.
template <typename Row, typename Key>
std::vector<Row> keep_places(const std::vector<Row>& shown, std::vector<Row> fresh, Key key) {
  std::vector<bool> placed(fresh.size(), false);
  std::vector<Row> rows;
  rows.reserve(fresh.size());
  for (const Row& row : shown) {
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      if (placed[i] || key(fresh[i]) != key(row)) continue;
      placed[i] = true;
      rows.push_back(std::move(fresh[i]));
      break;
    }
  }
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    if (!placed[i]) rows.push_back(std::move(fresh[i]));
  }
  return rows;
}

}  // namespace settings::panes
