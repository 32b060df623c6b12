/*
 * Reads sysfs value files through a capped read, turning every failure into an empty optional,
 * never an exception.
 */
#include "sysfs.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "orvo_runtime/capped_read.h"

namespace os_actions::sysfs {

std::optional<std::string> read_trimmed(const std::filesystem::path& path) {
  auto read = orvo_runtime::read_foreign(path, kMaxValueBytes, "sysfs value");
  if (!read) return std::nullopt;
  std::string text = std::move(*read);
  // Only trailing white space is dropped; a leading space stays, so read_u32 rejects " 5" because
  // from_chars does not skip it.
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

std::optional<std::uint32_t> read_u32(const std::filesystem::path& path) {
  const auto text = read_trimmed(path);
  if (!text || text->empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // Rejects trailing text and overflow: for "12abc", end stops before "abc"; "4294967296" gives
  // result_out_of_range.
  if (ec != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  return value;
}

std::optional<std::vector<std::filesystem::path>> sorted_entries(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> entries;
  std::error_code ec;
  // The error_code forms of construction and increment keep the loop from throwing; an error
  // part-way ends it and discards the entries gathered.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  if (ec) return std::nullopt;
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool present(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace os_actions::sysfs
