#include "opener.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace cv::host {

void launch_system_opener(const std::string& target, std::function<void(std::optional<std::string>)> done) {
  const int wide_len = MultiByteToWideChar(CP_UTF8, 0, target.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_len > 0 ? wide_len : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, target.c_str(), -1, wide.data(), wide_len);
  // ShellExecute opens the address with its registered handler; no shell parses it.
  const auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (rc <= 32) {
    done("failed to open " + target);
    return;
  }
  done(std::nullopt);
}

}  // namespace cv::host
