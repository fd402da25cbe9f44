/*
 * Builds the product mark's icons from the SVG text below. app_icon_bitmaps turns it into a vector
 * bundle with a 32 by 32 default size, and app_icon_set asks that bundle for a square bitmap at
 * each listed size and wraps each as a wxIcon. If the SVG cannot be read, both results are empty.
 */
#include "host/window/app_icon.h"

#include <wx/icon.h>

namespace cv::host {
namespace {

// The mark: a dark tile, a ring and a blue tick leaving it (64 by 64).
constexpr const char* kMarkSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
<defs>
<linearGradient id="cv-tile" gradientUnits="userSpaceOnUse" x1="10" y1="6" x2="54" y2="58">
<stop offset="0" stop-color="#1b1e26"/><stop offset="0.55" stop-color="#0f1015"/><stop offset="1" stop-color="#08090c"/>
</linearGradient>
<linearGradient id="cv-tail" gradientUnits="userSpaceOnUse" x1="30" y1="30" x2="54" y2="42">
<stop offset="0" stop-color="#9aafff"/><stop offset="1" stop-color="#3f63ff"/>
</linearGradient>
</defs>
<rect width="64" height="64" rx="15" fill="url(#cv-tile)"/>
<rect x="0.75" y="0.75" width="62.5" height="62.5" rx="14.25" fill="none" stroke="#ffffff" stroke-opacity="0.08" stroke-width="1.5"/>
<circle cx="27.2" cy="31" r="15.2" fill="none" stroke="#f7f8fa" stroke-width="5"/>
<path d="M34 37.7 43.2 46.9 53.4 30.4" fill="none" stroke="url(#cv-tail)" stroke-width="5.4" stroke-linecap="round" stroke-linejoin="round"/>
</svg>)svg";

}  // namespace

wxBitmapBundle app_icon_bitmaps() { return wxBitmapBundle::FromSVG(kMarkSvg, wxSize(32, 32)); }

wxIconBundle app_icon_set() {
  wxIconBundle icons;
  const wxBitmapBundle bitmaps = app_icon_bitmaps();
  if (!bitmaps.IsOk()) return icons;
  // Each size is rendered from the vector form, not scaled from another bitmap. A size whose copy
  // fails is left out, and the loop goes on with the next size.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    wxIcon icon;
    icon.CopyFromBitmap(bitmaps.GetBitmap(wxSize(size, size)));
    if (icon.IsOk()) icons.AddIcon(icon);
  }
  return icons;
}

}  // namespace cv::host
