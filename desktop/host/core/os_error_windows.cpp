/*
 * Turns a Windows system error code into UTF-8 text followed by " (os error N)". When the system
 * has no message for the code, "Unknown error" stands in its place.
 */
#include "os_error.h"

#include <windows.h>

namespace cv::host {

std::string os_error_text(int code) {
  wchar_t* wide = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address into
  // `wide`. `len` counts wide characters without the terminator and is 0 on failure.
  const DWORD len = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&wide), 0, nullptr);
  std::string message;
  if (len > 0) {
    // The first call passes no output buffer and so only returns the UTF-8 byte count; the second
    // call fills the string after it has been resized to that count.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
    message.resize(n);
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(len), message.data(), n, nullptr, nullptr);
  }
  LocalFree(wide);
  // System messages end in a line break; trailing CR, LF and spaces are stripped so the code
  // suffix stays on the same line.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  if (message.empty()) message = "Unknown error";
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace cv::host
