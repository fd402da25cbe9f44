#include "host/services/running_executable.h"

#include <windows.h>

#include <string>

namespace cv::host {

std::filesystem::path running_executable() {
  // A path that does not fit is cut and reported as filling the buffer: grow and ask again.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) return path.substr(0, n);
    if (path.size() >= 32768) return {};  // the longest path the system has
    path.resize(path.size() * 2);
  }
}

}  // namespace cv::host
