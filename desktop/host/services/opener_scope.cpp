/*
 * Checks targets against the opener's scope. URLs pass by a case-insensitive scheme prefix: http,
 * https, mailto or tel. A path passes only when it canonicalizes to the same path as the allowed
 * folder, so files inside that folder are refused. Without a skills folder every path is refused.
 */
#include "host/services/opener_scope.h"

#include "base/fs_path_text.h"
#include "config/app_paths.h"

#include <algorithm>
#include <cctype>

namespace cv::host {

std::optional<std::string> check_url_scope(const std::string& url) {
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto starts = [&](std::string_view p) { return lower.compare(0, p.size(), p) == 0; };
  if (starts("http://") || starts("https://") || starts("mailto:") || starts("tel:")) return std::nullopt;
  return "Not allowed to open url " + url;
}

std::optional<std::string> check_path_in_folder(const std::string& path, const std::filesystem::path& allowed) {
  std::error_code ec1, ec2;
  // The page's text is UTF-8; a narrow path would be read in the ANSI code page on Windows.
  const auto wanted = std::filesystem::canonical(commands::path_from_text(path), ec1);
  const auto folder = std::filesystem::canonical(allowed, ec2);
  // canonical fails for a path that does not exist, and any failure on either side refuses the
  // path.
  if (!ec1 && !ec2 && wanted == folder) return std::nullopt;
  return "Not allowed to open path " + path;
}

std::optional<std::string> check_path_scope(const std::string& path) {
  const auto skills = paths::skills_dir();
  if (!skills) return "Not allowed to open path " + path;
  return check_path_in_folder(path, *skills);
}

}  // namespace cv::host
