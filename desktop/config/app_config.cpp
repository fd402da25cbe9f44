#include "app_config.h"

#include "app_identity.h"
#include "update_feed.h"

namespace cv::config {

AppConfig buildContext() {
  AppConfig config;
  config.app_name = kAppName;
  config.version = kVersion;
  config.identifier = kIdentifier;
  config.main_window.title = kAppName;
  config.update_endpoint = kUpdateEndpoint;
  config.update_public_key = kUpdatePublicKey;
  return config;
}

}  // namespace cv::config
