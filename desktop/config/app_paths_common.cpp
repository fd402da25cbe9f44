/*
 * Derives the skills and screenshots folders from the application data folder and the window-state
 * file from the config folder; each is empty when its base is.
 */
#include "config/app_paths.h"

namespace cv::paths {

std::optional<std::filesystem::path> skills_dir() {
  auto base = app_data_dir();
  if (!base) return std::nullopt;
  return *base / "skills";
}

std::optional<std::filesystem::path> screenshots_dir() {
  auto base = app_data_dir();
  if (!base) return std::nullopt;
  return *base / "screenshots";
}

std::optional<std::filesystem::path> window_state_file() {
  auto base = app_config_dir();
  if (!base) return std::nullopt;
  return *base / ".window-state.json";
}

}  // namespace cv::paths
