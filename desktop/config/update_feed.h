#pragma once
// The update feed lives on the host of the built-in default service address; its signing key
// is set when the build is configured (update_key.h).
#include "config/update_key.h"

namespace cv::config {

inline constexpr const char* kDefaultBaseUrl = "https://api.corvane.studio";
inline constexpr const char* kUpdateEndpoint = "https://api.corvane.studio/updates/latest.json";

}  // namespace cv::config
