/*
 * Implements the reading and folder-making calls of file_io.h on Linux with POSIX calls. Each
 * plain-path reader forwards to its *_at form with AT_FDCWD and no O_NOFOLLOW, so one body serves
 * both plain paths and the names file_place_linux.cpp resolves beneath a root folder handle.
 * Failures come back as errno values inside the result structs. real_path and create_folders work
 * on plain paths only.
 */
#include "commands/files/file_io.h"
#include "commands/files/file_io_at_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/utf8_lossy.h"
#include "commands/files/bounded_read.h"
#include "commands/files/path_text.h"
#include "commands/files/unique_fd_linux.h"

namespace cv::commands {
namespace {

// A link only reaches here as itself when the caller asked not to follow it, and then it counts as
// other.
PathKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::regular;
  if (S_ISDIR(mode)) return PathKind::folder;
  return PathKind::other;
}

}  // namespace

const int kOutOfMemoryError = ENOMEM;

PathFacts path_facts_at(int folder, const std::string& name, int nofollow) {
  struct stat st {};
  // The caller's O_NOFOLLOW is an open flag, so any non-zero value is turned into fstatat's own
  // AT_SYMLINK_NOFOLLOW.
  if (::fstatat(folder, name.c_str(), &st, nofollow != 0 ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    return {errno, PathKind::other, 0};
  }
  return {0, kind_of(st.st_mode), static_cast<std::uint64_t>(st.st_size)};
}

PathFacts path_facts(const std::string& path) { return path_facts_at(AT_FDCWD, path, 0); }

FileBytes read_file_bytes_at(int folder, const std::string& name, int nofollow, std::optional<std::uint64_t> limit) {
  FileBytes out;
  // O_NONBLOCK: opening a FIFO without a writer must not hang the command.
  const UniqueFd file(::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | nofollow));
  if (!file.valid()) {
    out.error = errno;
    return out;
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) {
    out.error = errno;
    return out;
  }
  // A folder passes this check, so its read fails with the EISDIR that read() gives for a folder,
  // the system's own answer, instead of being called not regular.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    out.not_regular = true;
    return out;
  }
  // The size only sizes the buffer: the file may have changed since.
  const std::uint64_t expected = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  // The lambda retries a read that a signal interrupted and returns any other failure as the
  // chunk's error.
  return read_bounded(limit, expected, [&file](char* buffer, std::size_t size) -> ChunkRead {
    for (;;) {
      const ssize_t n = ::read(file.get(), buffer, size);
      if (n >= 0) return {static_cast<std::size_t>(n), std::nullopt};
      if (errno != EINTR) return {0, errno};
    }
  });
}

FileBytes read_file_bytes(const std::string& path, std::optional<std::uint64_t> limit) {
  return read_file_bytes_at(AT_FDCWD, path, 0, limit);
}

// Links inside the folder are examined with AT_SYMLINK_NOFOLLOW, so a link to a folder lists as a
// non-folder with the link's own size. An entry that vanishes between readdir and fstatat is
// skipped. The cap counts kept entries, so "." and ".." never use it up.
FolderListing list_folder_at(int folder, const std::string& name, int nofollow, std::size_t cap) {
  FolderListing out;
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | nofollow);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    out.error = errno;
    // fdopendir failed, so the descriptor is still ours to close. After it succeeds, closedir
    // closes it.
    if (fd >= 0) ::close(fd);
    return out;
  }
  const int dir_fd = ::dirfd(dir);
  while (out.entries.size() < cap) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;  // the end, or a read error: keep what was gathered
    const std::string_view raw = entry->d_name;
    if (raw == "." || raw == "..") continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    out.entries.push_back({utf8_lossy(raw), S_ISDIR(st.st_mode), static_cast<std::uint64_t>(st.st_size)});
  }
  ::closedir(dir);
  return out;
}

FolderListing list_folder(const std::string& path, std::size_t cap) { return list_folder_at(AT_FDCWD, path, 0, cap); }

RealPath real_path(const std::string& path) {
  // With a null buffer realpath allocates the result with malloc. It is copied into the string
  // before free releases it.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {errno, {}};
  RealPath out{0, resolved};
  std::free(resolved);
  return out;
}

// The function works upward by recursion and creates folders on the way back down. For "a/b/c"
// where only "a" exists: the stat of "a/b/c" fails, the call recurses to "a/b", that stat fails
// too, the call recurses to "a", which stat shows as a folder. Then "a/b" and "a/b/c" are made
// with mode 0777 less the umask. stat follows links, so a link to a folder counts as existing.
int create_folders(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : EEXIST;
  const PathSplit split = split_last_component(folder);
  // Splitting a top folder such as "/" gives back the same text, so the recursion stops there.
  if (!split.parent.empty() && split.parent != folder) {
    if (const int error = create_folders(split.parent)) return error;
  }
  if (::mkdir(folder.c_str(), 0777) != 0) {
    const int error = errno;
    // Another writer may have made it meanwhile.
    if (error == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return error;
  }
  return 0;
}

}  // namespace cv::commands
