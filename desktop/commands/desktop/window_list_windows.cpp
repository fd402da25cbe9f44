// list_windows on Windows: the processes with a titled main window, as PowerShell lists them.
#include "commands/desktop/desktop_automation.h"
#include "commands/desktop/powershell_runner.h"
#include "commands/desktop/script_done_marker.h"
#include "commands/text/decimal_text.h"
#include "commands/text/unicode_text.h"

namespace cv::commands {
namespace {

// Each process with a non-empty main window title prints one line: id, process name and title,
// separated by tabs (PowerShell's `t).
constexpr const char* kWindowListScript =
    "Get-Process | Where-Object { $_.MainWindowTitle } | ForEach-Object "
    "{ \"$($_.Id)`t$($_.ProcessName)`t$($_.MainWindowTitle)\" }; ";

}  // namespace

WindowList read_window_list(std::size_t max) {
  const PowerShellResult run = run_powershell(kWindowListScript + done_marker_statement(), {});
  if (!run.error.empty()) return {run.error, {}};
  // An empty list is only believed when the script got to its end.
  const std::optional<std::string_view> listed = output_before_done_marker(run.output);
  if (!listed) return {kDesktopCommandFailed, {}};
  WindowList list;
  std::string_view rest = *listed;
  // Lines are read until the text ends or max entries are kept; skipped lines do not count.
  while (!rest.empty() && list.windows.size() < max) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    // Accepts both \n and \r\n line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos) continue;
    // The title is everything after the second tab, so a tab within a title stays in it.
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    const auto pid = read_u32(trim_unicode_space(line.substr(0, tab1)));
    // A line whose first field is not a decimal number is skipped.
    if (!pid) continue;
    list.windows.push_back({*pid, std::string(trim_unicode_space(line.substr(tab1 + 1, tab2 - tab1 - 1))),
                            std::string(trim_unicode_space(line.substr(tab2 + 1)))});
  }
  return list;
}

}  // namespace cv::commands
