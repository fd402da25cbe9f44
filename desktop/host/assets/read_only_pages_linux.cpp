#include "host/assets/read_only_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace cv::host {

void release_read_only_pages(const void* data, std::size_t size) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t last = (start + size) & ~(page - 1);
  if (last <= first) return;
  // The pages are unmodified file pages of the program: dropping them from this process
  // costs nothing, and the next read finds them in the page cache. A failure changes nothing.
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace cv::host
