#pragma once
// Ending the web view so that what the page stored is on disk before the process exits.
// WebKit keeps web storage in another process and offers no flush call, so the view is
// ended in order and the engine is given a bounded time to finish its writes.
#include <functional>

class wxWebView;

namespace cv::host {

// Calls `done` on the UI thread once the engine has taken in the page's storage writes,
// or after `limit_ms` at the latest. Never calls it twice.
void settle_web_storage(wxWebView* view, int limit_ms, std::function<void()> done);

}  // namespace cv::host
