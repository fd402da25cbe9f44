#include "opener.h"
#include "text/wide_text_windows.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace cv::host {

void launch_system_opener(const std::string& target, std::function<void(std::optional<std::string>)> done) {
  const std::wstring wide = commands::wide_from_utf8(target);
  // ShellExecute opens the address with its registered handler; no shell parses it.
  const auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (rc <= 32) {
    done("failed to open " + target);
    return;
  }
  done(std::nullopt);
}

}  // namespace cv::host
