/*
 * Creates every missing folder above a file. create_directories reports no error for folders that
 * already exist, and a bare name such as "notes.txt" has an empty parent, so nothing is done.
 */
#include "base/parent_folder.h"

#include "base/command_outcome.h"

namespace cv::host {

std::optional<std::string> create_parent_folder(const std::filesystem::path& path) {
  const std::filesystem::path dir = path.parent_path();
  if (dir.empty()) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return commands::os_error_text(ec.value());
  return std::nullopt;
}

}  // namespace cv::host
