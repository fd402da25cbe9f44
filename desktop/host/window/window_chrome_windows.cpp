// Win32 side of the frameless main window. Unverified (no Windows wx build here).
#include "host/window/window_chrome.h"

#include <windows.h>
#include <wx/toplevel.h>

namespace cv::host {
namespace {

HWND hwnd_of(wxTopLevelWindow* window) { return static_cast<HWND>(window->GetHandle()); }

// Maps each edge to the hit-test code the system frame would report there, so a resize started by
// the page acts as a border drag.
WPARAM hit_test_for(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::NorthWest: return HTTOPLEFT;
    case ResizeEdge::North: return HTTOP;
    case ResizeEdge::NorthEast: return HTTOPRIGHT;
    case ResizeEdge::West: return HTLEFT;
    case ResizeEdge::East: return HTRIGHT;
    case ResizeEdge::SouthWest: return HTBOTTOMLEFT;
    case ResizeEdge::South: return HTBOTTOM;
    case ResizeEdge::SouthEast: return HTBOTTOMRIGHT;
  }
  return HTBOTTOMRIGHT;
}

}  // namespace

// Empty here: there is no GTK theme setting to prefer.
void prefer_dark_theme() {}

// Empty here: there are no window-manager decoration hints to set.
void apply_frameless_hints(wxTopLevelWindow*) {}

void begin_move_drag(wxTopLevelWindow* window) {
  // The mouse capture is let go first so the system can take the mouse for the move loop, which a
  // left press faked on the title bar starts.
  ReleaseCapture();
  SendMessageW(hwnd_of(window), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void begin_resize_drag(wxTopLevelWindow* window, ResizeEdge edge) {
  ReleaseCapture();
  SendMessageW(hwnd_of(window), WM_NCLBUTTONDOWN, hit_test_for(edge), 0);
}

void present_window(wxTopLevelWindow* window) {
  HWND hwnd = hwnd_of(window);
  // A minimized window is restored first, since SetForegroundWindow alone does not un-minimize it.
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  SetForegroundWindow(hwnd);
}

}  // namespace cv::host
