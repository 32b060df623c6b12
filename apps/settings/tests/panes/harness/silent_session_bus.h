#pragma once
// A desktop keyring that does not answer, for tests that hold a caller on its way to it.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orvo_testing/scoped_env.h"

namespace settings::panes::testing {

// A session bus that takes connections and never answers them: whatever asks the desktop keyring
// waits there until the test lets it go; then it finds no keyring and reads the vault's key from its
// own file.
class SilentSessionBus {
 public:
  SilentSessionBus() {
    char pattern[] = "/tmp/orvo-silent-bus-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    path_ = dir_ / "bus";
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    listening_ = listener_ >= 0 &&
                 ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listener_, 64) == 0;
    if (listening_) acceptor_ = std::thread([this] { hold_callers(); });
    address_.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path_.string());
  }
  ~SilentSessionBus() {
    release();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SilentSessionBus(const SilentSessionBus&) = delete;
  SilentSessionBus& operator=(const SilentSessionBus&) = delete;

  bool listening() const { return listening_; }
  // How many callers it holds now: each one waits for the keyring.
  std::size_t callers() {
    std::lock_guard lock(mutex_);
    return held_.size();
  }

  // The bus goes: the callers held are hung up on, and later ones find no bus.
  void release() {
    {
      std::lock_guard lock(mutex_);
      if (released_) return;
      released_ = true;
    }
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    if (listener_ >= 0) ::close(listener_);
    std::lock_guard lock(mutex_);
    for (const int fd : held_) ::close(fd);
    held_.clear();
  }

 private:
  void hold_callers() {
    while (true) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0 && errno == EINTR) continue;
      if (fd < 0) return;
      std::lock_guard lock(mutex_);
      if (released_) {
        ::close(fd);
        return;
      }
      held_.push_back(fd);
    }
  }

  std::filesystem::path dir_;
  std::filesystem::path path_;
  int listener_ = -1;
  bool listening_ = false;
  std::thread acceptor_;
  std::mutex mutex_;
  bool released_ = false;
  std::vector<int> held_;
  std::optional<orvo_testing::ScopedEnv> address_;
};

}  // namespace settings::panes::testing
