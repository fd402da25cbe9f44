#pragma once
// Replacing a small file so that a crash leaves either the old or the new content, never
// a torn mix: write a temporary file beside it, flush it to disk, then rename it over.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cv::host {

// Creates the parent folder when missing. Returns the error text on failure.
std::optional<std::string> write_file_atomically(const std::filesystem::path& path,
                                                 std::string_view content);

}  // namespace cv::host
