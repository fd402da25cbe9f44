#pragma once
// Runs one fixed Windows PowerShell script. The model's text never becomes script text:
// it travels in environment variables of that one child (UTF-8, base64-encoded so any
// character survives) which the script decodes with its CvArg function.
#include <string>
#include <utility>
#include <vector>

namespace cv::commands {

struct PowerShellResult {
  std::string error;   // set when PowerShell failed, could not start or ran too long
  int exit_code = 0;   // PowerShell's exit code when it ran to its end
  std::string output;  // trimmed standard output on success
};

// Seconds PowerShell may run before it is ended and the call fails.
inline constexpr unsigned kPowerShellTimeLimitSeconds = 120;

// The script's arguments, decoded inside the script by `CvArg 'NAME'`.
using ScriptArguments = std::vector<std::pair<std::string, std::string>>;

PowerShellResult run_powershell(const std::string& script, const ScriptArguments& arguments);

}  // namespace cv::commands
