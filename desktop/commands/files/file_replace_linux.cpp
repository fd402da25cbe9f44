#include "files/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "exit_cleanup.h"
#include "files/path_text.h"
#include "files/temp_file_name.h"

namespace cv::commands {
namespace {

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

struct TempFile {
  int error = 0;
  int fd = -1;
  std::string path;
};

// Exclusive and without following links, so nothing planted under the name is touched.
TempFile create_temp_beside(const std::string& target, mode_t mode) {
  const PathSplit split = split_last_component(target);
  TempFile out;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = temp_file_name(split.name);
    out.path = split.parent.empty() ? name : join_path(split.parent, name);
    out.fd = ::open(out.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out.fd >= 0) {
      register_temp_file(out.path);
      out.error = 0;
      return out;
    }
    out.error = errno;
    if (out.error != EEXIST) break;
  }
  return out;
}

void discard_temp(const TempFile& temp) {
  ::unlink(temp.path.c_str());
  unregister_temp_file(temp.path);
}

// Writes, optionally syncs, closes and renames; the temporary file is gone on failure.
int finish_temp(TempFile& temp, std::string_view bytes, bool sync, const std::string& target) {
  int error = write_all(temp.fd, bytes);
  if (error == 0 && sync && ::fsync(temp.fd) != 0) error = errno;
  if (::close(temp.fd) != 0 && error == 0) error = errno;
  temp.fd = -1;
  if (error == 0 && ::rename(temp.path.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    discard_temp(temp);
    return error;
  }
  unregister_temp_file(temp.path);
  return 0;
}

void sync_folder_of(const std::string& path) {
  const PathSplit split = split_last_component(path);
  const int fd = ::open(split.parent.empty() ? "." : split.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// For a folder we may not create files in: the plain rewrite, as good as it gets there.
int rewrite_in_place(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = write_all(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

int write_file_replacing(const std::string& target, std::string_view bytes) {
  TempFile temp = create_temp_beside(target, 0666);
  if (temp.fd < 0) return temp.error;
  return finish_temp(temp, bytes, false, target);
}

int rewrite_file_keeping_attributes(const std::string& real_target, std::string_view bytes) {
  struct stat original {};
  const bool exists = ::stat(real_target.c_str(), &original) == 0;
  if (exists) {
    // The rename needs only the folder's permission; the file's own must still count.
    const int probe = ::open(real_target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) return errno;
    ::close(probe);
  }
  TempFile temp = create_temp_beside(real_target, exists ? 0600 : 0666);
  if (temp.fd < 0) {
    if (temp.error == EACCES || temp.error == EPERM) return rewrite_in_place(real_target, bytes);
    return temp.error;
  }
  if (exists) {
    // Owner first: a change of owner clears set-id bits that the mode then restores.
    if (::fchown(temp.fd, original.st_uid, original.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(temp.fd, static_cast<uid_t>(-1), original.st_gid);
    }
    if (::fchmod(temp.fd, original.st_mode & 07777) != 0) {
      const int error = errno;
      ::close(temp.fd);
      discard_temp(temp);
      return error;
    }
  }
  const int error = finish_temp(temp, bytes, true, real_target);
  if (error == 0) sync_folder_of(real_target);
  return error;
}

}  // namespace cv::commands
