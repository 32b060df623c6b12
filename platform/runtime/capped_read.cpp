/*
 * Reads small files with a size bound, reads only regular files, and records a file's identity
 * without reading it. read_capped checks the path with stat, opens it, checks the open descriptor
 * again with fstat, then reads through a 64 KiB stack buffer until end of file or cap + 1 bytes.
 * read_foreign wraps read_capped and turns every error into none. file_stamp takes all its fields
 * from one stat call.
 */
#include "orvo_runtime/capped_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

#include "orvo_log/log.h"

namespace orvo_runtime {
namespace {

constexpr std::string_view kNotRegular = "not a regular file";

// Why a file of this type is not read; none for a regular file.
std::optional<IoError> refuse_type(mode_t mode) {
  // A directory gets EISDIR's errno error; FIFOs, sockets and devices all get the same
  // invalid-data text.
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return IoError::from_errno(EISDIR);
  return IoError::invalid_data(std::string(kNotRegular));
}

}  // namespace

std::expected<std::string, IoError> read_capped(const std::filesystem::path& path, std::size_t cap) {
  // Looked at before opening, since opening some devices already does something; checked again on
  // the open descriptor in case the path changed in between.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(IoError::from_errno(errno));
  if (auto refused = refuse_type(info.st_mode)) return std::unexpected(std::move(*refused));
  // O_NONBLOCK keeps open from waiting on a FIFO with no writer, O_NOCTTY keeps a terminal from
  // becoming the controlling terminal, and O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(IoError::from_errno(errno));
  if (::fstat(fd, &info) != 0) {
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd);
    return std::unexpected(IoError::from_errno(error));
  }
  if (auto refused = refuse_type(info.st_mode)) {
    ::close(fd);
    return std::unexpected(std::move(*refused));
  }
  std::string bytes;
  // The one byte past cap tells an exact fit from an overflow: with cap 100 the limit is 101, so a
  // 100-byte file ends at 100 and is returned, while a 150-byte file stops at 101 and fails below.
  const std::size_t limit = cap + 1;
  char buffer[65536];
  while (bytes.size() < limit) {
    // Never asks for more than the bytes still allowed, so bytes never grows past limit.
    const std::size_t want = std::min(sizeof buffer, limit - bytes.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is retried, not reported.
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(IoError::from_errno(error));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (bytes.size() > cap) {
    return std::unexpected(IoError::invalid_data("the file is larger than " + std::to_string(cap) + " bytes"));
  }
  return bytes;
}

std::optional<std::string> read_foreign(const std::filesystem::path& path, std::size_t cap, std::string_view what) {
  auto text = read_capped(path, cap);
  if (text) return std::move(*text);
  // Not-found stays silent, since a missing file is an ordinary answer; any other error is logged.
  if (text.error().kind != IoErrorKind::NotFound) {
    orvo_log::warn("a file could not be read and is treated as unreadable",
                   {{"file", std::string(what)}, {"path", path.native()}, {"error", text.error().text}});
  }
  return std::nullopt;
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{path, static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                   static_cast<long long>(info.st_size),
                   static_cast<long long>(info.st_ctim.tv_sec) * 1'000'000'000LL + info.st_ctim.tv_nsec};
}

}  // namespace orvo_runtime
