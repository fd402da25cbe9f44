#pragma once
// A close request handed to the page must end in an answer: the page hides, minimizes or
// destroys the window. A page that does not answer within two seconds (hung, or busy in a
// long script) must not make the app unclosable, so the window then closes anyway.
#include <string_view>

namespace cv::host {

class MainWindow;

inline constexpr int kCloseAnswerLimitMs = 2000;

// Starts (or restarts) the wait after a close request went to the page.
void arm_close_guard(MainWindow& window);

// Called for every window command the page sends; the answering ones end the wait.
void note_window_command(std::string_view command);

}  // namespace cv::host
