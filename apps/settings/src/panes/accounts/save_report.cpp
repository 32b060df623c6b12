/*
 * Ends one outside save at most once. succeed, fail and drop each clear the ticket and then append
 * an AccountSaveEnded to the list published in the shared cell. A move hands the ticket over and
 * leaves the source with none, so only one object can still end that save.
 */
#include "panes/accounts/save_report.h"

#include <utility>
#include <vector>

namespace settings::panes::accounts {

SaveReport::SaveReport(AccountSavesEndedCell ended, std::uint64_t ticket, std::string_view prefix,
                       std::string_view dropped)
    : ended_(std::move(ended)), ticket_(ticket), prefix_(prefix), dropped_(dropped) {}

SaveReport::SaveReport(SaveReport&& other) noexcept
    : ended_(other.ended_),
      ticket_(std::exchange(other.ticket_, std::nullopt)),
      prefix_(std::move(other.prefix_)),
      dropped_(std::move(other.dropped_)) {}

SaveReport& SaveReport::operator=(SaveReport&& other) noexcept {
  if (this == &other) return *this;
  // A save this report still held ends failed before it takes over the other report's ticket.
  drop();
  ended_ = other.ended_;
  ticket_ = std::exchange(other.ticket_, std::nullopt);
  prefix_ = std::move(other.prefix_);
  dropped_ = std::move(other.dropped_);
  return *this;
}

SaveReport::~SaveReport() { drop(); }

void SaveReport::succeed() { end(true, {}); }

void SaveReport::fail(std::string_view message) { end(false, prefix_ + std::string(message)); }

// A dropped report fails with prefix_ followed by dropped_, like any other failure.
void SaveReport::drop() {
  if (ticket_) fail(dropped_);
}

void SaveReport::end(bool succeeded, std::string message) {
  // The ticket is cleared first, so any later succeed, fail, drop or destructor ends nothing.
  const std::optional<std::uint64_t> ticket = std::exchange(ticket_, std::nullopt);
  if (!ticket) return;
  std::vector<AccountSaveEnded> ended = ended_.snapshot();
  ended.push_back(AccountSaveEnded{*ticket, succeeded, std::move(message)});
  (void)ended_.publish(std::move(ended));
}

}  // namespace settings::panes::accounts
