#pragma once
// A path that another program has made unreadable, for testing the readers that must take it as
// such: a link in a loop, a file behind a directory that may not be searched, a link whose file has
// gone.
//
// Root reads and searches past file modes, and the tests run as root in CI: while a path "behind a
// locked directory" lives, the calling thread gives up the two capabilities that allow it
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) from its effective set and takes them back after, so the
// lock holds for root as it does for anyone else. Other threads keep theirs.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace orvo_testing {

enum class Unreadable { Loop, PermissionDenied, Vanished };

inline constexpr Unreadable kEveryUnreadable[] = {Unreadable::Loop, Unreadable::PermissionDenied, Unreadable::Vanished};

inline std::string_view to_string(Unreadable way) {
  switch (way) {
    case Unreadable::Loop: return "symlink loop";
    case Unreadable::PermissionDenied: return "permission denied";
    case Unreadable::Vanished: return "vanished";
  }
  return "?";
}

class UnreadablePath {
 public:
  // Puts the unreadable thing at `path` (its directory must exist); a locked directory or a gone
  // file is named after it with ".locked" or ".gone" added.
  UnreadablePath(std::filesystem::path path, Unreadable way) : path_(std::move(path)), way_(way) {
    namespace fs = std::filesystem;
    const std::string name = path_.filename().string();
    std::error_code ec;
    fs::remove(path_, ec);
    switch (way_) {
      case Unreadable::Loop: fs::create_symlink(name, path_, ec); break;
      case Unreadable::PermissionDenied:
        locked_ = path_.parent_path() / (name + ".locked");
        fs::create_directories(locked_, ec);
        fs::create_symlink(name + ".locked/" + name, path_, ec);
        ::chmod(locked_.c_str(), 0);
        drop_file_mode_override();
        break;
      case Unreadable::Vanished: fs::create_symlink(name + ".gone", path_, ec); break;
    }
  }
  ~UnreadablePath() {
    restore_file_mode_override();
    if (!locked_.empty()) ::chmod(locked_.c_str(), 0700);
  }
  UnreadablePath(const UnreadablePath&) = delete;
  UnreadablePath& operator=(const UnreadablePath&) = delete;

  // Whether looking at the path fails as intended (false where the system would not lock root out,
  // for instance when the capabilities cannot be changed): the test then has nothing to show.
  bool holds() const {
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0) return false;
    switch (way_) {
      case Unreadable::Loop: return errno == ELOOP;
      case Unreadable::PermissionDenied: return errno == EACCES;
      case Unreadable::Vanished: return errno == ENOENT;
    }
    return false;
  }

 private:
  static constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

  static bool capabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
  }

  void drop_file_mode_override() {
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false) || (data[0].effective & kOverrides) == 0) return;
    dropped_ = data[0].effective & kOverrides;
    data[0].effective &= ~kOverrides;
    if (!capabilities(data, true)) dropped_ = 0;
  }

  void restore_file_mode_override() {
    if (dropped_ == 0) return;
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false)) return;
    data[0].effective |= dropped_;
    capabilities(data, true);
  }

  std::filesystem::path path_;
  Unreadable way_;
  std::filesystem::path locked_;
  unsigned dropped_ = 0;
};

}  // namespace orvo_testing
