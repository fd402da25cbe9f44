#pragma once
// A std::error_code as the commands word OS failures: "{message} (os error {code})".
#include <string>
#include <system_error>

namespace cv::host {

std::string error_code_text(const std::error_code& ec);

}  // namespace cv::host
