#include "base/command_outcome.h"

#include <cstring>

namespace cv::commands {
namespace {

// strerror_r comes in two shapes: XSI returns int and fills buf, GNU returns the text.
[[maybe_unused]] const char* message_of(int rc, const char* buf) { return rc == 0 ? buf : nullptr; }
[[maybe_unused]] const char* message_of(const char* text, const char*) { return text; }

}  // namespace

std::string os_error_text(int code) {
  char buf[256] = {};
  const char* text = message_of(strerror_r(code, buf, sizeof buf), buf);
  std::string message = text && *text ? text : "Unknown error " + std::to_string(code);
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace cv::commands
