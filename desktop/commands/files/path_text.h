#pragma once
// Path arithmetic on text, by the platform's separator rules (no file system access).
#include <string>
#include <string_view>

namespace cv::commands {

bool is_path_separator(char c);
char preferred_separator();
bool is_absolute_path(std::string_view path);
// True when `child` is `parent` or lies below it; both must be real paths.
bool path_is_within(std::string_view child, std::string_view parent);

struct PathSplit {
  std::string parent;  // empty when the path has no folder part
  std::string name;    // the last component, without trailing separators
};
PathSplit split_last_component(std::string_view path);

// `folder` and `name` with one separator between them (none added when `folder` ends in one).
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace cv::commands
