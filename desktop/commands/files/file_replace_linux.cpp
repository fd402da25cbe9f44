#include "commands/files/file_replace_at_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/temp_file_name.h"
#include "commands/exit_cleanup.h"
#include "commands/files/path_text.h"
#include "commands/files/unique_fd_linux.h"

namespace cv::commands {
namespace {

int write_all_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return 0;
}

// Where the exit clean-up finds a temporary file: beneath a folder handle, that
// folder's current path.
std::string path_for_cleanup(int folder, const std::string& relative) {
  if (folder == AT_FDCWD) return relative;
  std::string text(4096, '\0');
  const std::string link = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return {};
  text.resize(static_cast<std::size_t>(n));
  return join_path(text, relative);
}

struct TempFile {
  int error = 0;
  int folder = AT_FDCWD;
  UniqueFd fd;
  std::string name;     // relative to `folder`
  std::string cleanup;  // registered for the exit clean-up; empty when unknown
};

// Exclusive and without following links, so nothing planted under the name is touched.
TempFile create_temp_beside(int folder, const std::string& target, mode_t mode) {
  const PathSplit split = split_last_component(target);
  TempFile out;
  out.folder = folder;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = temp_file_name(split.name);
    out.name = split.parent.empty() ? name : join_path(split.parent, name);
    out.fd = UniqueFd(::openat(folder, out.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.fd.valid()) {
      out.cleanup = path_for_cleanup(folder, out.name);
      if (!out.cleanup.empty()) register_temp_file(out.cleanup);
      out.error = 0;
      return out;
    }
    out.error = errno;
    if (out.error != EEXIST) break;
  }
  return out;
}

void forget_temp(const TempFile& temp) {
  if (!temp.cleanup.empty()) unregister_temp_file(temp.cleanup);
}

void discard_temp(const TempFile& temp) {
  ::unlinkat(temp.folder, temp.name.c_str(), 0);
  forget_temp(temp);
}

// Writes, optionally syncs, closes and renames; the temporary file is gone on failure.
int finish_temp(TempFile& temp, std::string_view bytes, bool sync, const std::string& target) {
  int error = write_all_at(temp.fd.get(), bytes, 0);
  if (error == 0 && sync && ::fsync(temp.fd.get()) != 0) error = errno;
  if (::close(temp.fd.release()) != 0 && error == 0) error = errno;
  if (error == 0 && ::renameat(temp.folder, temp.name.c_str(), temp.folder, target.c_str()) != 0) error = errno;
  if (error != 0) {
    discard_temp(temp);
    return error;
  }
  forget_temp(temp);
  return 0;
}

void sync_folder_of(int folder, const std::string& name) {
  const PathSplit split = split_last_component(name);
  const UniqueFd fd(
      ::openat(folder, split.parent.empty() ? "." : split.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// For a folder we may not create files in: the file is rewritten where it is. The new
// length is reserved first, so a full disk or a size limit fails before a byte changes;
// should a write fail all the same, the original bytes are put back.
int rewrite_in_place(int folder, const std::string& name, int nofollow, std::string_view original,
                     std::string_view bytes) {
  const UniqueFd file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | nofollow, 0666));
  if (!file.valid()) return errno;
  struct stat before {};
  if (::fstat(file.get(), &before) != 0) return errno;
  if (!S_ISREG(before.st_mode)) return EINVAL;
  if (bytes.size() > static_cast<std::size_t>(before.st_size)) {
    const int reserved = ::posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
    if (reserved != 0 && reserved != EOPNOTSUPP) {
      struct stat now {};
      if (::fstat(file.get(), &now) == 0 && now.st_size != before.st_size) {
        [[maybe_unused]] const int ignored = ::ftruncate(file.get(), before.st_size);
      }
      return reserved;
    }
  }
  int error = write_all_at(file.get(), bytes, 0);
  if (error == 0 && ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  if (error != 0) {
    // Back over the same blocks, which the file already holds.
    if (write_all_at(file.get(), original, 0) == 0) {
      [[maybe_unused]] const int ignored = ::ftruncate(file.get(), static_cast<off_t>(original.size()));
    }
  }
  return error;
}

}  // namespace

int replace_file_at(int folder, const std::string& name, std::string_view bytes) {
  TempFile temp = create_temp_beside(folder, name, 0666);
  if (!temp.fd.valid()) return temp.error;
  return finish_temp(temp, bytes, false, name);
}

int rewrite_file_at(int folder, const std::string& name, int nofollow, std::string_view original,
                    std::string_view bytes) {
  struct stat existing {};
  const bool exists = ::fstatat(folder, name.c_str(), &existing, nofollow != 0 ? AT_SYMLINK_NOFOLLOW : 0) == 0;
  if (exists) {
    // The rename needs only the folder's permission; the file's own must still count.
    const UniqueFd probe(::openat(folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | nofollow));
    if (!probe.valid()) return errno;
  }
  TempFile temp = create_temp_beside(folder, name, exists ? 0600 : 0666);
  if (!temp.fd.valid()) {
    if (temp.error == EACCES || temp.error == EPERM) return rewrite_in_place(folder, name, nofollow, original, bytes);
    return temp.error;
  }
  if (exists) {
    // Owner first: a change of owner clears set-id bits that the mode then restores.
    if (::fchown(temp.fd.get(), existing.st_uid, existing.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(temp.fd.get(), static_cast<uid_t>(-1), existing.st_gid);
    }
    if (::fchmod(temp.fd.get(), existing.st_mode & 07777) != 0) {
      const int error = errno;
      temp.fd = UniqueFd();
      discard_temp(temp);
      return error;
    }
  }
  const int error = finish_temp(temp, bytes, true, name);
  if (error == 0) sync_folder_of(folder, name);
  return error;
}

}  // namespace cv::commands
