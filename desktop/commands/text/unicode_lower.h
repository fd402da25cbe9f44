#pragma once
// Full Unicode lower-case mapping of UTF-8 text (one character may become several; a
// capital sigma becomes final or medial small sigma by its context), root locale.
#include <string>
#include <string_view>

namespace cv::commands {

std::string unicode_lower(std::string_view utf8);

}  // namespace cv::commands
