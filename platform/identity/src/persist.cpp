/*
 * Reads and writes the device key pair file: a 32-byte seed followed by the 32-byte public key
 * derived from it, 64 bytes in all. Writing derives the public key, creates a missing parent
 * directory as owner-only, and passes the bytes to the atomic file writer with mode 0600. Reading
 * accepts only a regular file of exactly 64 bytes whose stored public key matches the one derived
 * from its seed. Both directions stage the key bytes in a buffer that is zeroed when it goes out
 * of scope.
 */
#include "orvo_identity/persist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "orvo_runtime/atomic_file.h"

namespace orvo_user_identity::persist {
namespace {

// Zeroed on destruction, so every return path clears the key copy; one byte larger than the file
// so the reader can tell an oversized file from an exact one.
struct WipedBuffer {
  std::array<std::uint8_t, kDeviceKeyFileSize + 1> bytes{};
  ~WipedBuffer() { sodium_memzero(bytes.data(), bytes.size()); }
};

}  // namespace

std::expected<DeviceSigningKey, PersistError> read_device_key(const std::filesystem::path& path) {
  // Read here rather than through the capped reader so that the key only ever sits in a wiped
  // buffer; opened without waiting, and only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // strerror is called before anything else can change errno.
  if (fd < 0) return std::unexpected(PersistError{std::string("could not read device key pair: ") + std::strerror(errno)});
  struct stat info {};
  // Checking the open descriptor rather than the path means the checked file is the file that gets
  // read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(PersistError{"could not read device key pair: not a regular file"});
  }
  WipedBuffer buffer;
  std::size_t size = 0;
  // Loops until the 65-byte buffer is full or end of file, because a single read may return fewer
  // bytes; a read interrupted by a signal is retried.
  while (size < buffer.bytes.size()) {
    const ssize_t n = ::read(fd, buffer.bytes.data() + size, buffer.bytes.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved before close, which could overwrite errno.
      const int error = errno;
      ::close(fd);
      return std::unexpected(PersistError{std::string("could not read device key pair: ") + std::strerror(error)});
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A 12-byte file reports "12 bytes"; any file of 65 or more bytes stops the loop at 65 and is
  // reported as "more than 64", since the rest is never read.
  if (size != kDeviceKeyFileSize) {
    const std::string found = size > kDeviceKeyFileSize ? "more than 64" : std::to_string(size);
    return std::unexpected(PersistError{"device key pair has " + found + " bytes, expected 64"});
  }
  Seed seed(std::span<const std::uint8_t, 32>(buffer.bytes.data(), 32));
  PublicKey stored;
  std::copy(buffer.bytes.begin() + 32, buffer.bytes.begin() + 64, stored.bytes.begin());
  // Flipping any bit of the stored public key, or of the seed, makes the derived and stored keys
  // differ.
  if (ed25519::public_key(seed) != stored) return std::unexpected(PersistError{"device key pair is damaged"});
  return DeviceSigningKey(std::move(seed), stored);
}

std::expected<void, PersistError> write_device_key(const std::filesystem::path& path, const Seed& seed) {
  const auto parent = path.parent_path();
  std::error_code ec;
  // An existing parent keeps its permissions; only the last directory of a newly created path is
  // set to 0700.
  if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
    std::filesystem::create_directories(parent, ec);
    if (ec) return std::unexpected(PersistError{"could not create " + parent.string() + ": " + ec.message()});
    ::chmod(parent.c_str(), 0700);
  }
  const PublicKey key = ed25519::public_key(seed);
  WipedBuffer buffer;
  std::copy(seed.view().begin(), seed.view().end(), buffer.bytes.begin());
  std::copy(key.bytes.begin(), key.bytes.end(), buffer.bytes.begin() + 32);
  // Covers exactly the 64 file bytes and leaves out the spare byte.
  const std::string_view bytes(reinterpret_cast<const char*>(buffer.bytes.data()), kDeviceKeyFileSize);
  auto written = atomic_file::write(path, bytes, 0600);
  // The writer's error text is passed through unchanged.
  if (!written) return std::unexpected(PersistError{written.error()});
  return {};
}

}  // namespace orvo_user_identity::persist
