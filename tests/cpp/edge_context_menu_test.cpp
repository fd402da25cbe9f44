// The WebView2 context menu by item names: the items that leave the page go, and with
// them the separators they leave dangling.
#include "host/webview/edge_context_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cv::host::edge_menu_removals;
using cv::host::EdgeMenuEntry;

namespace {

// The names left after removing, in order; "-" for a separator.
std::vector<std::string> kept(const std::vector<std::string>& names) {
  std::vector<EdgeMenuEntry> entries;
  for (const auto& n : names) entries.push_back({n == "-" ? "" : n, n == "-"});
  for (std::size_t i : edge_menu_removals(entries)) entries.erase(entries.begin() + static_cast<long>(i));
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.separator ? "-" : e.name);
  return out;
}

}  // namespace

TEST(EdgeContextMenu, KeepsEditingAndCopyingDropsWhatLeavesThePage) {
  struct Case {
    std::vector<std::string> menu;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      // The page's own menu on empty space: nothing worth showing is left.
      {{"back", "forward", "reload", "-", "saveAs", "print", "createQrCode", "-", "inspectElement"}, {}},
      // On a text field.
      {{"emoji", "-", "undo", "redo", "-", "cut", "copy", "paste", "selectAll", "-", "inspectElement"},
       {"emoji", "-", "undo", "redo", "-", "cut", "copy", "paste", "selectAll"}},
      // On a link.
      {{"openLinkInNewWindow", "copyLinkLocation", "saveLinkAs", "-", "share", "webCapture", "-", "inspectElement"},
       {"copyLinkLocation"}},
      // On an image: only the separators between kept items stay.
      {{"copyImage", "copyImageLocation", "saveImageAs", "-", "-", "spellCheck", "-"},
       {"copyImage", "copyImageLocation", "-", "spellCheck"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(kept(c.menu), c.left);
}
