#pragma once
// A save that a caller outside the window asked of one of the accounts pane's forms. The caller
// waits for the page's own outcome: the report ends once, succeeded after the save or failed with
// the sentence the page shows, and a report that the page drops unended (the pane goes, the form
// closes) ends failed with the sentence it was made with, so that no caller waits for ever.
//
// Interface thread only, like the pane that holds it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "panes/pane_inputs.h"

namespace settings::panes::accounts {

class SaveReport {
 public:
  // No save is reported.
  SaveReport() = default;
  // `prefix` opens every failure as the page shows it ("Could not save: "); `dropped` is said when
  // the report is dropped unended.
  SaveReport(AccountSavesEndedCell ended, std::uint64_t ticket, std::string_view prefix, std::string_view dropped);
  SaveReport(SaveReport&& other) noexcept;
  SaveReport& operator=(SaveReport&& other) noexcept;
  SaveReport(const SaveReport&) = delete;
  SaveReport& operator=(const SaveReport&) = delete;
  ~SaveReport();

  // Whether a save is still to be told.
  explicit operator bool() const { return ticket_.has_value(); }

  void succeed();
  // Failed with the page's sentence for `message`.
  void fail(std::string_view message);
  // Failed with the sentence for a save that was given up (the form closed before it ended).
  void drop();

 private:
  void end(bool succeeded, std::string message);

  AccountSavesEndedCell ended_;
  std::optional<std::uint64_t> ticket_;
  std::string prefix_;
  std::string dropped_;
};

}  // namespace settings::panes::accounts
