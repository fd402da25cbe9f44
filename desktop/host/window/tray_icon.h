#pragma once
// The notification-area icon: a left click shows or hides the main window, the menu
// (right button) reveals it, forwards "new-chat", "settings" and "check-updates" to the
// page as the app event "cv://menu", or quits.
#include <functional>
#include <optional>
#include <string>

namespace cv::host {

class MainWindow;

inline constexpr const char* kMenuEvent = "cv://menu";

// Returns the failure's description when no icon could be made (no tray on this desktop,
// for one); the app then runs without it. `quit` ends the app with exit code 0.
std::optional<std::string> create_tray(MainWindow& window, std::function<void()> quit);

// True once create_tray succeeded: the page may then hide the window to the tray.
bool tray_present();

// Takes the icon out of the notification area before the process ends without running
// destructors (Windows' ExitProcess); nothing when there is none.
void remove_tray();

}  // namespace cv::host
