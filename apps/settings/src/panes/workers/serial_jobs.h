#pragma once
// Jobs that run one after another, in the order queued, on one named worker that runs only while
// jobs are queued. When the worker cannot be started, no job runs on the caller's thread (the jobs
// may wait on a keyring or a lock the interface thread must never wait for): each job queued is told
// why through its `could_not_start` instead, before `queue` returns (a job the worker takes is
// never refused later).
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace settings::panes::workers {

class SerialJobs {
 public:
  explicit SerialJobs(std::string thread_name) : thread_name_(std::move(thread_name)) {}
  SerialJobs(const SerialJobs&) = delete;
  SerialJobs& operator=(const SerialJobs&) = delete;

  void queue(std::function<void()> job, std::function<void(const std::string&)> could_not_start);
  // No job is queued or running.
  bool idle();

 private:
  struct Job {
    std::function<void()> run;
    std::function<void(const std::string&)> could_not_start;
  };
  // Runs the queued jobs until none is left; only one caller drains at a time.
  void drain();

  const std::string thread_name_;
  std::mutex lock_;
  std::deque<Job> jobs_;
  bool draining_ = false;
};

}  // namespace settings::panes::workers
