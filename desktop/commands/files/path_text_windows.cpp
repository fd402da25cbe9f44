/*
 * Windows rules: both slashes separate and a backslash is written. A path is absolute when it
 * starts with two separators or a drive letter, colon and separator. Containment converts both
 * paths to UTF-16, maps '/' to '\' and compares without regard to case.
 */
#include "commands/files/path_text.h"

#include <windows.h>

#include <string>

#include "base/wide_text_windows.h"

namespace cv::commands {

bool is_path_separator(char c) { return c == '\\' || c == '/'; }
char preferred_separator() { return '\\'; }

bool is_absolute_path(std::string_view path) {
  if (path.size() >= 2 && is_path_separator(path[0]) && is_path_separator(path[1])) return true;
  // "C:x" is relative to the drive's current folder, so it does not count.
  return path.size() >= 3 && path[1] == ':' && is_path_separator(path[2]);
}

namespace {

std::wstring wide(std::string_view s) {
  std::wstring out = wide_from_utf8(s);
  for (auto& c : out) {
    if (c == L'/') c = L'\\';
  }
  return out;
}

}  // namespace

// NTFS names compare without regard to case, so the workspace test does too.
bool path_is_within(std::string_view child, std::string_view parent) {
  const std::wstring c = wide(child), p = wide(parent);
  if (c.size() < p.size()) return false;
  // Only the child's first p.size() characters are compared, ordinally and ignoring case.
  if (CompareStringOrdinal(c.data(), static_cast<int>(p.size()), p.data(), static_cast<int>(p.size()), TRUE) !=
      CSTR_EQUAL) {
    return false;
  }
  if (c.size() == p.size()) return true;
  // As on Linux, the match must end at a separator.
  return (!p.empty() && p.back() == L'\\') || c[p.size()] == L'\\';
}

}  // namespace cv::commands
