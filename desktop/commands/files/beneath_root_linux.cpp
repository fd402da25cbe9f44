#include "commands/files/beneath_root_linux.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <optional>

namespace cv::commands {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

UniqueFd open_path(int dirfd, const char* name, int flags) {
  for (;;) {
    const int fd = ::openat(dirfd, name, flags | O_PATH | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return UniqueFd(fd);
  }
}

// glibc 2.36 has no wrapper for openat2.
UniqueFd open_beneath(int dirfd, const char* path, std::uint64_t flags) {
  open_how how{};
  how.flags = flags | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, dirfd, path, &how, sizeof how);
    if (fd >= 0 || errno != EINTR) return UniqueFd(static_cast<int>(fd));
  }
}

bool is_root(int fd, const RootHandle& root) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_dev == root.dev && st.st_ino == root.ino;
}

// The components of `text`; empty ones and "." say nothing and are dropped.
std::deque<std::string> components(std::string_view text) {
  std::deque<std::string> out;
  while (!text.empty()) {
    const std::size_t slash = text.find('/');
    const std::string_view part = text.substr(0, slash);
    if (!part.empty() && part != ".") out.emplace_back(part);
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  return out;
}

std::optional<std::string> read_link(int link_fd) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(link_fd, "", text.data(), text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// The common case in one call: the kernel resolves the folder part beneath the root.
// Anything it refuses (an absolute link, ".." above the root, a missing folder) and a
// link in the last place are left to the step-by-step walk.
std::optional<BeneathPlace> resolve_in_one_call(const RootHandle& root, std::string_view relative, FinalLink last) {
  const std::size_t slash = relative.find_last_of('/');
  const std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::string folder(slash == std::string_view::npos ? std::string_view(".") : relative.substr(0, slash + 1));
  BeneathPlace out;
  out.folder = open_beneath(root.fd.get(), folder.c_str(), O_PATH | O_DIRECTORY);
  if (!out.folder.valid()) return std::nullopt;
  if (last == FinalLink::follow) {
    struct stat st {};
    if (::fstatat(out.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      return std::nullopt;
    }
  }
  out.name = name;
  return out;
}

// One component at a time, never following a link in the open itself: a link is read and
// its text walked in turn, an absolute one from the file system's root. Each folder on
// the way remembers whether it lies at or below the root, so ".." and absolute links may
// leave the root and come back, as long as the end lies inside.
BeneathPlace walk(const RootHandle& root, std::string_view path, bool absolute, FinalLink last) {
  struct Level {
    UniqueFd fd;
    bool inside;
  };
  BeneathPlace out;
  std::vector<Level> levels;
  const auto start = [&](bool from_top) {
    levels.clear();
    UniqueFd fd = open_path(from_top ? AT_FDCWD : root.fd.get(), from_top ? "/" : ".", O_DIRECTORY);
    if (!fd.valid()) {
      out.error = errno;
      return false;
    }
    const bool inside = !from_top || is_root(fd.get(), root);
    levels.push_back({std::move(fd), inside});
    return true;
  };
  if (!start(absolute)) return out;

  std::deque<std::string> todo = components(path);
  int links = 0;
  while (!todo.empty()) {
    std::string name = std::move(todo.front());
    todo.pop_front();
    // Below a missing folder nothing exists, not even a way back up, as for the system.
    if (!out.missing.empty()) {
      if (name == "..") {
        out.error = ENOENT;
        return out;
      }
      out.missing.push_back(std::move(name));
      continue;
    }
    if (name == "..") {
      if (levels.size() > 1) {
        levels.pop_back();
        continue;
      }
      UniqueFd up = open_path(levels.back().fd.get(), "..", O_DIRECTORY);
      if (!up.valid()) {
        out.error = errno;
        return out;
      }
      const bool inside = is_root(up.get(), root);
      levels.back() = {std::move(up), inside};
      continue;
    }
    const bool final = todo.empty();
    if (final && last == FinalLink::keep) {
      out.name = std::move(name);
      break;
    }
    UniqueFd entry = open_path(levels.back().fd.get(), name.c_str(), O_NOFOLLOW);
    if (!entry.valid()) {
      if (errno != ENOENT) {
        out.error = errno;
        return out;
      }
      out.missing.push_back(std::move(name));
      continue;
    }
    struct stat st {};
    if (::fstat(entry.get(), &st) != 0) {
      out.error = errno;
      return out;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) {
        out.error = ELOOP;
        return out;
      }
      const std::optional<std::string> target = read_link(entry.get());
      if (!target) {
        out.error = errno;
        return out;
      }
      if (target->empty()) {
        out.error = ENOENT;
        return out;
      }
      if (target->front() == '/' && !start(true)) return out;
      std::deque<std::string> expanded = components(*target);
      todo.insert(todo.begin(), expanded.begin(), expanded.end());
      continue;
    }
    if (final) {
      out.name = std::move(name);
      break;
    }
    if (!S_ISDIR(st.st_mode)) {
      out.error = ENOTDIR;
      return out;
    }
    const bool inside = levels.back().inside || is_root(entry.get(), root);
    levels.push_back({std::move(entry), inside});
  }
  if (out.name.empty()) {
    // The path ended in a folder ("..", a link to one, the root itself) or in a missing name.
    if (out.missing.empty()) {
      out.name = ".";
    } else {
      out.name = std::move(out.missing.back());
      out.missing.pop_back();
    }
  }
  out.outside = !levels.back().inside;
  out.folder = std::move(levels.back().fd);
  return out;
}

// The part of an absolute `path` below the root as the caller wrote it, if it lies there
// by its text. Resolving that part from the root's handle is what the system would do
// with the whole path.
std::optional<std::string_view> below_given_root(std::string_view path, std::string_view given) {
  if (given.empty() || given.front() != '/' || !path.starts_with(given)) return std::nullopt;
  const std::string_view rest = path.substr(given.size());
  if (!rest.empty() && rest.front() != '/' && given != "/") return std::nullopt;
  return rest;
}

}  // namespace

RootHandle open_root(const std::string& root) {
  RootHandle out;
  out.fd = open_path(AT_FDCWD, root.c_str(), O_DIRECTORY);
  struct stat st {};
  if (!out.fd.valid() || ::fstat(out.fd.get(), &st) != 0) {
    out.error = errno;
    out.fd.reset();
    return out;
  }
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.given = root;
  while (out.given.size() > 1 && out.given.back() == '/') out.given.pop_back();
  return out;
}

BeneathPlace resolve_beneath(const RootHandle& root, std::string_view path, FinalLink last) {
  bool absolute = !path.empty() && path.front() == '/';
  if (absolute) {
    if (const auto rest = below_given_root(path, root.given)) {
      path = *rest;
      absolute = false;
    }
  }
  if (!absolute) {
    // The one-call form takes no leading slash; a rest like "/a" is "a" below the root.
    std::string_view relative = path;
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    if (auto place = resolve_in_one_call(root, relative, last)) return std::move(*place);
    return walk(root, relative, false, last);
  }
  return walk(root, path, true, last);
}

}  // namespace cv::commands
