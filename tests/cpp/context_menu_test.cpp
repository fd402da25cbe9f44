// The page's context menu, on real WebKitGTK menus: exactly the stock items that navigate,
// open another window, download or inspect are taken out.
#include "host/webview/context_menu.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <set>
#include <vector>

namespace {

using Action = WebKitContextMenuAction;
constexpr Action kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

bool gtk_ready() {
  static const bool ready = std::getenv("DISPLAY") && gtk_init_check(nullptr, nullptr);
  return ready;
}

WebKitContextMenu* menu_of(const std::vector<Action>& actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (Action a : actions) {
    webkit_context_menu_append(menu, a == kSeparator ? webkit_context_menu_item_new_separator()
                                                     : webkit_context_menu_item_new_from_stock_action(a));
  }
  return menu;
}

std::vector<Action> actions_of(WebKitContextMenu* menu) {
  std::vector<Action> out;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next)
    out.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(l->data)));
  return out;
}

}  // namespace

TEST(ContextMenu, TakesOutExactlyTheItemsThatLeaveThePage) {
  if (!gtk_ready()) GTEST_SKIP() << "needs DISPLAY";
  const std::set<Action> removed = {
      WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
      WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
      WEBKIT_CONTEXT_MENU_ACTION_STOP,
      WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
  };
  // Every stock action there is, one menu each.
  for (int a = WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK; a <= WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT; ++a) {
    const auto action = static_cast<Action>(a);
    WebKitContextMenu* menu = menu_of({action});
    const bool shown = cv::host::trim_context_menu(menu);
    const bool kept = !removed.count(action);
    EXPECT_EQ(shown, kept) << "stock action " << a;
    EXPECT_EQ(actions_of(menu), kept ? std::vector<Action>{action} : std::vector<Action>{}) << "stock action " << a;
    g_object_unref(menu);
  }
}

TEST(ContextMenu, KeepsSeparatorsOnlyBetweenKeptItemsAndShowsNothingWhenNoneRemain) {
  if (!gtk_ready()) GTEST_SKIP() << "needs DISPLAY";
  constexpr Action back = WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, forward = WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                   reload = WEBKIT_CONTEXT_MENU_ACTION_RELOAD, inspect = WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
                   open = WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, open_new = WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                   download = WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
                   copy_link = WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
                   copy = WEBKIT_CONTEXT_MENU_ACTION_COPY, paste = WEBKIT_CONTEXT_MENU_ACTION_PASTE,
                   select_all = WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL;
  struct Case {
    std::vector<Action> menu;
    std::vector<Action> left;
  };
  const Case cases[] = {
      // The page's own menu on an empty spot: nothing left, nothing shown.
      {{back, forward, reload, kSeparator, inspect}, {}},
      // A link: only copying its address stays.
      {{open, open_new, download, copy_link, kSeparator, inspect}, {copy_link}},
      {{open, open_new, download, copy_link, kSeparator, copy, kSeparator, inspect}, {copy_link, kSeparator, copy}},
      // Editing: everything stays, separators between groups included.
      {{copy, paste, kSeparator, select_all}, {copy, paste, kSeparator, select_all}},
      {{kSeparator, copy, kSeparator, kSeparator, reload, kSeparator, paste, kSeparator}, {copy, kSeparator, paste}},
  };
  for (const Case& c : cases) {
    WebKitContextMenu* menu = menu_of(c.menu);
    EXPECT_EQ(cv::host::trim_context_menu(menu), !c.left.empty());
    EXPECT_EQ(actions_of(menu), c.left);
    g_object_unref(menu);
  }
}
