#pragma once
// Starting the application when the user logs in: an XDG autostart entry on Linux, a Run-key
// value on Windows. The executable is launched without extra arguments.
#include <filesystem>
#include <optional>
#include <string>

namespace cv::host::launch_at_login {

struct EnabledQuery {
  bool enabled = false;
  std::optional<std::string> error;  // set when the state could not be read
};

// Each returns the error text on failure.
std::optional<std::string> enable(const std::filesystem::path& exe_path);
std::optional<std::string> disable();  // nothing registered is not an error
EnabledQuery is_enabled();

}  // namespace cv::host::launch_at_login
