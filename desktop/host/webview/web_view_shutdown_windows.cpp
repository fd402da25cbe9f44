#include "host/webview/web_view.h"

namespace cv::host {

// WebView2 writes web storage from its own browser process as the page writes it; ending
// the controller with the window is enough.
void settle_web_storage(wxWebView*, int, std::function<void()> done) {
  if (done) done();
}

}  // namespace cv::host
