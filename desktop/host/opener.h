#pragma once
// Opening addresses and folders with the system's default handler, within the opener's
// scope: web, mail and phone addresses, and the skills folder only.
#include <functional>
#include <optional>
#include <string>

namespace cv::host {

// Error text, or nullopt when the address may be opened.
std::optional<std::string> check_url_scope(const std::string& url);
std::optional<std::string> check_path_scope(const std::string& path);

// Starts the system handler. `done` receives an error text or nullopt, on some thread:
// a handler that cannot start or fails within about five seconds is a failure; one still
// running after that counts as success.
void launch_system_opener(const std::string& target, std::function<void(std::optional<std::string>)> done);

}  // namespace cv::host
