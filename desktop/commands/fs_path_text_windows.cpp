/*
 * Converts the path's native wide string to UTF-8 through utf8_from_wide.
 */
#include "fs_path_text.h"

#include "text/wide_text_windows.h"

namespace cv::commands {

std::string path_as_text(const std::filesystem::path& path) {
  return utf8_from_wide(path.native());
}

}  // namespace cv::commands
