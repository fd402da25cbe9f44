#pragma once
// Process-wide set-up that differs per platform.
namespace cv::shell {

// Before the toolkit starts, with the wxApp instance set: the name under which the web
// engine keeps the page's storage, the same whatever the executable's file is called.
void set_process_identity();

// A polite termination request (SIGTERM, Ctrl+C, logoff) leaves the way a quit does:
// state saved, exit 0.
void quit_on_termination_requests();

}  // namespace cv::shell
