/*
 * Example: code 2 gives the system's message, then " (os error 2)".
 */
#include "error_code_text.h"

namespace cv::host {

std::string error_code_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace cv::host
