#pragma once
// Where the application keeps its files. Shared by the host and the commands.
//   Linux:   AppDataDir = $XDG_DATA_HOME/com.corvane.studio (default ~/.local/share/...)
//            window state = $XDG_CONFIG_HOME/com.corvane.studio/.window-state.json
//            autostart    = $XDG_CONFIG_HOME/autostart/com.corvane.studio.desktop
//   Windows: AppDataDir = %APPDATA%\com.corvane.studio (the roaming known folder),
//            window state in the same folder.
#include <filesystem>
#include <optional>

namespace cv::paths {

// Empty optional when the base folder cannot be determined (no HOME, no known folder).
std::optional<std::filesystem::path> app_data_dir();
std::optional<std::filesystem::path> skills_dir();
std::optional<std::filesystem::path> screenshots_dir();
std::optional<std::filesystem::path> app_config_dir();
std::optional<std::filesystem::path> window_state_file();
std::optional<std::filesystem::path> autostart_entry();  // Linux only; nullopt on Windows

}  // namespace cv::paths
