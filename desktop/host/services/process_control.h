#pragma once
// Ending and relaunching the process from a host-service call or the window's last close.
#include <filesystem>

namespace cv::host {

// Writes the window state, undoes what a running command leaves behind (its shell's
// process group, a half-written temporary file) and ends the process at once, without
// waiting for the command worker.
[[noreturn]] void exit_process(int code);

// Windows: ends the process from any thread, the UI thread possibly hung, so nothing of
// the window is touched: the command cleanup and the tray icon, then the end.
[[noreturn]] void end_process_now(int code);

// Starts a new copy of this executable after releasing the single-instance lock, then
// ends this one as exit_process(0) does.
[[noreturn]] void restart_process();

// The executable's path as it was when the process started: an installed update replaces
// the file under this name, and the restart starts the file now there.
const std::filesystem::path& launched_executable();

// Installed by the main window: what must be saved on every way out.
void set_before_exit(void (*save)());

// The steps every way out takes: the saved placement, then the command cleanup.
void run_exit_steps();

}  // namespace cv::host
