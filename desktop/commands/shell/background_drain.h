#pragma once
// After shell_run has answered, a background process it started (`server &`) may still
// hold the output pipes and write to them. Closing our read ends would end it at its next
// write (SIGPIPE on Linux, a failed write on Windows), so one thread shared by every call
// keeps reading and dropping what arrives on such pipes until each reaches end of stream.
#include <cstddef>
#include <cstdint>

namespace cv::commands {

// Takes ownership of a pipe's read end (a file descriptor on Linux, a HANDLE on Windows);
// it is closed once every writer has closed the other end.
void drain_in_background(std::intptr_t read_end);

// How many pipes are being drained right now.
std::size_t pipes_in_background_drain();

}  // namespace cv::commands
