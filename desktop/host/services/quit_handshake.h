#pragma once
// Every way out of the app (the page's quit, SIGTERM/SIGINT/SIGHUP, later the tray and the
// update restart) goes through here so that no change is lost: the page is asked through an
// app event to write its pending saves, its answer is awaited for at most a second, then the
// engine is given a bounded time to take in the page's storage writes, the window goes, and
// the process exits.
#include <functional>

namespace cv::host {

class MainWindow;

inline constexpr const char* kSaveNowEvent = "cv://save-now";
inline constexpr const char* kSavesWrittenEvent = "cv://saves-written";
inline constexpr int kPageAnswerLimitMs = 1000;
inline constexpr int kStorageSettleLimitMs = 3000;

// The window whose page is asked; null once it is gone.
void set_quit_window(MainWindow* window);

// Starts the sequence that ends with `finish` (by default exit_process(code)). A second
// request while one runs is ignored. UI thread only.
void request_quit(int code, std::function<void()> finish = {});

// The page's answer (the app event kSavesWrittenEvent).
void page_saves_written();

}  // namespace cv::host
