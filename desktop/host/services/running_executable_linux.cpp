/*
 * Reads the /proc/self/exe link; on failure the path comes back empty.
 */
#include "host/services/running_executable.h"

namespace cv::host {

std::filesystem::path running_executable() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

}  // namespace cv::host
