/*
 * Decides whether the page may open something. URLs pass only by their scheme. Paths pass only
 * when they resolve to the skills folder itself.
 */
#include "opener.h"

#include "app_paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace cv::host {

std::optional<std::string> check_url_scope(const std::string& url) {
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto starts = [&](std::string_view p) { return lower.compare(0, p.size(), p) == 0; };
  if (starts("http://") || starts("https://") || starts("mailto:") || starts("tel:")) return std::nullopt;
  return "Not allowed to open url " + url;
}

std::optional<std::string> check_path_scope(const std::string& path) {
  const auto skills = paths::skills_dir();
  std::error_code ec1, ec2;
  if (skills) {
    // canonical resolves links and "..", and fails for a path that does not exist; any failure
    // refuses. A file inside the folder is refused too.
    const auto wanted = std::filesystem::canonical(path, ec1);
    const auto allowed = std::filesystem::canonical(*skills, ec2);
    if (!ec1 && !ec2 && wanted == allowed) return std::nullopt;
  }
  return "Not allowed to open path " + path;
}

}  // namespace cv::host
