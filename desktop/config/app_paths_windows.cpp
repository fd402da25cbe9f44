/*
 * Places the Windows application data under the roaming known folder, in a folder named by the
 * identifier; this platform has no autostart entry.
 */
#include "config/app_identity.h"
#include "config/app_paths.h"

#include <windows.h>
#include <shlobj.h>

namespace cv::paths {

std::optional<std::filesystem::path> app_data_dir() {
  PWSTR raw = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw))) {
    // The path SHGetKnownFolderPath returns must be freed with CoTaskMemFree even when the call
    // fails.
    CoTaskMemFree(raw);
    return std::nullopt;
  }
  std::filesystem::path base(raw);
  CoTaskMemFree(raw);
  return base / config::kIdentifier;
}

// The window state lives beside the application data on Windows.
std::optional<std::filesystem::path> app_config_dir() { return app_data_dir(); }

std::optional<std::filesystem::path> autostart_entry() { return std::nullopt; }

}  // namespace cv::paths
