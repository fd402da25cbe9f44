#pragma once
#include <string>

namespace cv::host {

// "{message} (os error {code})" for an errno value (Linux) or a GetLastError code (Windows).
std::string os_error_text(int code);

}  // namespace cv::host
