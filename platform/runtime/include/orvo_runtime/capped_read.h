#pragma once
// Reads a whole small file without ever holding more than a limit: at most `cap` + 1 bytes are
// read, and a file longer than `cap` is an invalid-data error. A missing file is not-found.
//
// Only a regular file is read. The path is opened without blocking, so a FIFO or a device in its
// place never holds the caller (a FIFO with no writer would wait forever, /dev/zero never ends);
// a directory answers "Is a directory", anything else that is not a regular file is invalid data.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "orvo_runtime/io_error.h"

namespace orvo_runtime {

std::expected<std::string, IoError> read_capped(const std::filesystem::path& path, std::size_t cap);

// The same for a file the program reads but does not own (a system table, a desktop entry, a sysfs
// or /proc value, a script it was given): the text, or none when the file is missing or cannot be
// read. A file that is there and is not read (not a regular file, larger than `cap`, a read error)
// is named in the log with `what` ("os-release", "desktop entry"), so that a damaged system shows
// up there, and the caller treats it as it treats a missing one.
std::optional<std::string> read_foreign(const std::filesystem::path& path, std::size_t cap, std::string_view what);


// What tells one version of a file from another without reading it (device, inode, size, change
// time), so that what was made of a file can be kept until the file changes; none when it is missing
// or cannot be looked at.
struct FileStamp {
  std::filesystem::path path;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

}  // namespace orvo_runtime
