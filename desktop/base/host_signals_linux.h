#pragma once
// Linux part of host_signals.h: what every child the host starts gets back.
#include <spawn.h>

namespace cv::commands {

// Every signal at its default disposition and nothing blocked in the child: an ignored
// SIGPIPE would survive exec, and so would the starting thread's signal mask.
// Adds POSIX_SPAWN_SETSIGDEF and POSIX_SPAWN_SETSIGMASK to the flags already set.
void reset_child_signals(posix_spawnattr_t& attr);

}  // namespace cv::commands
