/*
 * Adds the extended-length prefix only to long absolute paths. It normalizes first because the
 * prefix stops Windows resolving ".", ".." and forward slashes, so a 300-character "C:\a\..\b..."
 * becomes "\\?\C:\b...". "\\server\share" becomes "\\?\UNC\server\share". Short, prefixed,
 * relative and drive-relative paths come back as given.
 */
#include "base/long_path_windows.h"

#include <windows.h>

namespace cv::commands {

std::wstring extended_length_path(const std::filesystem::path& path) {
  std::wstring text = path.lexically_normal().wstring();
  if (text.size() < MAX_PATH || text.rfind(L"\\\\?\\", 0) == 0) return path.wstring();
  if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\') return L"\\\\?\\" + text;
  if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
  return path.wstring();
}

}  // namespace cv::commands
