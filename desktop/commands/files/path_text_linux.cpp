/*
 * Linux rules: only '/' separates, absolute paths start with it, and containment compares bytes.
 */
#include "commands/files/path_text.h"

namespace cv::commands {

bool is_path_separator(char c) { return c == '/'; }
char preferred_separator() { return '/'; }
bool is_absolute_path(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool path_is_within(std::string_view child, std::string_view parent) {
  if (child.substr(0, parent.size()) != parent) return false;
  if (child.size() == parent.size()) return true;
  // A match must end at a component: "/ws/a" is within "/ws", "/wsx" is not.
  return parent.ends_with('/') || child[parent.size()] == '/';
}

}  // namespace cv::commands
