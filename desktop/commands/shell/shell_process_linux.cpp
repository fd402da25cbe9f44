// Runs `/bin/sh -c <command>` in a process group of its own with stdin on /dev/null,
// reading both output pipes on this thread with poll(). At the time limit the whole
// group is killed. After sh has ended, output is read for a short grace only, so a
// background process (or a setsid grandchild) that keeps a pipe open cannot hold the
// answer; what it writes later is read and dropped by the background drainer.
#include "base/command_outcome.h"
#include "base/host_signals_linux.h"
#include "commands/exit_cleanup.h"
#include "commands/shell/background_drain.h"
#include "commands/shell/shell_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <vector>

extern char** environ;

namespace cv::commands {
namespace {

using Clock = std::chrono::steady_clock;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct OutputPipe {
  int read_fd = -1;
  int write_fd = -1;
  PipeCapture capture;
};

bool open_pipe(OutputPipe& p) {
  int fds[2];
  // Close-on-exec everywhere: children started by other threads must not inherit them.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  p.read_fd = fds[0];
  p.write_fd = fds[1];
  // The child's end must block like an ordinary stdout.
  ::fcntl(p.write_fd, F_SETFL, ::fcntl(p.write_fd, F_GETFL) & ~O_NONBLOCK);
  return true;
}

// Reads what is there without blocking; closes the pipe at end of stream or on an error.
// A bounded number of reads per call, so a child that writes without pause cannot keep
// us from checking the clock.
void drain_ready(OutputPipe& p) {
  std::array<char, pipeReadChunk> buffer;
  for (int reads = 0; reads < 32 && p.read_fd >= 0; ++reads) {
    const ssize_t n = ::read(p.read_fd, buffer.data(), buffer.size());
    if (n > 0) {
      capture_chunk(p.capture, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    close_fd(p.read_fd);  // end of stream, or an error that ends reading the same way
  }
}

// Waits up to `timeout_ms` for output (or for the child, through its pidfd) and reads it.
void pump(std::array<OutputPipe, 2>& pipes, int pidfd, int timeout_ms) {
  std::vector<pollfd> fds;
  for (auto& p : pipes) {
    if (p.read_fd >= 0) fds.push_back({p.read_fd, POLLIN, 0});
  }
  if (pidfd >= 0) fds.push_back({pidfd, POLLIN, 0});
  const int ready = ::poll(fds.data(), fds.size(), std::max(timeout_ms, 0));
  if (ready <= 0) return;
  for (auto& p : pipes) drain_ready(p);
}

int ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 1'000'000));
}

std::int32_t exit_code_of(int status) {
  if (WIFEXITED(status)) return static_cast<std::int32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// waitpid that retries when a signal interrupts it. Returns the pid, 0 or -1.
pid_t wait_child(pid_t pid, int* status, int flags) {
  for (;;) {
    const pid_t r = ::waitpid(pid, status, flags);
    if (r >= 0 || errno != EINTR) return r;
  }
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Starts sh; returns 0 and the pid, or the errno of the failure (a bad `cwd` included).
int start_child(const ShellSpawn& spawn, std::array<OutputPipe, 2>& pipes, pid_t& pid) {
  SpawnSetup setup;
  if (spawn.cwd) {
    if (int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, spawn.cwd->c_str())) {
      return rc;
    }
  }
  // A command that reads its input sees end of file at once instead of waiting on
  // whatever the host's own stdin is.
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, pipes[0].write_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, pipes[1].write_fd, STDERR_FILENO);

  // Own process group, so the limit can kill everything sh started; default signal
  // dispositions and an empty mask, whatever the host and its thread had.
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  reset_child_signals(setup.attr);

  std::string command = spawn.command;
  char sh_name[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh_name, dash_c, command.data(), nullptr};
  return posix_spawn(&pid, "/bin/sh", &setup.actions, &setup.attr, argv, environ);
}

}  // namespace

ShellRun run_shell_child(const ShellSpawn& spawn) {
  std::array<OutputPipe, 2> pipes;
  auto close_all = [&pipes] {
    for (auto& p : pipes) {
      close_fd(p.read_fd);
      close_fd(p.write_fd);
    }
  };
  for (auto& p : pipes) {
    if (!open_pipe(p)) {
      const int err = errno;
      close_all();
      return {os_error_text(err), {}};
    }
  }

  pid_t pid = -1;
  if (int rc = start_child(spawn, pipes, pid)) {
    close_all();
    return {os_error_text(rc), {}};
  }
  register_child_group(pid);
  for (auto& p : pipes) close_fd(p.write_fd);

  // Wakes the poll the moment sh exits; without it (old kernels) the poll interval does.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  auto finish = [&] {
    close_fd(pidfd);
    close_all();
    unregister_child_group(pid);
  };

  ShellEnd end;
  const auto deadline = spawn.start + spawn.limit;
  for (;;) {
    int status = 0;
    const pid_t r = wait_child(pid, &status, WNOHANG);
    if (r < 0) {
      const int err = errno;
      finish();
      return {os_error_text(err), {}};
    }
    if (r == pid) {
      end.exit_code = exit_code_of(status);
      break;
    }
    if (Clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);  // a failure here is left to the wait below
      end.timed_out = true;
      if (wait_child(pid, &status, 0) == pid) {
        // Our own kill reads as the termination code 1; a child that ended on its own
        // just before keeps its code.
        const bool killed_by_us = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        end.exit_code = killed_by_us ? 1 : exit_code_of(status);
      }
      break;
    }
    pump(pipes, pidfd, std::min(shellPollIntervalMs, ms_until(deadline)));
  }
  close_fd(pidfd);

  // What sh wrote is in the pipes already; anything that still holds them open gets a
  // short grace, then the background drainer takes the pipes over, so it can keep
  // writing after the answer.
  const auto grace_end = Clock::now() + std::chrono::milliseconds(shellDrainGraceMs);
  for (;;) {
    for (auto& p : pipes) drain_ready(p);
    if (pipes[0].read_fd < 0 && pipes[1].read_fd < 0) break;
    const int left = ms_until(grace_end);
    if (left <= 0) break;
    pump(pipes, -1, left);
  }

  for (auto& p : pipes) {
    if (p.read_fd >= 0) drain_in_background(std::exchange(p.read_fd, -1));
  }

  end.out = std::move(pipes[0].capture);
  end.err = std::move(pipes[1].capture);
  finish();
  return {std::nullopt, std::move(end)};
}

}  // namespace cv::commands
