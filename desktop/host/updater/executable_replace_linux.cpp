/*
 * Replaces the executable by writing the new content to a fresh file in the target's directory,
 * giving it the old file's mode, syncing it, and renaming it over the target; the directory is
 * then synced so the rename itself persists. Any failure before the rename removes the new file.
 */
#include "host/updater/executable_replace.h"

#include "base/command_outcome.h"
#include "base/temp_file_name.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cv::updater {
namespace {

// A write may take only part of the buffer, so it loops on what remains; an interrupted call is
// retried.
std::optional<std::string> write_all(int fd, std::span<const std::uint8_t> content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return commands::os_error_text(errno);
    }
    content = content.subspan(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> replace_executable(const std::filesystem::path& target,
                                              std::span<const std::uint8_t> content) {
  struct stat old {};
  // The target must exist: its mode is copied to the new file.
  if (::stat(target.c_str(), &old) != 0) return commands::os_error_text(errno);

  const std::filesystem::path dir = target.parent_path();
  const std::filesystem::path temp = dir / commands::temp_file_name(target.filename().string());
  // O_EXCL never reuses an existing file and O_NOFOLLOW refuses a symlink under the temporary
  // name; 0600 holds until the content is written.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return commands::os_error_text(errno);

  auto error = write_all(fd, content);
  // The mode after the content, so the file is never executable while incomplete.
  if (!error && ::fchmod(fd, old.st_mode & 07777) != 0) error = commands::os_error_text(errno);
  if (!error && ::fsync(fd) != 0) error = commands::os_error_text(errno);
  // The descriptor is closed even after an earlier error; its own failure is recorded only when
  // nothing failed before.
  if (::close(fd) != 0 && !error) error = commands::os_error_text(errno);
  if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = commands::os_error_text(errno);
  if (error) {
    ::unlink(temp.c_str());
    return error;
  }
  if (const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);  // the rename itself; a failure leaves a correct file
    ::close(dfd);
  }
  return std::nullopt;
}

void remove_replaced_executable(const std::filesystem::path&) {}

}  // namespace cv::updater
