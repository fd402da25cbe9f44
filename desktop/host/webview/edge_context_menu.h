#pragma once
// The page's context menu under WebView2, by the items' names: it keeps what edits,
// copies, spells and plays, and loses the stock items that would navigate, open another
// window, download or inspect, as under WebKitGTK (context_menu_linux.cpp), and Edge's
// own items that open a window of their own (print, QR code, capture, share). Separators
// stay only between two kept items.
#include <cstddef>
#include <string>
#include <vector>

namespace cv::host {

struct EdgeMenuEntry {
  std::string name;  // WebView2's name for the item ("back", "copy", ...)
  bool separator = false;
};

// The positions to remove, last first, so removing them in this order keeps the rest's
// positions valid.
std::vector<std::size_t> edge_menu_removals(const std::vector<EdgeMenuEntry>& entries);

}  // namespace cv::host
