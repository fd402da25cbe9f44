#include "host/updater/curl_library.h"

namespace cv::updater {

// Linked statically on Windows: nothing to load.
const CurlLibrary* curl_library() {
  static const CurlLibrary api{curl_global_init, curl_easy_init,    curl_easy_cleanup, curl_easy_reset,
                               curl_easy_setopt, curl_easy_perform, curl_easy_getinfo, curl_easy_strerror};
  return &api;
}

}  // namespace cv::updater
