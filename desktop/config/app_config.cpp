#include "config/app_config.h"

#include "config/app_identity.h"
#include "config/update_feed.h"

namespace cv::config {
namespace {
// A test build also makes a copy of the executable under a higher version (the update the
// update tests install); only that copy compiles this file with CV_APP_VERSION.
#ifdef CV_APP_VERSION
constexpr const char* kBuiltVersion = CV_APP_VERSION;
#else
constexpr const char* kBuiltVersion = kVersion;
#endif
}  // namespace

AppConfig buildContext() {
  AppConfig config;
  config.app_name = kAppName;
  config.version = kBuiltVersion;
  config.identifier = kIdentifier;
  config.main_window.title = kAppName;
  config.update_endpoint = kUpdateEndpoint;
  config.update_public_key = kUpdatePublicKey;
  return config;
}

}  // namespace cv::config
