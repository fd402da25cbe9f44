#pragma once
// Making sure a file's folder exists before the file is written.
#include <filesystem>
#include <optional>
#include <string>

namespace cv::host {

// Creates the parent folder of `path` and its missing ancestors. Returns the error text
// on failure; a path without a parent folder needs nothing.
std::optional<std::string> create_parent_folder(const std::filesystem::path& path);

}  // namespace cv::host
