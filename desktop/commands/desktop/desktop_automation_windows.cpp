// desktop_input on Windows: one fixed PowerShell script per call, with the window title,
// text and key strokes passed as environment arguments, never spliced into the script.
#include "commands/desktop/desktop_automation.h"
#include "commands/desktop/dpi_awareness_windows.h"
#include "commands/desktop/powershell_runner.h"
#include "commands/desktop/script_done_marker.h"

#include <string>

namespace cv::commands {
namespace {

// The cursor is placed in physical pixels (dpi_awareness_windows.h), the space of the
// screenshot the coordinates were read from.
const std::string kInputHelperHeader =
    std::string("Add-Type -AssemblyName System.Windows.Forms; Add-Type -TypeDefinition '") + kDpiTypeSource +
    "public class CVInput { [System.Runtime.InteropServices.DllImport(\"user32.dll\")] public static extern "
    "bool SetCursorPos(int X,int Y); [System.Runtime.InteropServices.DllImport(\"user32.dll\")] public static extern "
    "void mouse_event(uint f,uint dx,uint dy,uint d,System.UIntPtr e); "
    "[System.Runtime.InteropServices.DllImport(\"user32.dll\")] public static extern bool "
    "SetForegroundWindow(System.IntPtr h); [System.Runtime.InteropServices.DllImport(\"user32.dll\")] public static "
    "extern System.IntPtr GetForegroundWindow(); }'; " +
    kPhysicalPixelsStatement;

// Exit code that tells us the window was not found or did not come to the front.
constexpr int kNoWindowExit = 3;

// The window must really be in front afterwards, or input would land elsewhere.
constexpr const char* kFocusPrefix =
    "$t = CvArg 'CV_WINDOW'; "
    "$p = Get-Process | Where-Object { $_.MainWindowTitle -like ('*' + $t + '*') } | Select-Object -First 1; "
    "if (-not $p) { exit 3 }; "
    "[CVInput]::SetForegroundWindow($p.MainWindowHandle) | Out-Null; Start-Sleep -Milliseconds 220; "
    "if ([CVInput]::GetForegroundWindow() -ne $p.MainWindowHandle) { exit 3 }; ";

constexpr const char* kMovePart = "[CVInput]::SetCursorPos([int](CvArg 'CV_X'), [int](CvArg 'CV_Y')) | Out-Null; ";

constexpr const char* kClickPart =
    "[CVInput]::SetCursorPos([int](CvArg 'CV_X'), [int](CvArg 'CV_Y')) | Out-Null; Start-Sleep -Milliseconds 60; "
    "[CVInput]::mouse_event(0x0002,0,0,0,[System.UIntPtr]::Zero); "
    "[CVInput]::mouse_event(0x0004,0,0,0,[System.UIntPtr]::Zero); ";

// Set-Clipboard refuses an empty value; typing nothing empties the clipboard instead.
constexpr const char* kTypePart =
    "$s = CvArg 'CV_TEXT'; if ($s.Length -eq 0) { [System.Windows.Forms.Clipboard]::Clear() } "
    "else { Set-Clipboard -Value $s }; Start-Sleep -Milliseconds 120; "
    "[System.Windows.Forms.SendKeys]::SendWait('^v'); ";

constexpr const char* kKeysPart = "[System.Windows.Forms.SendKeys]::SendWait((CvArg 'CV_KEYS')); ";

}  // namespace

std::string perform_desktop_request(const DesktopRequest& request) {
  std::string script = kInputHelperHeader;
  ScriptArguments arguments;
  if (!request.window.empty()) {
    script += kFocusPrefix;
    arguments.push_back({"CV_WINDOW", request.window});
  }
  switch (request.kind) {
    case DesktopActionKind::focus:
      break;
    case DesktopActionKind::move:
    case DesktopActionKind::click:
      script += request.kind == DesktopActionKind::move ? kMovePart : kClickPart;
      arguments.push_back({"CV_X", std::to_string(request.x)});
      arguments.push_back({"CV_Y", std::to_string(request.y)});
      break;
    case DesktopActionKind::type:
      script += kTypePart;
      arguments.push_back({"CV_TEXT", request.text});
      break;
    case DesktopActionKind::keys:
      script += kKeysPart;
      arguments.push_back({"CV_KEYS", request.keys});
      break;
  }
  script += done_marker_statement();

  const PowerShellResult run = run_powershell(script, arguments);
  if (run.exit_code == kNoWindowExit) return kWindowNotFound;
  if (!run.error.empty()) return run.error;
  if (!output_before_done_marker(run.output)) return kDesktopCommandFailed;
  return {};
}

}  // namespace cv::commands
