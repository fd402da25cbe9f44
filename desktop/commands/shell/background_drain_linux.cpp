// One thread, started with the first pipe, polls every handed-over pipe together with an
// eventfd that announces new ones. It is never stopped: the process ends it.
#include "commands/shell/background_drain.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace cv::commands {
namespace {

class Drainer {
 public:
  void add(int fd) {
    {
      std::lock_guard lock(mutex_);
      if (!started_) {
        wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        try {
          std::thread([this] { run(); }).detach();
          started_ = true;
        } catch (const std::system_error&) {
          // No thread for it: closing is all that is left, as before there was one.
          ::close(fd);
          return;
        }
      }
      incoming_.push_back(fd);
      ++count_;
    }
    if (wake_fd_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    }
  }

  std::size_t count() const { return count_.load(); }

 private:
  void run() {
    std::vector<int> pipes;
    std::vector<pollfd> fds;
    char buffer[8192];
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        pipes.insert(pipes.end(), incoming_.begin(), incoming_.end());
        incoming_.clear();
      }
      fds.clear();
      // Slot 0 is the wake-up source; poll skips it when there is none (fd -1), and then
      // new pipes are picked up on a short interval instead.
      fds.push_back({wake_fd_, POLLIN, 0});
      for (int fd : pipes) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), wake_fd_ >= 0 ? -1 : 100) < 0) {
        if (errno != EINTR) ::usleep(50'000);
        continue;
      }
      if (wake_fd_ >= 0 && fds[0].revents != 0) {
        std::uint64_t ignored = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &ignored, sizeof ignored);
      }
      std::vector<int> still_open;
      for (std::size_t i = 1; i < fds.size(); ++i) {
        const int fd = fds[i].fd;
        bool open = true;
        if (fds[i].revents != 0) {
          // The pipes are non-blocking: read what is there, stop at the first short answer.
          for (int reads = 0; reads < 16; ++reads) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            open = false;  // end of stream, or an error that ends reading the same way
            break;
          }
        }
        if (open) {
          still_open.push_back(fd);
        } else {
          ::close(fd);
          --count_;
        }
      }
      pipes.swap(still_open);
    }
  }

  std::mutex mutex_;
  std::vector<int> incoming_;
  std::atomic<std::size_t> count_{0};
  bool started_ = false;
  int wake_fd_ = -1;
};

// Never destroyed: the thread may still be polling while static objects are torn down.
Drainer& drainer() {
  static Drainer* d = new Drainer();
  return *d;
}

}  // namespace

void drain_in_background(std::intptr_t read_end) { drainer().add(static_cast<int>(read_end)); }

std::size_t pipes_in_background_drain() { return drainer().count(); }

}  // namespace cv::commands
