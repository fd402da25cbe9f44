#pragma once
#include <string>
#include <string_view>

namespace cv::host {

// The page-side half of the bridge, injected at document start into the app's page.
std::string host_bridge_script(std::string_view platform);

}  // namespace cv::host
