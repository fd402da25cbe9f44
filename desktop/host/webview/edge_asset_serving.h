#pragma once
// Serving the embedded interface files to an Edge WebView2 view. wx 3.2's Edge backend
// has no custom-scheme handlers, so the files are answered from WebView2's own
// resource-request event, for requests under the app's origin only.
#include <string>

class wxWebView;

namespace cv::host {

// Installs the request filter and handler on `view` once its WebView2 control exists;
// returns false while it does not exist yet (call again on the next navigation).
bool serve_app_files(wxWebView* view, const std::string& origin);

}  // namespace cv::host
