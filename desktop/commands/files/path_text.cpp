/*
 * Splits and joins paths as text. For example, "/a/b//" splits into "/a" and "b", "/x" into "/"
 * and "x", and "C:\x" on Windows into "C:\" and "x".
 */
#include "commands/files/path_text.h"

namespace cv::commands {

PathSplit split_last_component(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && is_path_separator(path[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !is_path_separator(path[start - 1])) --start;
  PathSplit out;
  out.name = std::string(path.substr(start, end - start));
  if (start == 0) return out;
  // Keep the separators of a root ("/" or "C:\"), drop those between parent and name.
  std::size_t parent_end = start;
  while (parent_end > 0 && is_path_separator(path[parent_end - 1])) --parent_end;
  // The root cases: a parent of only separators, or a drive "C:" followed by them, keeps its
  // separators.
  if (parent_end == 0 || (parent_end == 2 && path[1] == ':' && !is_path_separator(path[0]))) {
    parent_end = start;
  }
  out.parent = std::string(path.substr(0, parent_end));
  return out;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // An empty folder gets no separator: joining "" and "x" gives "x".
  if (!out.empty() && !is_path_separator(out.back())) out += preferred_separator();
  out += name;
  return out;
}

}  // namespace cv::commands
