/*
 * Checks the main window's permission table through is_granted, main_granted_commands and
 * refusal_text. Listed plugin commands are granted only to the window labelled exactly "main".
 * Unlisted, near-miss and malformed command names are refused. The table itself must keep a fixed
 * size and shape.
 */
#include "config/main_permission_set.h"

#include <gtest/gtest.h>

using cv::config::is_granted;

TEST(MainPermissionSet, GrantsWhatTheInterfaceUses) {
  for (const char* command :
       {"plugin:window|is_maximized", "plugin:window|minimize", "plugin:window|toggle_maximize",
        "plugin:window|close", "plugin:window|destroy", "plugin:window|hide", "plugin:window|show",
        "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
        "plugin:event|listen", "plugin:event|unlisten", "plugin:app|version",
        "plugin:updater|check", "plugin:updater|download_and_install", "plugin:process|restart",
        "plugin:process|exit", "plugin:autostart|is_enabled", "plugin:autostart|enable",
        "plugin:autostart|disable", "plugin:opener|open_path", "plugin:opener|open_url",
        "plugin:dialog|open", "plugin:tray|set_tooltip", "plugin:menu|popup",
        "plugin:path|join", "plugin:image|rgba", "plugin:resources|close",
        "plugin:webview|webview_size"}) {
    EXPECT_TRUE(is_granted("main", command)) << command;
  }
}

// Matching is exact. Case differences, a trailing space, an empty or missing command part,
// window-state commands and plain names such as fs_read are all refused.
TEST(MainPermissionSet, RefusesWhatItDoesNotList) {
  for (const char* command :
       {"plugin:window-state|save_window_state", "plugin:window-state|restore_state",
        "plugin:window-state|filename", "plugin:window|create", "plugin:window|set_title",
        "plugin:window|set_size", "plugin:window|set_position", "plugin:window|set_decorations",
        "plugin:window|maximize", "plugin:window|unmaximize", "plugin:window|center",
        "plugin:window|set_fullscreen", "plugin:window|set_always_on_top",
        "plugin:window|set_icon", "plugin:webview|create_webview", "plugin:app|default_window_icon",
        "plugin:fs|read_file", "plugin:window|", "plugin:window", "", "fs_read",
        "plugin:WINDOW|minimize", "plugin:window|minimize "}) {
    EXPECT_FALSE(is_granted("main", command)) << command;
  }
}

// The label must equal "main" exactly. Case, a trailing space and other labels are refused, even
// for a command main is granted.
TEST(MainPermissionSet, OnlyTheMainWindowIsGranted) {
  for (const char* label : {"", "Main", "main ", "settings", "spotlight"})
    EXPECT_FALSE(is_granted(label, "plugin:window|minimize")) << label;
}

TEST(MainPermissionSet, TableShape) {
  const auto granted = cv::config::main_granted_commands();
  // The table holds exactly 121 entries; adding or removing a grant must change this count.
  EXPECT_EQ(granted.size(), 121u);
  for (std::string_view name : granted) {
    EXPECT_TRUE(name.starts_with("plugin:")) << name;
    EXPECT_NE(name.find('|'), std::string_view::npos) << name;
    // No window-state command may appear, which matches their refusal above.
    EXPECT_FALSE(name.starts_with("plugin:window-state")) << name;
  }
}

// The refusal reads "Command <name> not allowed".
TEST(MainPermissionSet, RefusalText) {
  EXPECT_EQ(cv::config::refusal_text("plugin:window-state|filename"),
            "Command plugin:window-state|filename not allowed");
}
