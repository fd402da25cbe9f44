/*
 * Turns a system error code into the system's message as UTF-8 and appends the code. When
 * FormatMessageW yields nothing, the text reports the code and the lookup's own error instead.
 */
#include "command_outcome.h"

#include <windows.h>

namespace cv::commands {

// The system's message in the user's language, trimmed of the trailing line break.
std::string os_error_text(int code) {
  wchar_t buf[2048];
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // Language 0 lets the system choose the language. The buffer size is given in wide characters.
  DWORD len = FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0, buf, 2048, nullptr);
  std::string message;
  if (len == 0) {
    message = "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
              std::to_string(GetLastError()) + ")";
  } else {
    while (len > 0 && (buf[len - 1] == L'\r' || buf[len - 1] == L'\n' || buf[len - 1] == L' ')) --len;
    // The first call measures the UTF-8 length and the second writes into the string sized to fit
    // it.
    const int n = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
    message.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(len), message.data(), n, nullptr, nullptr);
  }
  // For example, code 5 ends in " (os error 5)".
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace cv::commands
