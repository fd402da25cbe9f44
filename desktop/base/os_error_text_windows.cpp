/*
 * Turns a Win32 error code into the system's message followed by " (os error N)". When
 * FormatMessageW finds no message, the text names both the code and FormatMessageW's own failure
 * code. IGNORE_INSERTS keeps messages with placeholders from needing arguments.
 */
#include "base/command_outcome.h"
#include "base/wide_text_windows.h"

#include <windows.h>

namespace cv::commands {

// The system's message in the user's language, trimmed of the trailing line break.
std::string os_error_text(int code) {
  wchar_t buf[2048];
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD len = FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0, buf, 2048, nullptr);
  std::string message;
  if (len == 0) {
    message = "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
              std::to_string(GetLastError()) + ")";
  } else {
    while (len > 0 && (buf[len - 1] == L'\r' || buf[len - 1] == L'\n' || buf[len - 1] == L' ')) --len;
    message = utf8_from_wide(std::wstring_view(buf, len));
  }
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace cv::commands
