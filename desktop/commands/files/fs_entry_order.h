#pragma once
// The listing order of fs_list: folders first, then by full lower-cased name as UTF-8
// bytes. Names equal after lower-casing are left unordered (a stable sort keeps them).
#include <string>

namespace cv::commands {

struct SortableEntry {
  bool is_dir = false;
  std::string lower_name;  // unicode_lower of the name, computed once per entry
};

bool compare_fs_entries(const SortableEntry& a, const SortableEntry& b);

}  // namespace cv::commands
