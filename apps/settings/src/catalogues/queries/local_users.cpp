/*
 * Builds the machine's regular login accounts from the text of the passwd and group files.
 * `read_local_users` reads both files under a size cap and hands them to `parse_local_users`,
 * which splits each passwd line into colon fields, drops lines that are not regular accounts, and
 * marks members of "wheel" or "sudo" as administrators. `parse_local_users` leaves automatic login
 * off for every account; only `local_users` fills it in afterwards, asking the query once per
 * account.
 */
#include "catalogues/queries/local_users.h"

#include <charconv>
#include <cstdlib>
#include <iterator>
#include <set>

#include "orvo_runtime/capped_read.h"
#include "orvo_runtime/system_paths.h"
#include "os_actions/users.h"

namespace settings::catalogues::queries {
namespace {

// Account files far beyond any real machine's are not read.
constexpr std::uintmax_t kMaxAccountFileBytes = 16 * 1024 * 1024;

// Gives an empty view when the text holds only spaces, tabs and carriage returns; " ann \r"
// becomes "ann".
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Keeps empty pieces and yields at least one part, so callers can index fields by position: "a::b"
// gives {"a", "", "b"} and "" gives {""}.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// One trailing carriage return is cut so CRLF files parse like LF ones; a final newline yields an
// empty last line, which the visitors skip as too short.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
  for (std::string_view line : split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(line);
  }
}

// The first-character check turns away empty text, and the end check turns away trailing junk such
// as "1000x"; a number past the uint64 range makes from_chars fail and gives none.
std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Takes only lines with at least four fields whose name is exactly "wheel" or "sudo"; the set
// holds each member once even when they belong to both.
std::set<std::string, std::less<>> administrators(std::string_view group) {
  std::set<std::string, std::less<>> members;
  for_each_line(group, [&members](std::string_view line) {
    const auto fields = split(line, ':');
    if (fields.size() < 4 || (fields[0] != "wheel" && fields[0] != "sudo")) return;
    for (std::string_view member : split(fields[3], ',')) {
      member = trim(member);
      if (!member.empty()) members.emplace(member);
    }
  });
  return members;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  return orvo_runtime::read_foreign(path, kMaxAccountFileBytes, "account database");
}

}  // namespace

std::vector<LocalUser> parse_local_users(std::string_view passwd, std::optional<std::string_view> group,
                                         const std::optional<std::string>& signed_in_user) {
  const auto admins = group ? administrators(*group) : std::set<std::string, std::less<>>{};
  std::vector<LocalUser> users;
  for_each_line(passwd, [&](std::string_view line) {
    const auto fields = split(line, ':');
    // A line without a user name names no account, whatever else it holds.
    if (fields.size() < 7 || fields[0].empty()) return;
    const auto uid = decimal(fields[2]);
    // A uid of 999 or 60000 is skipped; 1000 and 59999 are both kept.
    if (!uid || *uid < kFirstRegularUid || *uid > kLastRegularUid) return;
    // Only the shell's suffix is checked, so "/usr/sbin/nologin" and "/bin/false" are skipped,
    // while an empty shell field is kept.
    if (fields[6].ends_with("nologin") || fields[6].ends_with("false")) return;
    LocalUser user;
    user.username = std::string(fields[0]);
    // `split` always gives at least one piece, so `front()` has something to read; "Ann Lee,Room
    // 4,," gives "Ann Lee".
    user.full_name = std::string(trim(split(fields[4], ',').front()));
    if (user.full_name.empty()) user.full_name = user.username;
    user.uid = *uid;
    user.administrator = admins.contains(user.username);
    user.signed_in = signed_in_user && *signed_in_user == user.username;
    // Asked of the account service afterwards (`local_users`).
    user.automatic_login = false;
    users.push_back(std::move(user));
  });
  return users;
}

std::vector<LocalUser> read_local_users(const std::filesystem::path& etc,
                                        const std::optional<std::string>& signed_in_user) {
  const auto passwd = read_file(etc / "passwd");
  // Without passwd there are no accounts; a missing group file only means nobody is an
  // administrator.
  if (!passwd) return {};
  const auto group = read_file(etc / "group");
  return parse_local_users(*passwd, group ? std::optional<std::string_view>(*group) : std::nullopt, signed_in_user);
}

std::vector<LocalUser> local_users(const AutomaticLoginQuery& query) {
  // With USER unset, no account is marked as signed in.
  const char* user = std::getenv("USER");
  auto users = read_local_users(system_paths::etc(), user ? std::optional<std::string>(user) : std::nullopt);
  for (LocalUser& account : users) {
    const auto enabled = query(account.username);
    // A query that fails leaves automatic login off for that account.
    account.automatic_login = enabled.value_or(false);
  }
  return users;
}

std::vector<LocalUser> local_users() { return local_users(os_actions::users::automatic_login); }

}  // namespace settings::catalogues::queries
