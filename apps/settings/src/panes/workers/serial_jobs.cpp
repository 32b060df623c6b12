/*
 * Appends jobs under one lock and starts a worker only when none is draining. That worker runs
 * them in order and clears the flag once the queue is empty.
 */
#include "panes/workers/serial_jobs.h"

#include "orvo_log/log.h"
#include "panes/workers/worker_start.h"

namespace settings::panes::workers {

void SerialJobs::queue(std::function<void()> job, std::function<void(const std::string&)> could_not_start) {
  {
    std::lock_guard guard(lock_);
    jobs_.push_back(Job{std::move(job), std::move(could_not_start)});
    if (draining_) return;
    draining_ = true;
  }
  // Started outside the lock, so the new worker's drain can take the lock at once.
  auto started = start_worker(thread_name_, [this] { drain(); });
  if (started) return;
  orvo_log::warn("could not start a worker", {{"thread", thread_name_}, {"error", started.error()}});
  std::deque<Job> refused;
  {
    std::lock_guard guard(lock_);
    // Takes every queued job, including any queued by others while this start was tried, and
    // refuses each one on this thread.
    refused.swap(jobs_);
    draining_ = false;
  }
  for (auto& refused_job : refused) refused_job.could_not_start(started.error());
}

bool SerialJobs::idle() {
  std::lock_guard guard(lock_);
  return !draining_;
}

void SerialJobs::drain() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard guard(lock_);
      if (jobs_.empty()) {
        draining_ = false;
        return;
      }
      job = std::move(jobs_.front().run);
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace settings::panes::workers
