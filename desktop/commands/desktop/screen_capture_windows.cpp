// The screenshot on Windows: PowerShell copies the virtual screen into a PNG and reports
// its size as "{width}x{height}".
#include "base/fs_path_text.h"
#include "commands/desktop/desktop_automation.h"
#include "commands/desktop/dpi_awareness_windows.h"
#include "commands/desktop/powershell_runner.h"
#include "commands/text/decimal_text.h"

#include <string>
#include <system_error>

namespace cv::commands {
namespace {

// Physical pixels first (dpi_awareness_windows.h): the size reported and the picture are
// the screen's own, the space the input script's coordinates are in.
const std::string kScreenshotScript =
    std::string("Add-Type -AssemblyName System.Windows.Forms,System.Drawing; Add-Type -TypeDefinition '") +
    kDpiTypeSource + "'; " + kPhysicalPixelsStatement +
    "$b=[System.Windows.Forms.SystemInformation]::VirtualScreen; "
    "$bmp=New-Object System.Drawing.Bitmap $b.Width,$b.Height; "
    "$g=[System.Drawing.Graphics]::FromImage($bmp); "
    "$g.CopyFromScreen($b.X,$b.Y,0,0,$bmp.Size); "
    "$bmp.Save((CvArg 'CV_SHOT_PATH'),[System.Drawing.Imaging.ImageFormat]::Png); "
    "$g.Dispose(); $bmp.Dispose(); Write-Output (\"$($b.Width)x$($b.Height)\")";

}  // namespace

ScreenGrab grab_screen_png(const std::filesystem::path& png) {
  const PowerShellResult run = run_powershell(kScreenshotScript, {{"CV_SHOT_PATH", path_as_text(png)}});
  if (!run.error.empty()) return {run.error};
  // A report of success is not enough: the picture must be there.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(png, ec)) return {kDesktopCommandFailed};

  ScreenGrab grab;
  const std::string_view out = run.output;
  const std::size_t x = out.find('x');
  if (x != std::string_view::npos) {
    const auto width = read_u32(out.substr(0, x));
    const auto height = read_u32(out.substr(x + 1));
    if (width && height) {
      grab.width = *width;
      grab.height = *height;
    }
  }
  return grab;
}

}  // namespace cv::commands
