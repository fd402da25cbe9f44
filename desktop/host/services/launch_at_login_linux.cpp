/*
 * Manages a Desktop Entry file in the autostart folder. enable writes the file atomically and
 * disable deletes it. is_enabled reports true when a regular file exists there without Hidden=true
 * in its [Desktop Entry] group. Each function fails with kNoConfigDir when the entry's path cannot
 * be found.
 */
#include "host/services/launch_at_login.h"

#include "base/atomic_file.h"
#include "base/command_outcome.h"
#include "config/app_identity.h"
#include "config/app_paths.h"
#include "host/services/desktop_entry.h"

#include <fstream>
#include <string_view>

namespace cv::host::launch_at_login {
namespace {

const char* kNoConfigDir = "cannot find the autostart folder: neither XDG_CONFIG_HOME nor HOME is set";

// Spaces and tabs are trimmed at both ends, and a trailing CR as well, so lines from a file with
// CRLF endings compare equal.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Hidden=true in the [Desktop Entry] group means the entry counts as deleted.
bool marked_hidden(std::istream& in) {
  std::string line;
  bool in_main_group = false;
  while (std::getline(in, line)) {
    const std::string_view l = trim(line);
    // Every group header switches the state, so keys in any later group are ignored.
    if (l.starts_with('[')) {
      in_main_group = l == "[Desktop Entry]";
      continue;
    }
    const auto eq = l.find('=');
    if (!in_main_group || eq == std::string_view::npos) continue;
    // Key and value are trimmed around '=', so "Hidden = true" matches; the value must be exactly
    // lowercase "true".
    if (trim(l.substr(0, eq)) == "Hidden" && trim(l.substr(eq + 1)) == "true") return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> enable(const std::filesystem::path& exe_path) {
  const auto entry = cv::paths::autostart_entry();
  if (!entry) return kNoConfigDir;
  // The Exec value comes from exec_value_for, and any file already at that path is replaced whole.
  const std::string content = std::string("[Desktop Entry]\n") +
                              "Type=Application\n"
                              "Name=" + config::kAppName + "\n"
                              "Exec=" + exec_value_for(exe_path.string()) + "\n"
                              "X-GNOME-Autostart-enabled=true\n";
  return write_file_atomically(*entry, content);
}

std::optional<std::string> disable() {
  const auto entry = cv::paths::autostart_entry();
  if (!entry) return kNoConfigDir;
  std::error_code ec;
  std::filesystem::remove(*entry, ec);  // false without error when it was not there
  if (ec) return commands::os_error_text(ec.value());
  return std::nullopt;
}

EnabledQuery is_enabled() {
  const auto entry = cv::paths::autostart_entry();
  if (!entry) return {false, kNoConfigDir};
  std::error_code ec;
  const auto status = std::filesystem::status(*entry, ec);
  // status reports a missing file through `ec`; that case is not an error and counts as disabled.
  if (ec && status.type() != std::filesystem::file_type::not_found)
    return {false, commands::os_error_text(ec.value())};
  // A directory or any other non-regular file at that path also counts as disabled.
  if (!std::filesystem::is_regular_file(status)) return {false, std::nullopt};
  std::ifstream in(*entry);
  if (!in) return {false, "cannot read " + entry->string()};
  return {!marked_hidden(in), std::nullopt};
}

}  // namespace cv::host::launch_at_login
