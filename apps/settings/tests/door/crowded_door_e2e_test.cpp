// Two other processes hold every connection the door lets them wait with, silent or sending half a
// request, and as many places as they may have once answered: a third client with a whole request
// is still let in and answered, every time.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "offscreen_app.h"
#include "orvo_ui/action_door.h"

namespace settings::door_tests {
namespace {

// Connections held by a process of its own (a forked child, which makes only plain system calls):
// first `answered` ones that each sent a request, had its answer and then say nothing, then
// `waiting` ones that send `opening` (nothing, or half a request) and no more. The child then
// connects once more and is turned away, its process being at its half of the lobby: so the door
// has taken every one before. It holds them until the object goes.
class HeldConnections {
 public:
  HeldConnections(const std::filesystem::path& socket, int answered, int waiting, const char* opening) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(release) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      char held = hold(address, answered, waiting, opening) ? 1 : 0;
      (void)!::write(ready[1], &held, 1);
      char end;
      (void)!::read(release[0], &end, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    ready_fd_ = ready[0];
    release_fd_ = release[1];
  }
  ~HeldConnections() {
    if (release_fd_ >= 0) ::close(release_fd_);
    if (ready_fd_ >= 0) ::close(ready_fd_);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  HeldConnections(const HeldConnections&) = delete;
  HeldConnections& operator=(const HeldConnections&) = delete;

  // Whether the child holds them all (at most 30 s to set up).
  bool held() const {
    if (pid_ <= 0) return false;
    pollfd pfd{ready_fd_, POLLIN, 0};
    char held = 0;
    return ::poll(&pfd, 1, 30'000) == 1 && ::read(ready_fd_, &held, 1) == 1 && held == 1;
  }

 private:
  static int connect_to(const sockaddr_un& address) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }
  static bool send_text(int fd, const char* text) {
    const std::size_t length = std::strlen(text);
    return ::send(fd, text, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
  }
  // Whether a whole line comes within 20 s.
  static bool line_comes(int fd) {
    char byte = 0;
    while (byte != '\n') {
      pollfd pfd{fd, POLLIN, 0};
      if (::poll(&pfd, 1, 20'000) != 1 || ::recv(fd, &byte, 1, 0) != 1) return false;
    }
    return true;
  }
  static bool hold(const sockaddr_un& address, int answered, int waiting, const char* opening) {
    for (int i = 0; i < answered; ++i) {
      const int fd = connect_to(address);
      if (fd < 0 || !send_text(fd, "{}\n") || !line_comes(fd)) return false;
    }
    for (int i = 0; i < waiting; ++i) {
      const int fd = connect_to(address);
      if (fd < 0 || (*opening != '\0' && !send_text(fd, opening))) return false;
    }
    const int extra = connect_to(address);
    return extra >= 0 && line_comes(extra);
  }

  pid_t pid_ = -1;
  int ready_fd_ = -1;
  int release_fd_ = -1;
};

TEST(CrowdedDoor, AThirdClientIsAnsweredWhileTwoProcessesHoldEveryConnectionTheyMay) {
  OffscreenApp app;
  ASSERT_TRUE(app.start()) << app.process().err();
  const auto socket = app.runtime() / "so.orvo.settings.actions.sock";
  struct Layout {
    const char* name;
    int answered;
    const char* opening;
  };
  // Each process at its half: 32 waiting (64 in all, the whole lobby), and in the last layout 8
  // answered ones too (16, every place).
  const Layout layouts[] = {{"silent", 0, ""}, {"half a request", 0, "{\"request\":"}, {"answered and silent", 8, ""}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    HeldConnections first(socket, layout.answered, 32, layout.opening);
    HeldConnections second(socket, layout.answered, 32, layout.opening);
    ASSERT_TRUE(first.held());
    ASSERT_TRUE(second.held());
    for (int attempt = 0; attempt < 3; ++attempt) {
      SCOPED_TRACE(attempt);
      ToolRun tree = app.tool({"tree"});
      EXPECT_EQ(tree.status, 0) << tree.err;
    }
  }
}

}  // namespace
}  // namespace settings::door_tests
