#pragma once
// The page's context menu keeps what edits, copies, spells and plays; the stock items that
// would navigate, open another window, download or inspect are taken out.
#include <webkit2/webkit2.h>

namespace cv::host {

// Takes those items (and the separators left dangling) out of `menu`. Returns false when
// nothing is left to show.
bool trim_context_menu(WebKitContextMenu* menu);

}  // namespace cv::host
