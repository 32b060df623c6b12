#pragma once
// Small readers for the one-value text files of sysfs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace os_actions::sysfs {

// A value file holds at most a page; anything longer is not one.
inline constexpr std::size_t kMaxValueBytes = 64 * 1024;

// The file's content without trailing white space; none when it cannot be read (missing, not a
// regular file, longer than kMaxValueBytes).
std::optional<std::string> read_trimmed(const std::filesystem::path& path);
// The file's content as an unsigned decimal number; none when unreadable or not a number.
std::optional<std::uint32_t> read_u32(const std::filesystem::path& path);

// The entries of a directory, sorted by path; none when it cannot be listed (missing, not a
// directory, unreadable, or failing part-way). Never throws, whatever is at the path.
std::optional<std::vector<std::filesystem::path>> sorted_entries(const std::filesystem::path& dir);

// Whether anything is at `path`: a file, a directory, or a link even when it leads nowhere or into
// a loop. A path that cannot be looked at counts as there, so that reading it reports it unreadable
// rather than missing. Never throws.
bool present(const std::filesystem::path& path);

}  // namespace os_actions::sysfs
