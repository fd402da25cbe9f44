#pragma once
// The host services the test driver answers beside the commands, under their permission
// names: on Windows the launch-at-login entry ("plugin:autostart|enable", "|disable",
// "|is_enabled"), so the Run key is exercised by the shipped code. Nothing elsewhere.
#include <optional>
#include <string>

namespace cv::tools {

struct ServiceReply {
  bool ok = false;
  std::string text;  // the JSON result, or the error text
};

// The reply of the named service, or nothing when the name is not one of them.
std::optional<ServiceReply> invoke_host_service(const std::string& name);

}  // namespace cv::tools
