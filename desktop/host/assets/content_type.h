#pragma once
#include <string_view>

namespace cv::host {

// The content type an embedded file is served with, from its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace cv::host
