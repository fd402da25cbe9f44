#pragma once
// Signals that must not end the host. A write into a pipe nobody reads any more, or past
// the file-size limit, fails with its error (EPIPE, EFBIG) like any other failed write,
// and the command answers with it. Children get the default dispositions back (see
// host_signals_linux.h), so the programs they run behave as if started from a shell.

namespace cv::commands {

// Called once at start-up, before any thread runs a command. Nothing to do on Windows.
void ignore_write_signals();

}  // namespace cv::commands
