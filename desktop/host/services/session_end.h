#pragma once
// Windows asks every program before the user's session ends (sign-out, shutdown, restart)
// and ends the process soon after the program has answered that it may. The app never
// refuses: wx's default would ask the main window to close, which the page may turn down
// (it always listens for close requests, and with close to tray it only hides), and that
// refusal would hold up the whole sign-out. Instead the quit runs while Windows waits for
// the end-session answer, within the time Windows allows, and the process ends there.
#include <functional>

namespace cv::host {

// Windows shows its "this app is preventing shutdown" screen after about five seconds.
inline constexpr int kSessionEndLimitMs = 4500;

// Binds the end-session events of wxTheApp. `quit` starts the app's quit (saves, window
// state), which ends the process; if it has not when the limit is reached,
// exit_process(0) does.
void end_with_session(std::function<void()> quit);

}  // namespace cv::host
