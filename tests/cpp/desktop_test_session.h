#pragma once
// Support for the desktop tests that need a real X server: a UI main loop on the test's
// thread with the command body on a worker (as the host runs them), the entry-window
// fixture, and a temporary application-data folder.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/command_outcome.h"
#include "commands/ui_thread.h"
#include "temp_folder.h"

namespace cv::commands::testing {

inline bool have_display() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

// Runs the main loop for a while (or until `done` says so), serving clipboard requests.
inline void pump_ui(std::chrono::milliseconds span, const std::function<bool()>& done = {}) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (done && done()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Installs a runner that hands functions to this thread's main loop, like the host's.
class UiThreadHost {
 public:
  UiThreadHost() {
    set_ui_thread_runner([](const std::function<void()>& fn) {
      struct Call {
        const std::function<void()>* fn;
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
      } call{&fn, {}, {}, false};
      g_idle_add(
          [](gpointer p) -> gboolean {
            auto* c = static_cast<Call*>(p);
            (*c->fn)();
            std::lock_guard lock(c->m);
            c->done = true;
            c->cv.notify_all();
            return G_SOURCE_REMOVE;
          },
          &call);
      std::unique_lock lock(call.m);
      call.cv.wait(lock, [&] { return call.done; });
    });
  }
  ~UiThreadHost() { set_ui_thread_runner(nullptr); }

  // Runs `body` on a worker thread while this thread keeps the main loop going.
  CommandOutcome run(const std::function<CommandOutcome()>& body) {
    std::atomic<bool> finished{false};
    CommandOutcome outcome;
    std::thread worker([&] {
      outcome = body();
      finished = true;
    });
    pump_ui(std::chrono::seconds(60), [&] { return finished.load(); });
    worker.join();
    return outcome;
  }
};

inline std::string entry_window_exe() { return std::string(CV_BINARY_DIR) + "/fixtures/cv_entry_window"; }

// The cv_entry_window fixture: a window with a known title and a focused text entry.
// `exe` may name a copy of the fixture under another file name.
class EntryWindow {
 public:
  explicit EntryWindow(const std::string& title, const std::string& exe = entry_window_exe()) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl(exe.c_str(), exe.c_str(), title.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
  }
  ~EntryWindow() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
  }

  pid_t pid() const { return pid_; }

  // Waits (serving the main loop) for an output line that satisfies `want`.
  std::optional<std::string> wait_line(const std::function<bool(const std::string&)>& want,
                                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::optional<std::string> found;
    pump_ui(limit, [&] {
      read_available();
      for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        last_text_ = line.rfind("text:", 0) == 0 ? line.substr(5) : last_text_;
        if (want(line)) {
          found = line;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // Waits for the entry to hold exactly `text`; answers the last text seen.
  std::string wait_text(const std::string& text) {
    wait_line([&](const std::string& l) { return l == "text:" + text; });
    return last_text_;
  }

 private:
  void read_available() {
    char chunk[4096];
    for (ssize_t n; (n = read(out_, chunk, sizeof chunk)) > 0;) buffer_.append(chunk, static_cast<std::size_t>(n));
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::string last_text_;
};

// Points XDG_DATA_HOME at a fresh folder for the test's lifetime.
class TempDataHome {
 public:
  TempDataHome() {
    if (const char* old = std::getenv("XDG_DATA_HOME")) previous_ = old;
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  }
  ~TempDataHome() {
    if (previous_) {
      setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path app_dir() const { return dir_ / "com.corvane.studio"; }

 private:
  test_support::TempFolder folder_{"cv-data-home"};
  const std::filesystem::path dir_ = folder_.path();
  std::optional<std::string> previous_;
};

}  // namespace cv::commands::testing
