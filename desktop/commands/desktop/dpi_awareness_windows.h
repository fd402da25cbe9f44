#pragma once
// The screenshot and the input scripts work in one coordinate space: the screen's physical
// pixels. Windows PowerShell is not DPI-aware, so on a scaled display (125 % to 200 %)
// Windows would hand it scaled-down numbers: a 3840 x 2160 screen at 200 % captured and
// reported as 1920 x 1080, and the cursor placed by those smaller numbers, off target.
// Each script therefore makes its own thread per-monitor DPI-aware (v2) before it measures,
// captures or moves anything; the app's own manifest is left as it is.
//
// Windows before 10 (1703) lacks the per-monitor functions (the call throws
// EntryPointNotFoundException): there the process is made system DPI-aware instead, which
// is physical pixels on their single-DPI desktops.
namespace cv::commands {

// C# for Add-Type: the class CVDpi with the three user32 functions.
inline constexpr const char* kDpiTypeSource =
    "public static class CVDpi { "
    "[System.Runtime.InteropServices.DllImport(\"user32.dll\")] public static extern bool "
    "SetProcessDpiAwarenessContext(System.IntPtr c); "
    "[System.Runtime.InteropServices.DllImport(\"user32.dll\")] public static extern System.IntPtr "
    "SetThreadDpiAwarenessContext(System.IntPtr c); "
    "[System.Runtime.InteropServices.DllImport(\"user32.dll\")] public static extern bool SetProcessDPIAware(); } ";

// After CVDpi exists. -4 is DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2; the process-wide
// call fails harmlessly where the process already has an awareness, the thread's always
// takes effect.
inline constexpr const char* kPhysicalPixelsStatement =
    "try { [CVDpi]::SetProcessDpiAwarenessContext([System.IntPtr](-4)) | Out-Null; "
    "[CVDpi]::SetThreadDpiAwarenessContext([System.IntPtr](-4)) | Out-Null } "
    "catch [System.EntryPointNotFoundException] { [CVDpi]::SetProcessDPIAware() | Out-Null }; ";

}  // namespace cv::commands
