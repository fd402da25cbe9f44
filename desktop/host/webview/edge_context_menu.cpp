/*
 * Picks which WebView2 context-menu entries to remove: items named in kLeavesThePage go, and
 * separators are kept only where one sits between two kept items. The result lists positions in
 * descending order, ready to remove one by one.
 */
#include "host/webview/edge_context_menu.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace cv::host {
namespace {

// WebView2's names for the stock items that leave the page.
constexpr std::array<std::string_view, 15> kLeavesThePage{
    "back",        "forward",          "reload",        "stop",          "openLinkInNewWindow",
    "saveAs",      "saveImageAs",      "saveLinkAs",    "saveMediaAs",   "saveFrameAs",
    "print",       "inspectElement",   "createQrCode",  "webCapture",    "share",
};

bool leaves_the_page(std::string_view name) {
  return std::find(kLeavesThePage.begin(), kLeavesThePage.end(), name) != kLeavesThePage.end();
}

}  // namespace

std::vector<std::size_t> edge_menu_removals(const std::vector<EdgeMenuEntry>& entries) {
  std::vector<std::size_t> drop;
  bool after_item = false;  // a separator only stays between two kept items
  std::optional<std::size_t> pending_separator;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].separator) {
      // A separator before any kept item is dropped, as is each later one in a run. For copy, sep,
      // back, sep, paste: the first sep is held as pending, back is dropped, and the second sep is
      // dropped because one is already pending.
      if (!after_item || pending_separator) drop.push_back(i);
      else pending_separator = i;
      continue;
    }
    if (leaves_the_page(entries[i].name)) {
      drop.push_back(i);
      continue;
    }
    after_item = true;
    // A kept item confirms the pending separator, so it stays; in the example that leaves copy,
    // sep, paste.
    pending_separator.reset();
  }
  // A separator still pending here has no kept item after it, so it is trailing and goes too.
  if (pending_separator) drop.push_back(*pending_separator);
  std::sort(drop.rbegin(), drop.rend());
  return drop;
}

}  // namespace cv::host
