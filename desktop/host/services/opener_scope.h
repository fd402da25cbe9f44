#pragma once
// What the opener may open: web, mail and phone addresses, and the skills folder only.
#include <filesystem>
#include <optional>
#include <string>

namespace cv::host {

// Error text, or nullopt when the address may be opened.
std::optional<std::string> check_url_scope(const std::string& url);
std::optional<std::string> check_path_scope(const std::string& path);

// check_path_scope against a given folder: `path` (UTF-8) must name `allowed` itself once
// both are resolved.
std::optional<std::string> check_path_in_folder(const std::string& path, const std::filesystem::path& allowed);

}  // namespace cv::host
