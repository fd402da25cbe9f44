/*
 * Replaces a file atomically on POSIX. The parent folder is made first, then the content goes into
 * a uniquely named file beside the target. That file is written in full, flushed and renamed over
 * the target, and finally the folder itself is flushed. Keeping the temporary file in the target's
 * folder keeps the rename within one file system, where it is atomic. Any failure before the
 * rename removes the temporary file and returns the first error's text.
 */
#include "base/atomic_file.h"

#include "base/command_outcome.h"
#include "base/parent_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace cv::host {
namespace {

// Loops because write may store fewer bytes than asked, and fails with EINTR when a signal
// interrupts it, so large content may take several calls.
std::optional<std::string> write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return commands::os_error_text(errno);
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> write_file_atomically(const std::filesystem::path& path,
                                                 std::string_view content) {
  if (auto err = create_parent_folder(path)) return err;

  std::string temp = path.string() + ".XXXXXX";
  // mkstemp replaces the six X's in place, which is why temp is passed as a writable buffer.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return commands::os_error_text(errno);

  // mkstemp creates the file 0600: these files are the user's own.
  auto err = write_all(fd, content);
  if (!err && ::fsync(fd) != 0) err = commands::os_error_text(errno);
  // close runs whether or not an earlier step failed, so the descriptor is never left open; only
  // the first error is kept.
  if (::close(fd) != 0 && !err) err = commands::os_error_text(errno);
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = commands::os_error_text(errno);
  if (err) {
    ::unlink(temp.c_str());
    return err;
  }
  // Make the rename itself durable; a failure here leaves a correct file, so it is ignored.
  const std::filesystem::path dir = path.parent_path();
  // An empty parent path means a bare name in the current folder.
  if (const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return std::nullopt;
}

}  // namespace cv::host
