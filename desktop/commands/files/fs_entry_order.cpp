#include "commands/files/fs_entry_order.h"

namespace cv::commands {

bool compare_fs_entries(const SortableEntry& a, const SortableEntry& b) {
  if (a.is_dir != b.is_dir) return a.is_dir;
  // std::string compares as unsigned bytes (char_traits<char>::lt), as the order needs.
  return a.lower_name < b.lower_name;
}

}  // namespace cv::commands
