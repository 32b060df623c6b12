/*
 * The constructor opens a nonblocking inotify instance and an eventfd. It watches the
 * announcement's grandparent folder for the folder's creation and the folder itself for the file,
 * then starts one thread. That thread polls the stop eventfd, the inotify descriptor and, while
 * one is open, a pidfd of the announced process. A notice about the file re-reads the announcement
 * and reopens the pidfd, and a readable pidfd means the process ended; both call changed. State's
 * destructor wakes the thread and joins it before closing any descriptor.
 */
#include "settings_store/display_service_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#include "orvo_log/log.h"
#include "orvo_runtime/named_thread.h"
#include "settings_store/display_transaction.h"

namespace settings_store::hardware {

namespace {

namespace fs = std::filesystem;

// IN_IGNORED is not listed because the kernel reports it whenever a watch is removed, and
// take_notices relies on that.
constexpr std::uint32_t kFileEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;

// Resetting to -1 makes repeated calls, including the destructor's, close nothing twice.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

struct DisplayServiceWatch::State {
  std::function<void()> changed;
  int notices = -1;  // inotify
  int stop = -1;     // eventfd
  int process = -1;  // pidfd of the announced process
  // Watch descriptors belong to notices and go away with it, so they are never closed on their
  // own; -1 means no watch.
  int parent_watch = -1;
  int folder_watch = -1;
  fs::path file = DisplayTransaction::announcement_path();
  std::jthread thread;

  ~State() {
    if (thread.joinable()) {
      // Writing to the eventfd wakes poll so run returns. Joining before the descriptors are
      // closed keeps the thread from polling a closed descriptor.
      const std::uint64_t one = 1;
      (void)!::write(stop, &one, sizeof one);
      thread.join();
    }
    close_fd(process);
    close_fd(notices);
    close_fd(stop);
  }

  // The announcement's folder may appear only when the service first starts.
  void watch_folder() {
    // While the folder is missing, inotify_add_watch returns -1, and the call is retried when the
    // grandparent reports the folder's creation.
    if (folder_watch < 0) folder_watch = ::inotify_add_watch(notices, file.parent_path().c_str(), kFileEvents);
  }

  // Follows the end of the process the announcement names now.
  void follow_process() {
    // Without a valid announcement, or when pidfd_open fails, process stays -1 and run polls only
    // two descriptors.
    close_fd(process);
    if (auto pid = DisplayTransaction::announced_process()) {
      process = static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0));
    }
  }

  // Reads the waiting notices; answers whether one concerns the announcement.
  bool take_notices() {
    // The buffer is aligned so the cast to inotify_event below is valid.
    alignas(inotify_event) std::array<char, 4096> buffer;
    bool concerned = false;
    while (true) {
      // Because notices is nonblocking, read returns -1 once the queue is drained, so all pending
      // notices are consumed before answering.
      const ssize_t got = ::read(notices, buffer.data(), buffer.size());
      if (got <= 0) return concerned;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        const std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
        if (event->wd == parent_watch && name == file.parent_path().filename().native()) {
          watch_folder();
          concerned = true;
        } else if (event->wd == folder_watch && (event->mask & IN_IGNORED)) {
          folder_watch = -1;
          concerned = true;
        } else if (event->wd == folder_watch && name == file.filename().native()) {
          concerned = true;
        }
        // Each record is the fixed header followed by len bytes of padded name.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  void run() {
    follow_process();
    while (true) {
      std::array<pollfd, 3> fds{{{stop, POLLIN, 0}, {notices, POLLIN, 0}, {process, POLLIN, 0}}};
      const nfds_t count = process >= 0 ? 3 : 2;
      // A timeout of -1 waits without limit. With count 2 the third entry is not examined.
      if (::poll(fds.data(), count, -1) < 0) {
        if (errno == EINTR) continue;
        orvo_log::warn("display service watch stopped", {{"error", std::string(std::strerror(errno))}});
        return;
      }
      // Stop is checked first, so shutdown wins over pending notices.
      if (fds[0].revents) return;
      bool notify = false;
      if (fds[1].revents && take_notices()) {
        follow_process();
        notify = true;
      }
      if (count == 3 && fds[2].revents) {
        // A pidfd stays readable after the process ends, so it is closed to keep poll from
        // returning at once forever.
        close_fd(process);
        notify = true;
      }
      if (notify) changed();
    }
  }
};

// If either descriptor fails, no thread starts and watching() answers false; State's destructor
// closes whichever one did open.
DisplayServiceWatch::DisplayServiceWatch(std::function<void()> changed) : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.changed = std::move(changed);
  state.notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  state.stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state.notices < 0 || state.stop < 0) {
    orvo_log::warn("display service watch unavailable", {{"error", std::string(std::strerror(errno))}});
    return;
  }
  state.parent_watch =
      ::inotify_add_watch(state.notices, state.file.parent_path().parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
  state.watch_folder();
  // The reference stays valid because the unique_ptr owns State and State's destructor joins the
  // thread before the memory is freed.
  state.thread = std::jthread([&state] {
    (void)orvo_runtime::set_current_thread_name("orvo-display-watch");
    state.run();
  });
}

// Destroying State here stops and joins the thread, so changed is not called afterwards.
DisplayServiceWatch::~DisplayServiceWatch() = default;

bool DisplayServiceWatch::watching() const { return state_->thread.joinable(); }

}  // namespace settings_store::hardware
