#include "host/startup/start_up_memory.h"

#include "host/startup/start_up_code.h"

#include <malloc.h>
#include <sys/mman.h>

#include <fstream>
#include <iterator>
#include <string>

namespace cv::host {

void give_back_start_up_memory() {
  // Start-up's temporary allocations (the decoded interface files, the first replies) leave
  // free pages in the heap and in the worker threads' arenas that glibc keeps otherwise.
  (void)malloc_trim(0);
  std::ifstream in("/proc/self/smaps", std::ios::binary);
  const std::string smaps{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto here = reinterpret_cast<std::uintptr_t>(&give_back_start_up_memory);
  // Only unmodified file pages: dropping them costs nothing and a later use finds them in the
  // page cache. A failure changes nothing.
  for (const FileMapping& m : start_up_code(file_mappings(smaps), here))
    (void)madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED);
}

}  // namespace cv::host
