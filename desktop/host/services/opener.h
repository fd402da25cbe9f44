#pragma once
// Opening addresses and folders with the system's default handler, within the opener's
// scope (opener_scope.h).
#include "host/services/opener_scope.h"

#include <functional>
#include <optional>
#include <string>

namespace cv::host {

// Starts the system handler. `done` receives an error text or nullopt, on some thread:
// a handler that cannot start or fails within about five seconds is a failure; one still
// running after that counts as success.
void launch_system_opener(const std::string& target, std::function<void(std::optional<std::string>)> done);

}  // namespace cv::host
