#pragma once
// Follows the display service (the compositor's side of the layout) coming and going, for a page
// that stays open. The service announces itself with its process id in
// `DisplayTransaction::announcement_path()`; one thread waits in poll on the kernel's notices of
// that file (written, replaced, removed) and of the announced process's end, and calls `changed`
// for each. While nothing happens the thread sleeps and costs nothing.
//
// `changed` runs on the watch's thread: keep it short (set a flag, wake a loop); whether the
// service runs now is `DisplayTransaction::service_running()`. It is never called after the
// watch is dropped.
#include <functional>
#include <memory>

namespace settings_store::hardware {

class DisplayServiceWatch {
 public:
  explicit DisplayServiceWatch(std::function<void()> changed);
  ~DisplayServiceWatch();
  DisplayServiceWatch(const DisplayServiceWatch&) = delete;
  DisplayServiceWatch& operator=(const DisplayServiceWatch&) = delete;

  // Whether the watch runs (false when the kernel refused its notices).
  bool watching() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace settings_store::hardware
