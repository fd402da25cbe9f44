/*
 * Builds the PowerShell statement that prints the done marker, and splits a script's output into
 * the text before that final marker line.
 */
#include "commands/desktop/script_done_marker.h"

namespace cv::commands {

std::string done_marker_statement() { return "Write-Output '" + std::string(kScriptDoneMarker) + "'"; }

std::optional<std::string_view> output_before_done_marker(std::string_view output) {
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.remove_suffix(1);
  if (!output.ends_with(kScriptDoneMarker)) return std::nullopt;
  std::string_view before = output.substr(0, output.size() - kScriptDoneMarker.size());
  if (before.empty()) return before;
  // The marker must start its own line; text such as "x" directly before it is rejected.
  if (before.back() != '\n') return std::nullopt;
  before.remove_suffix(1);
  if (!before.empty() && before.back() == '\r') before.remove_suffix(1);
  return before;
}

}  // namespace cv::commands
