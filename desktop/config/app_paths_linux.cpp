/*
 * Finds the Linux data, config and autostart locations from the XDG variables or from HOME, and
 * names the application's folders and autostart entry by its identifier.
 */
#include "config/app_identity.h"
#include "config/app_paths.h"

#include <cstdlib>
#include <string>

namespace cv::paths {
namespace {

// $VAR when it is an absolute path, else $HOME/fallback (the XDG base-directory rules).
std::optional<std::filesystem::path> xdg_base(const char* var, const char* fallback) {
  // A relative or empty value is ignored, while a set absolute value is used even when HOME is
  // unset.
  if (const char* v = std::getenv(var); v && *v == '/') return std::filesystem::path(v);
  const char* home = std::getenv("HOME");
  // An unset or empty HOME leaves the fallback with no base, so no path results.
  if (!home || !*home) return std::nullopt;
  return std::filesystem::path(home) / fallback;
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir() {
  auto base = xdg_base("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return *base / config::kIdentifier;
}

std::optional<std::filesystem::path> app_config_dir() {
  auto base = xdg_base("XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base / config::kIdentifier;
}

std::optional<std::filesystem::path> autostart_entry() {
  auto base = xdg_base("XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base / "autostart" / (std::string(config::kIdentifier) + ".desktop");
}

}  // namespace cv::paths
