/*
 * Linux paths are raw bytes: text becomes a path unchanged, and a path becomes text by lossy
 * decoding, so a name holding byte 0xFF comes back with U+FFFD.
 */
#include "base/fs_path_text.h"

#include "base/utf8_lossy.h"

namespace cv::commands {

std::string path_as_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

std::filesystem::path path_from_text(std::string_view utf8) { return std::string(utf8); }

}  // namespace cv::commands
