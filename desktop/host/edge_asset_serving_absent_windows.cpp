// Built without the WebView2 SDK: wx then has no Edge backend either, so no view ever
// asks for the app's files this way.
#include "edge_asset_serving.h"

namespace cv::host {

bool serve_app_files(wxWebView*, const std::string&) { return false; }

}  // namespace cv::host
