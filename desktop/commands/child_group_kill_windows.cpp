#include "commands/child_group_kill.h"

#include <cstdint>

#include <windows.h>

namespace cv::commands {

void kill_child_group(long pgid_or_handle) {
  // Kernel handles fit in 32 bits even in 64-bit processes, so a long carries one intact.
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(pgid_or_handle));
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  // The shell runner registers a job object; a plain process handle fails that call.
  if (!TerminateJobObject(h, 1)) TerminateProcess(h, 1);
}

}  // namespace cv::commands
