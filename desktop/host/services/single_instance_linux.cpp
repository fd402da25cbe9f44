// Liveness comes from an flock on a per-user lock file: the kernel drops it when the holder
// dies, so a crash or a reused PID never blocks the next start. Later launches talk to the
// holder over a Unix socket in the same private folder: the session's runtime folder, or a
// folder of our own under the temporary folder when that one is missing or not private.
#include "host/services/single_instance.h"

#include "config/app_identity.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace cv::host {
namespace {

int g_lock_fd = -1;
int g_listen_fd = -1;
std::string g_socket_path;  // removed on exit, while the lock still says it is ours

// A folder only this user can enter: a real folder (not a link), owned by us, mode 0700.
bool is_private_folder(const std::string& dir) {
  struct stat st{};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 07777) == 0700;
}

// Our own folder under the temporary folder, for when the session's runtime folder is
// missing or unusable. Empty when even that cannot be had safely.
std::string private_folder() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  const std::string dir = base + "/" + config::kIdentifier + "-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  if ((st.st_mode & 07777) != 0700) chmod(dir.c_str(), 0700);
  return is_private_folder(dir) ? dir : std::string();
}

std::string lock_path(const std::string& dir) { return dir + "/" + config::kIdentifier + ".lock"; }
std::string socket_path(const std::string& dir) { return dir + "/" + config::kIdentifier + ".sock"; }

bool fill_address(sockaddr_un& addr, const std::string& path) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  return true;
}

// Asks the running copy to reveal itself; waits for its answer for a short while.
bool ask_primary_to_reveal(const std::string& path) {
  sockaddr_un addr{};
  if (!fill_address(addr, path)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      const char msg[] = "reveal\n";
      (void)!write(fd, msg, sizeof msg - 1);
      pollfd p{fd, POLLIN, 0};
      char ack = 0;
      const bool answered = poll(&p, 1, 500) > 0 && read(fd, &ack, 1) == 1;
      close(fd);
      return answered;
    }
    close(fd);
    // The primary may still be starting and not listening yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

namespace {

// Opens (creating if need be) the lock file in `dir`; -1 when it cannot be had there.
int open_lock(const std::string& dir) {
  if (dir.empty()) return -1;
  return open(lock_path(dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

InstanceRole claim_single_instance(std::chrono::milliseconds) {
  // The session's runtime folder when it is really ours and takes the lock; otherwise
  // every launch agrees on the private folder instead.
  std::string dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && is_private_folder(runtime)) {
    dir = runtime;
    g_lock_fd = open_lock(dir);
  }
  if (g_lock_fd < 0) {
    dir = private_folder();
    g_lock_fd = open_lock(dir);
  }
  if (g_lock_fd < 0) return InstanceRole::Primary;  // nowhere to coordinate: just run
  if (flock(g_lock_fd, LOCK_EX | LOCK_NB) == 0) {
    const std::string sock = socket_path(dir);
    unlink(sock.c_str());  // left by a copy that crashed
    sockaddr_un addr{};
    g_listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (g_listen_fd >= 0 && fill_address(addr, sock) &&
        bind(g_listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      g_socket_path = sock;
      chmod(sock.c_str(), 0600);
      listen(g_listen_fd, 8);
    } else if (g_listen_fd >= 0) {
      close(g_listen_fd);
      g_listen_fd = -1;
    }
    return InstanceRole::Primary;
  }
  close(g_lock_fd);
  g_lock_fd = -1;
  ask_primary_to_reveal(socket_path(dir));
  return InstanceRole::Secondary;
}

void listen_for_later_launches(std::function<void()> on_reveal) {
  if (g_listen_fd < 0) return;
  const int fd = g_listen_fd;
  std::thread([fd, on_reveal = std::move(on_reveal)] {
    for (;;) {
      int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EINTR) continue;
        return;  // the listener was closed
      }
      pollfd p{client, POLLIN, 0};
      char buf[64];
      if (poll(&p, 1, 500) > 0 && read(client, buf, sizeof buf) > 0) {
        on_reveal();
        const char ack = '1';
        (void)!write(client, &ack, 1);
      }
      close(client);
    }
  }).detach();
}

void release_single_instance() {
  if (g_listen_fd >= 0) {
    shutdown(g_listen_fd, SHUT_RDWR);
    close(g_listen_fd);
    g_listen_fd = -1;
  }
  // Before the lock goes: once it is free, the socket path may already be a newer copy's.
  if (!g_socket_path.empty()) {
    unlink(g_socket_path.c_str());
    g_socket_path.clear();
  }
  if (g_lock_fd >= 0) {
    flock(g_lock_fd, LOCK_UN);
    close(g_lock_fd);
    g_lock_fd = -1;
  }
}

}  // namespace cv::host
