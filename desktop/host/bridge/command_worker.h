#pragma once
// One dedicated thread that runs host command bodies strictly one at a time, in arrival
// order, so a long shell command never freezes the window. Each job hands its completion
// back to the UI thread itself (CallAfter).
#include <functional>
#include <memory>

namespace cv::host {

class CommandWorker {
 public:
  CommandWorker();
  // Does not wait for a running job (it may be blocked in a child process and the
  // process is on its way out); queued jobs are dropped.
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  void post(std::function<void()> job);

  struct State;

 private:
  std::shared_ptr<State> state_;  // shared with the thread, which may outlive this object
};

}  // namespace cv::host
