/*
 * Loads the executable's embedded icon at the sizes asked for. The tray gets one bundle at the
 * system icon size, and the window gets a set at 16, 32 and 48 pixels, missing any size that fails
 * to load.
 */
#include "host/window/app_icon.h"

#include <wx/icon.h>

#include <windows.h>

namespace cv::host {
namespace {

// The executable's application icon (resource id 32512) at the given size.
wxIcon resource_icon(int size) {
  wxIcon icon;
  HICON handle = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  if (handle) icon.CreateFromHICON(handle);
  return icon;
}

}  // namespace

wxBitmapBundle app_icon_bitmaps() {
  // GetSystemMetrics gives 0 when it fails, so 32 is used then.
  const int size = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
  const wxIcon icon = resource_icon(size);
  return icon.IsOk() ? wxBitmapBundle(icon) : wxBitmapBundle();
}

wxIconBundle app_icon_set() {
  wxIconBundle icons;
  for (int size : {16, 32, 48}) {
    const wxIcon icon = resource_icon(size);
    if (icon.IsOk()) icons.AddIcon(icon);
  }
  return icons;
}

}  // namespace cv::host
