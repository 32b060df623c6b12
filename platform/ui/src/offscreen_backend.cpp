/*
 * Renders frames into an in-memory Frame and takes events only from push. wait sleeps on an
 * eventfd, which signal() bumps, and on a signalfd for SIGTERM and SIGINT, which turn into a
 * pending quit.
 */
#include "offscreen_backend.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace orvo_ui {

OffscreenBackend::OffscreenBackend(std::uint32_t width, std::uint32_t height)
    : frame_(std::make_unique<Frame>(static_cast<int>(width), static_cast<int>(height))) {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // The loop's thread is the only one that takes these signals; threads started later inherit the mask.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // The signalfd can read only signals blocked on this thread, which is why the mask is set first.
  signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

OffscreenBackend::~OffscreenBackend() {
  if (wake_fd_ >= 0) close(wake_fd_);
  if (signal_fd_ >= 0) close(signal_fd_);
}

// Hands over the pending events and leaves them empty.
BackendEvents OffscreenBackend::take_events() { return std::exchange(pending_, {}); }

void OffscreenBackend::present(const Scene& scene, TextRenderer& text, Color background, double scale) {
  render_into(scene, text, frame_->pixels(), frame_->width(), frame_->height(), frame_->stride(), scale, background);
}

void OffscreenBackend::resize(std::uint32_t width, std::uint32_t height) {
  // Replaces the frame, so earlier pixels are gone.
  frame_ = std::make_unique<Frame>(static_cast<int>(width), static_cast<int>(height));
}

// The eventfd counter adds up, so several signals before a wait wake it only once.
void OffscreenBackend::signal() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = write(wake_fd_, &one, sizeof one);
}

void OffscreenBackend::wait(std::optional<Deadline> deadline) {
  // Pending events or a quit return at once, without sleeping.
  if (!pending_.events.empty() || pending_.quit) return;
  int timeout = -1;
  if (deadline) {
    Deadline now = Deadline::now();
    if (*deadline <= now) return;
    std::int64_t ms = (deadline->secs - now.secs) * 1000 +
                      (static_cast<std::int64_t>(deadline->nanos) - static_cast<std::int64_t>(now.nanos)) / 1'000'000;
    // Adding 1 keeps the poll from ending just before the deadline: 2.5 ms ahead gives a timeout
    // of 3. Waits are capped at a minute.
    timeout = static_cast<int>(std::clamp<std::int64_t>(ms + 1, 0, 60'000));
  }
  pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {signal_fd_, POLLIN, 0}};
  int ready = poll(fds, 2, timeout);
  if (ready <= 0) return;
  if (fds[0].revents & POLLIN) {
    std::uint64_t count;
    // Reading resets the counter, so the next wait blocks again.
    [[maybe_unused]] auto n = read(wake_fd_, &count, sizeof count);
  }
  if (fds[1].revents & POLLIN) (void)take_signal();
}

bool OffscreenBackend::take_signal() {
  signalfd_siginfo info;
  // Returns false when the fd is not open or no signal is waiting, since the read does not block.
  if (signal_fd_ < 0 || read(signal_fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return false;
  pending_.quit = true;
  signalled_ = true;
  return true;
}

bool OffscreenBackend::quit_signalled() {
  // The fd is looked at only until a signal has been seen.
  if (!signalled_) (void)take_signal();
  return signalled_;
}

}  // namespace orvo_ui
