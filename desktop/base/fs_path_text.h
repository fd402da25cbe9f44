#pragma once
// A file-system path as UTF-8 text for a command's result, and UTF-8 text as a path; what
// cannot be decoded (invalid bytes, an unpaired UTF-16 surrogate) becomes U+FFFD.
#include <filesystem>
#include <string>
#include <string_view>

namespace cv::commands {

std::string path_as_text(const std::filesystem::path& path);

// Never std::filesystem::path(std::string): on Windows that reads the ANSI code page.
std::filesystem::path path_from_text(std::string_view utf8);

}  // namespace cv::commands
