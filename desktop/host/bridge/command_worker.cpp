/*
 * Runs posted jobs one at a time, in the order posted, on a single detached thread. The thread and
 * the object share a State: a mutex-guarded job queue, a wake signal and a stop flag. The
 * destructor only sets the flag and empties the queue, so the thread may outlive the object.
 */
#include "host/bridge/command_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace cv::host {

struct CommandWorker::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
};

namespace {

void run_jobs(const std::shared_ptr<CommandWorker::State>& state) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(state->mutex);
      // The stop flag is checked before the queue, so once stopping is set no further job starts,
      // even if one was queued.
      state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
      if (state->stopping) return;
      job = std::move(state->jobs.front());
      state->jobs.pop_front();
    }
    job();
  }
}

}  // namespace

CommandWorker::CommandWorker() : state_(std::make_shared<State>()) {
  // The thread holds its own shared_ptr to the state, so the mutex and queue stay valid after the
  // worker is destroyed.
  std::thread([state = state_] { run_jobs(state); }).detach();
}

CommandWorker::~CommandWorker() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->jobs.clear();
  }
  state_->wake.notify_all();
}

void CommandWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    // Once the destructor has run, a posted job is dropped and never runs.
    if (state_->stopping) return;
    state_->jobs.push_back(std::move(job));
  }
  state_->wake.notify_one();
}

}  // namespace cv::host
