#pragma once
// Where the updater looks and what it trusts: the endpoint and the public key compiled into
// the configuration, the running version and target, and the request limits. Read once,
// when the updater service is set up.
#include "config/app_config.h"
#include "host/updater/update_fetch.h"

#include <string>

namespace cv::updater {

struct UpdaterSettings {
  std::string endpoint;
  std::string public_key;  // Base64 of a whole minisign public-key file
  std::string running_version;
  std::string target;  // "linux-x86_64" or "windows-x86_64"
  FetchLimits feed;
  FetchLimits download;
};

UpdaterSettings updater_settings(const config::AppConfig& config);

// The build this executable is ("linux-x86_64", "windows-x86_64").
const char* running_target();

}  // namespace cv::updater
