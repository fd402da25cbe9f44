#pragma once
// A file-system path as UTF-8 text for a command's result; what cannot be decoded
// (invalid bytes, an unpaired UTF-16 surrogate) becomes U+FFFD.
#include <filesystem>
#include <string>

namespace cv::commands {

std::string path_as_text(const std::filesystem::path& path);

}  // namespace cv::commands
