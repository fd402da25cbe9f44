#include "host/assets/read_only_pages.h"

namespace cv::host {

// The program's image pages are trimmed by the system's working-set manager there.
void release_read_only_pages(const void*, std::size_t) {}

}  // namespace cv::host
