#pragma once
// Paths of MAX_PATH (260) characters or more. The executable declares no long-path
// awareness, so the Win32 file functions refuse such a path unless it carries the
// extended-length prefix, which also turns off their name parsing: only whole, absolute
// paths may take it.
#include <filesystem>
#include <string>

namespace cv::commands {

// `path` as given when it is short or relative, else with "\\?\" ("\\?\UNC\" for a share).
std::wstring extended_length_path(const std::filesystem::path& path);

}  // namespace cv::commands
