/*
 * Runs xdg-open on a detached thread, with stdin taken from /dev/null and default signal handling,
 * then polls it every 50 ms for up to five seconds. Exit status 0 is success and any other end is
 * failure. A process still running at the deadline counts as success, and the thread then waits to
 * reap it.
 */
#include "host/services/opener.h"

#include "base/host_signals_linux.h"

#include <fcntl.h>
#include <spawn.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace cv::host {

void launch_system_opener(const std::string& target, std::function<void(std::optional<std::string>)> done) {
  // xdg-open gets the address as one argument: no shell ever sees it.
  std::thread([target, done = std::move(done)] {
    const char* argv[] = {"xdg-open", target.c_str(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin comes from /dev/null, so the opener cannot read the host's input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The host ignores SIGPIPE; the opener and the programs it starts must not.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    commands::reset_child_signals(attr);
    // posix_spawnp searches PATH for xdg-open; rc is the error number itself, not errno.
    const int rc = posix_spawnp(&pid, "xdg-open", &actions, &attr, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      done("failed to run xdg-open: " + std::string(strerror(rc)));
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t r = waitpid(pid, &status, WNOHANG);
      // While the child runs, waitpid returns 0; only a result equal to pid ends the loop early.
      if (r == pid) {
        // A child ended by a signal fails here as well.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
          done(std::nullopt);
        } else {
          done("xdg-open failed to open " + target);
        }
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The success reply is sent before the blocking reap, so the caller does not wait for the
    // handler to finish.
    done(std::nullopt);
    waitpid(pid, nullptr, 0);  // reap it whenever it ends
  }).detach();
}

}  // namespace cv::host
