/*
 * Windows paths are UTF-16, so both directions convert directly between UTF-8 and the wide native
 * form, never through the ANSI code page.
 */
#include "base/fs_path_text.h"

#include "base/wide_text_windows.h"

namespace cv::commands {

std::string path_as_text(const std::filesystem::path& path) {
  return utf8_from_wide(path.native());
}

std::filesystem::path path_from_text(std::string_view utf8) { return wide_from_utf8(utf8); }

}  // namespace cv::commands
