#pragma once
// The few libcurl entry points the updater calls. On Linux libcurl (and the TLS, LDAP, SSH
// and Kerberos libraries it brings) is loaded on the first request instead of at start:
// most runs never check for updates, and their memory would sit unused in every one.
#include <curl/curl.h>

namespace cv::updater {

struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  void (*easy_reset)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
};

// The library, loaded once and kept; nullptr when it cannot be loaded. Any thread.
const CurlLibrary* curl_library();

}  // namespace cv::updater
